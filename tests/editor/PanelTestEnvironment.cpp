// The panel tests construct processors, which read the user's settings: point the home folder at
// a temporary one before anything runs, so that the real settings are never read or written.
// Without a DISPLAY the framework connects to ":0.0", which on a shared machine may be another
// program's virtual server that vanishes mid-test and takes this process with it: tests that need
// no window get a display name that no server has.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace
{
class TestEnvironment : public ::testing::Environment
{
public:
    TestEnvironment()
    {
        if (mkdtemp (folder.data()) != nullptr)
        {
            setenv ("HOME", folder.c_str(), 1);
            unsetenv ("XDG_CONFIG_HOME");
        }

        if (const auto* display = std::getenv ("DISPLAY"); display == nullptr || *display == 0)
            setenv ("DISPLAY", ":4095", 1);
    }

    ~TestEnvironment() override
    {
        std::error_code ignored;
        std::filesystem::remove_all (folder, ignored);
    }

private:
    std::string folder = "/tmp/orvane-panel-tests-XXXXXX";
};

// Registered before main() adds the framework's environment.
[[maybe_unused]] auto* const testEnvironment = ::testing::AddGlobalTestEnvironment (new TestEnvironment());
} // namespace
