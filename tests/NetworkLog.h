#pragma once

// What a test program does on the network, for tests that prove it stays on its machine. A program
// linked with NetworkLog.cpp (every program that starts from TemporaryHomeMain.cpp or
// EditorTestMain.cpp; see tests/CMakeLists.txt) replaces the C library's connect and getaddrinfo
// with its own, exported so that every library of the process and every plug-in it loads calls
// them: a connection to the loopback address or to a local socket goes ahead (loopback ones are
// counted); a connection to any other address and any lookup of a name (a numeric address is no
// name) are refused, as by an unreachable network, and recorded. After the last test the program
// fails when anything was refused, naming what and during which test; before the first it checks
// that its own functions are the ones the process calls.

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
