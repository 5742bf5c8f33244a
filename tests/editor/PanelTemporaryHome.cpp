// The panel tests construct processors, which read the user's settings: point the home folder at
// a temporary one before anything runs, so that the real settings are never read or written.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace
{
class TemporaryHome : public ::testing::Environment
{
public:
    TemporaryHome()
    {
        if (mkdtemp (folder.data()) != nullptr)
        {
            setenv ("HOME", folder.c_str(), 1);
            unsetenv ("XDG_CONFIG_HOME");
        }
    }

    ~TemporaryHome() override
    {
        std::error_code ignored;
        std::filesystem::remove_all (folder, ignored);
    }

private:
    std::string folder = "/tmp/orvane-panel-tests-XXXXXX";
};

// Registered before main() adds the framework's environment.
[[maybe_unused]] auto* const temporaryHome = ::testing::AddGlobalTestEnvironment (new TemporaryHome());
} // namespace
