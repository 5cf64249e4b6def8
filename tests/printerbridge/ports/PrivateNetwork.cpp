/*
 * Runs the setup commands and then fnTest on a fresh thread that first moves into a new network
 * namespace, and joins that thread before returning, so the caller's own thread keeps its network.
 * result and strDetail are written only on that thread and read after the join.
 */
#include "PrivateNetwork.h"

#include <sched.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

PrivateNetworkResult RunInPrivateNetwork(const std::vector<std::string>& setupCommands,
                                         const std::function<void()>& fnTest, std::string& strDetail)
{
    PrivateNetworkResult result = PrivateNetworkResult::Ran;
    std::thread worker([&] {
        if (unshare(CLONE_NEWNET) != 0) {
            const int iError = errno;
            strDetail = std::string("unshare(CLONE_NEWNET): ") + strerror(iError);
            // Errors that mean the machine refuses namespaces map to Unavailable; any other error
            // counts as a setup failure.
            result = (iError == EPERM || iError == EINVAL || iError == ENOSYS) ? PrivateNetworkResult::Unavailable
                                                                               : PrivateNetworkResult::SetupFailed;
            return;
        }
        for (const std::string& strCommand : setupCommands) {
            if (system(strCommand.c_str()) != 0) {
                strDetail = "failed: " + strCommand;
                result = PrivateNetworkResult::SetupFailed;
                return;
            }
        }
        fnTest();
    });
    worker.join();
    return result;
}
