#pragma once

// Test programs never leave the machine. The plug-in's editor asks the maker's site for a new
// version a second after it opens; the test programs' main functions (TemporaryHomeMain.cpp,
// EditorTestMain.cpp) switch that check off before any test runs (apply), through the environment
// variable that the editor reads when a panel is made. The variable is the process's own, so it
// reaches the editors of the built plug-ins a hosting test loads as well. A test of the check itself
// points it at a loopback server of its own for a while (ScopedVersionSite). The editor switches a
// loopback site off while a proxy variable is set, so the seal clears them. The same programs run
// under the network log (NetworkLog.h), which fails a program that tried to reach anything else.

#include <cstdlib>
#include <optional>
#include <string>

namespace TestNetworkSeal
{
/** The variable the editor reads (NewVersionCheck::siteOverrideVariable). */
constexpr const char* versionSiteVariable = "ORVANE_K77R_VERSION_SITE";

/** The value that switches the check off. */
constexpr const char* checkOff = "off";

/** The variables that name a proxy to the framework's HTTP client. */
constexpr const char* proxyVariables[] = { "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" };

/** Seals the process: no new-version check, no proxy, and an X display of this machine reached
    through its local socket only. (For a display named ":N" the X library falls back to TCP on
    "localhost", a name lookup, when the local socket fails; "unix:N" is the same display without
    that fallback.) */
inline void apply()
{
    setenv (versionSiteVariable, checkOff, 1);

    for (const auto* name : proxyVariables)
        unsetenv (name);

    if (const auto* display = std::getenv ("DISPLAY"); display != nullptr && display[0] == ':')
        setenv ("DISPLAY", ("unix" + std::string (display)).c_str(), 1);
}

/** Sets an environment variable (or unsets it, for no value) for its life; then restores the
    value it found, or unsets the variable when it found none. */
class ScopedVariable
{
public:
    ScopedVariable (const char* variableName, const char* value) : name (variableName)
    {
        if (const auto* found = std::getenv (name))
            previous = found;

        if (value != nullptr)
            setenv (name, value, 1);
        else
            unsetenv (name);
    }

    ~ScopedVariable()
    {
        if (previous.has_value())
            setenv (name, previous->c_str(), 1);
        else
            unsetenv (name);
    }

    ScopedVariable (const ScopedVariable&) = delete;
    ScopedVariable& operator= (const ScopedVariable&) = delete;

private:
    const char* name;
    std::optional<std::string> previous;
};

/** Points the checks of the panels made during its life at a loopback site
    ("http://127.0.0.1:<port>/"); then restores the value it found (the seal's "off" in a sealed
    program), so that a program without the seal goes on without it and the network log sees it. */
class ScopedVersionSite
{
public:
    explicit ScopedVersionSite (const std::string& site) : variable (versionSiteVariable, site.c_str()) {}

private:
    ScopedVariable variable;
};
} // namespace TestNetworkSeal
