#pragma once

// Test programs never leave the machine. The plug-in's editor asks the maker's site for a new
// version a second after it opens; every test program switches that check off before any test
// runs (apply, called by the programs' main functions), through the environment variable that the
// editor reads when a panel is made. The variable is the process's own, so it reaches the editors
// of the built plug-ins a hosting test loads as well. A test of the check itself points it at a
// loopback server of its own for a while (ScopedVersionSite). Proxies are bypassed, so that a
// request to the loopback address goes nowhere else.

#include <cstdlib>
#include <string>

namespace TestNetworkSeal
{
/** The variable the editor reads (NewVersionCheck::siteOverrideVariable). */
constexpr const char* versionSiteVariable = "ORVANE_K77R_VERSION_SITE";

/** The value that switches the check off. */
constexpr const char* checkOff = "off";

/** Seals the process: no new-version check, no proxy. */
inline void apply()
{
    setenv (versionSiteVariable, checkOff, 1);
    setenv ("no_proxy", "*", 1);
    setenv ("NO_PROXY", "*", 1);
}

/** Points the checks of the panels made during its life at a loopback site
    ("http://127.0.0.1:<port>/"); switches them off again afterwards. */
class ScopedVersionSite
{
public:
    explicit ScopedVersionSite (const std::string& site) { setenv (versionSiteVariable, site.c_str(), 1); }
    ~ScopedVersionSite() { setenv (versionSiteVariable, checkOff, 1); }

    ScopedVersionSite (const ScopedVersionSite&) = delete;
    ScopedVersionSite& operator= (const ScopedVersionSite&) = delete;
};
} // namespace TestNetworkSeal
