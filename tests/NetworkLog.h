#pragma once

// What a test program does on the network, for tests that prove it stays on its machine. A program
// linked with NetworkLog.cpp (orvane_log_network in CMake) passes every connection and name lookup
// of the process, in every library and in the plug-ins it loads, through this log: connections to
// the loopback address and to local sockets go ahead, and are counted; a connection to any other
// address and any lookup of a name are refused (as by an unreachable network) and recorded.

#include <string>
#include <vector>

namespace NetworkLog
{
/** IPv4 and IPv6 connections made to the loopback address so far. */
int loopbackConnections();

/** The addresses of refused connections beyond the loopback address, in order. */
std::vector<std::string> refusedConnections();

/** The names whose lookup was refused (numeric addresses are not names), in order. */
std::vector<std::string> refusedLookups();
} // namespace NetworkLog
