#pragma once

#include "PXDK77RUI.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

/** Helpers shared by the main panel's tests. */
namespace PanelTestSupport
{
/** One notification the host receives from the processor. */
struct HostEvent
{
    enum Kind
    {
        begin,
        value,
        end
    };

    Kind kind;
    int index;
    float newValue = 0.0f;

    bool operator== (const HostEvent& other) const
    {
        return kind == other.kind && index == other.index && (kind != value || newValue == other.newValue);
    }
};

inline std::ostream& operator<< (std::ostream& out, const HostEvent& e)
{
    const char* names[] = { "begin", "value", "end" };
    out << names[e.kind] << " " << e.index;

    if (e.kind == HostEvent::value)
        out << " = " << e.newValue;

    return out;
}

/** Records what a host would hear about parameters from a processor while it exists. */
class HostRecorder : public juce::AudioProcessorListener
{
public:
    explicit HostRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override { events.push_back ({ HostEvent::value, index, newValue }); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.push_back ({ HostEvent::begin, index }); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.push_back ({ HostEvent::end, index }); }

    std::vector<HostEvent> events;

private:
    juce::AudioProcessor& processor;
};

/** A millisecond counter the test moves by hand. */
struct ManualClock
{
    juce::uint32 now = 5000;
    PXDK77RUI::MillisecondClock function()
    {
        return [this]
        { return now; };
    }
};

/** The services of a panel under test: its clock is the given one and the new-version check
    never fires during the test. */
inline PXDK77RUI::Services quietServices (ManualClock& clock)
{
    PXDK77RUI::Services services;
    services.meterClock = clock.function();
    services.versionCheckDelayMs = 24 * 3600 * 1000;
    return services;
}

/** A processor as a VST 3 host makes it. */
inline std::unique_ptr<OrvaneK77RAudioProcessor> makeProcessor()
{
    return OrvaneK77RAudioProcessor::create (juce::AudioProcessor::wrapperType_VST3);
}
} // namespace PanelTestSupport
