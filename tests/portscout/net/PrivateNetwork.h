#pragma once
// The only ground on which the network discovery may be tried: a network namespace of our
// own. Nothing sent there reaches the machine's interfaces.
//
// EnterPrivateNetwork moves the calling thread, and every thread and child process it
// starts afterwards, into a fresh namespace, and checks that it is fresh: nothing but a
// loopback interface that is down and holds no address. Call it on the main thread before
// other threads start; it does its work once per process. When it fails (the process may
// not create namespaces: not root) it says why and the caller must not send anything.

#include <string>

bool EnterPrivateNetwork(std::string& strWhy);

// True when the calling thread sits in the namespace EnterPrivateNetwork made.
bool InPrivateNetwork();

// The namespace's identity as /proc shows it ("net:[inode]"), for child processes to check.
std::string PrivateNetworkName();

// Runs "ip -batch -" in the calling thread's namespace with the given commands, one a
// line. Returns false when ip fails; its messages go to standard error.
bool RunIp(const std::string& strCommands);
