// The editor tests draw components, which needs the framework's GUI initialised once per process
// (no display is needed: everything renders into images). Without a DISPLAY the framework connects
// to ":0.0", which on a shared machine may be another program's virtual server that vanishes
// mid-test and takes this process with it: these tests get a display name that no server has.
// The program never leaves the machine (TestNetworkSeal.h, NetworkLog.h).

#include "TestNetworkSeal.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>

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
}

int main (int argc, char** argv)
{
    if (const auto* display = std::getenv ("DISPLAY"); display == nullptr || *display == 0)
        setenv ("DISPLAY", ":4095", 1);

    TestNetworkSeal::apply();

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceGuiEnvironment());
    return RUN_ALL_TESTS();
}
