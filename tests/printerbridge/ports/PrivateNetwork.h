#pragma once
// Runs test code inside a network namespace of its own, so that a test can reach hosts
// that never answer without a packet leaving the machine. Network namespaces belong to
// threads: the code runs on a new thread that unshares its namespace and sets it up with
// `ip` commands (their child processes inherit the thread's namespace).

#include <functional>
#include <string>
#include <vector>

enum class PrivateNetworkResult
{
    Ran,
    Unavailable,  // this machine cannot create network namespaces (no privilege)
    SetupFailed,
};

// strDetail receives the reason when the code did not run.
PrivateNetworkResult RunInPrivateNetwork(const std::vector<std::string>& setupCommands,
                                         const std::function<void()>& fnTest, std::string& strDetail);
