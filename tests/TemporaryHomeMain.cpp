// Runs a test program with the home folder pointed at a fresh temporary folder, so that the user
// settings the processor and the plug-ins read and write are never the real ones, and sealed from
// the network (TestNetworkSeal.h) under the network log (NetworkLog.h).

#include "TestNetworkSeal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

int main (int argc, char** argv)
{
    TestNetworkSeal::apply();

    std::string folder = "/tmp/orvane-tests-XXXXXX";

    if (mkdtemp (folder.data()) == nullptr)
        return 2;

    setenv ("HOME", folder.c_str(), 1);
    unsetenv ("XDG_CONFIG_HOME");

    testing::InitGoogleTest (&argc, argv);
    const auto result = RUN_ALL_TESTS();

    std::error_code ignored;
    std::filesystem::remove_all (folder, ignored);
    return result;
}
