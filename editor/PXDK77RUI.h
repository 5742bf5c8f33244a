#pragma once

#include "DialogListener.h"
#include "ExternalOpener.h"
#include "InButton.h"
#include "Knobs.h"
#include "NewVersionCheck.h"
#include "NewVersionLink.h"
#include "OrvaneK77RIdentity.h"
#include "PluginProcessor.h"
#include "QJBar.h"
#include "TQRUI.h"
#include "VertMeter.h"

#include <functional>
#include <optional>

/**
    The main panel: the faceplate with its eleven knobs, the IN (bypass) button, the level meter,
    the high-pass readout, the About logos, a new-version link and the distributor bar; 540 x 549
    pixels, placed by the window under its toolbar.

    Binding. Every knob and the IN button edits one parameter through the processor's parameter
    objects, so the host hears each change: a knob drag (and a double-click or Alt-click reset,
    which the slider reports as a drag) as gesture begin, values, gesture end; an IN click as one
    value inside its own gesture; a stepped wheel turn as a value without a gesture.

    Refresh. The panel never listens to the processor: while it is visible, a timer sets every
    control from the active settings every 80 ms without notifying anyone (host automation,
    programs, restores and A/B switches appear that way), and another moves the meter's indicator
    every 50 ms toward the level the audio thread publishes. Both read only the processor's
    thread-safe copies. Controls and meter repaint only when their value or position changes.

    One second after construction the panel asks the maker's site, on a worker, whether a newer
    version is out, and shows the link if so (NewVersionCheck, which also says how test programs
    keep the request on their machine).
*/
class PXDK77RUI : public TQRUI<OrvaneK77RAudioProcessor>,
                  public juce::MultiTimer,
                  public juce::Button::Listener,
                  public juce::Slider::Listener
{
public:
    /** The millisecond counter the meter's ballistics run on (tests give their own). */
    using MillisecondClock = std::function<juce::uint32()>;

    /** What the panel uses from outside the plug-in; tests replace each. */
    struct Services
    {
        ExternalOpener* opener = &ExternalOpener::getDefault(); ///< opens the account page
        MillisecondClock meterClock = []
        { return juce::Time::getMillisecondCounter(); }; ///< the meter's clock
        std::optional<NewVersionCheck::Request> versionCheck = NewVersionCheck::requestForThisProcess(); ///< what the check asks; nothing: no check
        int versionCheckDelayMs = 1000; ///< from construction to the check
        juce::URL accountPage { juce::String (OrvaneK77RIdentity::makerAccountPage) }; ///< opened by the link
    };

    /** Timer identifiers. */
    enum TimerId
    {
        refreshTimer = 0, ///< every control from the active settings
        meterTimer = 2, ///< one step of the meter animation
        versionCheckTimer = 5 ///< once: the new-version check
    };

    static constexpr int refreshIntervalMs = 80; ///< controls
    static constexpr int meterIntervalMs = 50; ///< meter
    static constexpr int panelWidth = 540; ///< the whole panel, distributor bar included
    static constexpr int panelHeight = 549;
    static constexpr int faceplateHeight = 525; ///< above the distributor bar

    /** A panel editing the processor (which must outlive it) with the desktop's services. */
    explicit PXDK77RUI (OrvaneK77RAudioProcessor* processor);

    /** A panel with the given services. */
    PXDK77RUI (OrvaneK77RAudioProcessor* processor, Services services);

    ~PXDK77RUI() override;

    /** Starts the refresh and the meter when shown (refreshing both at once), stops them when hidden. */
    void visibilityChanged() override;

    /** White, then the faceplate over everything above the distributor bar. */
    void paint (juce::Graphics& g) override;

    /** Places the children at their fixed bounds. */
    void resized() override;

    /** 0: updateUI, 2: updateMeter, 5: the new-version check (once). */
    void timerCallback (int timerId) override;

    /** A knob drag (or reset) begins: the host's change gesture begins. */
    void sliderDragStarted (juce::Slider* slider) override;

    /** A knob drag (or reset) ends: the host's change gesture ends. */
    void sliderDragEnded (juce::Slider* slider) override;

    /** The About logos open the About box; the IN button flips the bypass inside a gesture. */
    void buttonClicked (juce::Button* button) override;

    /** A knob's new value goes to its parameter and the host. */
    void sliderValueChanged (juce::Slider* slider) override;

    /** Sets every control from the active settings, notifying nobody. */
    void updateUI();

    /** One step of the meter animation. */
    void updateMeter();

    /** The high-pass readout for a frequency in Hz: empty when the filter is off (20.01 Hz or
        less), whole hertz below 1 kHz ("399 Hz"), else kilohertz with one decimal ("1.5 kHz"). */
    static juce::String highPassText (double frequency);

    /** Where the meter's indicator heads for a meter mode (0 In, 1 Control, 2 Out) and a
        published level; 0 is the bottom of its travel and 1 the top. */
    static float meterTarget (int meterMode, float level) noexcept;

    /** One step of the indicator's ballistics toward a target, at a time of the millisecond
        counter: the velocity is smoothed (the newest estimate weighs indicatorSmoothing; the
        estimate's time step is at least 10 ms), the position moves by velocity x elapsed time and
        stays within 0 ... 1. True when the position changed. */
    static bool moveIndicator (VertMeter& meter, float target, juce::uint32 nowMs) noexcept;

    /** The window's dialogs; null until the window sets it. */
    DialogListener* dialogListener = nullptr;

    // The children, in order of creation (later ones lie above earlier ones).
    std::unique_ptr<juce::ImageButton> aboutButton;
    std::unique_ptr<juce::Label> hpfLabel;
    std::unique_ptr<InButton> inButton;
    std::unique_ptr<VertMeter> meter;
    std::unique_ptr<NewVersionLink> newVersionLink;
    std::unique_ptr<SmallKnob> mixKnob;
    std::unique_ptr<SmallKnob> hpfKnob;
    std::unique_ptr<SmallKnob> limitKnob;
    std::unique_ptr<SmallKnob> compressKnob;
    std::unique_ptr<SmallKnob> meterKnob;
    std::unique_ptr<MidKnob> gainKnob;
    std::unique_ptr<BigKnob> ratioKnob;
    std::unique_ptr<MidKnob> thresholdKnob;
    std::unique_ptr<BigKnob> limitLevelKnob;
    std::unique_ptr<BigKnob> limitRecoveryKnob;
    std::unique_ptr<BigKnob> compRecoveryKnob;
    std::unique_ptr<QJBar> distributorBar;

    /** The faceplate, drawn at half its size. */
    juce::Image background;

private:
    void startVersionCheck();
    void showVersionOutcome (const NewVersionCheck::Outcome& outcome);
    SlotParameter* parameterFor (juce::Component* control) const;

    Services services;
    std::unique_ptr<NewVersionCheck> versionCheck;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PXDK77RUI)
};
