// The editor tests draw components, which needs the framework's GUI initialised once per process
// (no display is needed: everything renders into images). The home folder is pointed at a fresh
// temporary folder, so that the user settings the editor reads and writes are never the real ones.

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace
{
class JuceGuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { gui.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};
} // namespace

int main (int argc, char** argv)
{
    std::string folder = "/tmp/orvane-editor-tests-XXXXXX";

    if (mkdtemp (folder.data()) == nullptr)
        return 2;

    setenv ("HOME", folder.c_str(), 1);
    unsetenv ("XDG_CONFIG_HOME");

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceGuiEnvironment());
    const auto result = RUN_ALL_TESTS();

    std::error_code ignored;
    std::filesystem::remove_all (folder, ignored);
    return result;
}
