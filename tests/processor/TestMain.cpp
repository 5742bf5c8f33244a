// Runs the processor tests with the home folder pointed at a fresh temporary folder, so that the
// user settings file they read and write is never the real one.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

int main (int argc, char** argv)
{
    std::string folder = "/tmp/orvane-processor-tests-XXXXXX";

    if (mkdtemp (folder.data()) == nullptr)
        return 2;

    setenv ("HOME", folder.c_str(), 1);
    unsetenv ("XDG_CONFIG_HOME");

    testing::InitGoogleTest (&argc, argv);
    const auto result = RUN_ALL_TESTS();

    const std::string remove = "rm -rf '" + folder + "'";
    [[maybe_unused]] const auto ignored = std::system (remove.c_str());
    return result;
}
