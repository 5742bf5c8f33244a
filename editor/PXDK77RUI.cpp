/*
 * Builds the faceplate's controls, binds each to a processor parameter and keeps the two in step
 * both ways. User edits go from the slider and button listener callbacks through parameterFor to
 * the parameter, wrapped in host change gestures. The refresh timer pulls the active settings back
 * into every control without notification, so those updates never echo back to the host. A second
 * timer drives the meter's indicator through meterTarget and moveIndicator and repaints only the
 * band it crosses, while a one-shot timer starts the new-version check, whose outcome shows or
 * hides the link.
 */
#include "PXDK77RUI.h"

#include "EditorImages.h"
#include "OrvaneImages.h"

#include <cmath>

namespace
{
/** A knob's sweep on the faceplate, in degrees clockwise from twelve o'clock. */
struct Sweep
{
    float startDegrees, endDegrees;
};

/** Gives a knob its sweep: its own angles (which its drawing uses) and the slider's rotary
        parameters, stopping at the end. */
void setSweep (ImageKnob& knob, Sweep sweep)
{
    // Angles past 360 keep the end beyond the start: 330 to 390 sweeps 60 degrees through twelve
    // o'clock rather than 300 degrees the long way round.
    knob.startAngle = juce::degreesToRadians (sweep.startDegrees);
    knob.endAngle = juce::degreesToRadians (sweep.endDegrees);
    knob.setRotaryParameters (knob.startAngle, knob.endAngle, true);
}

template <class Knob>
std::unique_ptr<Knob> makeKnob (juce::Component& parent, juce::Slider::Listener& listener, double interval)
{
    // Every knob works on 0 ... 1; an interval of 0 leaves it continuous, and any other interval
    // snaps it to that many steps of the range (0.5 gives the three positions 0, 0.5 and 1).
    auto knob = std::make_unique<Knob>();
    parent.addAndMakeVisible (*knob);
    knob->setRange (0.0, 1.0, interval);
    knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // The panel is each knob's listener, so value changes and drag starts and ends all arrive at
    // its slider callbacks.
    knob->addListener (&listener);
    return knob;
}
} // namespace

PXDK77RUI::PXDK77RUI (OrvaneK77RAudioProcessor* processorToEdit)
    : PXDK77RUI (processorToEdit, Services())
{
}

PXDK77RUI::PXDK77RUI (OrvaneK77RAudioProcessor* processorToEdit, Services servicesToUse)
    : services (std::move (servicesToUse))
{
    aboutButton = std::make_unique<juce::ImageButton> ("new button");
    addAndMakeVisible (*aboutButton);
    aboutButton->addListener (this);
    aboutButton->setImages (false, true, true, {}, 1.0f, juce::Colours::transparentBlack, EditorImages::load (OrvaneImages::logos_png, OrvaneImages::logos_pngSize), 1.0f, juce::Colours::transparentBlack, {}, 1.0f, juce::Colours::transparentBlack);

    hpfLabel = std::make_unique<juce::Label> ("new label", juce::translate ("xx Hz"));
    addAndMakeVisible (*hpfLabel);
    hpfLabel->setFont (juce::Font (13.0f, juce::Font::plain));
    hpfLabel->setJustificationType (juce::Justification::centredBottom);
    hpfLabel->setEditable (false, false, false);
    hpfLabel->setColour (juce::Label::textColourId, juce::Colours::white);

    inButton = std::make_unique<InButton>();
    addAndMakeVisible (*inButton);

    meter = std::make_unique<VertMeter>();
    addAndMakeVisible (*meter);
    // Starting the meter's clock here makes the first moveIndicator step measure from
    // construction, not from a counter value of zero.
    meter->lastUpdateMs = services.meterClock();

    newVersionLink = std::make_unique<NewVersionLink> (*services.opener, services.accountPage);
    // Added hidden; only showVersionOutcome makes it visible.
    addChildComponent (*newVersionLink); // shown once a newer version is known
    newVersionLink->setColour (juce::HyperlinkButton::textColourId, juce::Colour (0xccffffff));

    // The intervals match updateUI's mappings: ratio 0.25 for five indices, limit level 0.0625 for
    // half-dB steps over 4 ... 12 dB, gain 0.1 for 2 dB steps over 0 ... 20 dB.
    mixKnob = makeKnob<SmallKnob> (*this, *this, 0.0);
    hpfKnob = makeKnob<SmallKnob> (*this, *this, 0.0);
    limitKnob = makeKnob<SmallKnob> (*this, *this, 0.5);
    compressKnob = makeKnob<SmallKnob> (*this, *this, 0.5);
    meterKnob = makeKnob<SmallKnob> (*this, *this, 0.5);
    gainKnob = makeKnob<MidKnob> (*this, *this, 0.1);
    ratioKnob = makeKnob<BigKnob> (*this, *this, 0.25);
    thresholdKnob = makeKnob<MidKnob> (*this, *this, 0.06666); // not 1/15: the top is 0.9999
    limitLevelKnob = makeKnob<BigKnob> (*this, *this, 0.0625);
    limitRecoveryKnob = makeKnob<BigKnob> (*this, *this, 0.3333); // not 1/3: the top is 0.9999
    compRecoveryKnob = makeKnob<BigKnob> (*this, *this, 0.25);

    distributorBar = std::make_unique<QJBar>();
    addAndMakeVisible (*distributorBar);

    background = EditorImages::load (OrvaneImages::_k77r_png, OrvaneImages::_k77r_pngSize);

    processor = processorToEdit;

    setSweep (*limitKnob, { 330.0f, 390.0f });
    // The drag sensitivity is the pixels of drag that cover the whole range, so 40 crosses the
    // limit knob's three positions quickly; knobs without a call keep the slider's default.
    limitKnob->setMouseDragSensitivity (40);
    setSweep (*compressKnob, { 330.0f, 390.0f });
    compressKnob->setMouseDragSensitivity (40);
    setSweep (*meterKnob, { 300.0f, 420.0f });
    meterKnob->setMouseDragSensitivity (50);
    setSweep (*ratioKnob, { 300.0f, 420.0f });
    ratioKnob->setMouseDragSensitivity (80);
    setSweep (*thresholdKnob, { 240.0f, 465.0f });
    setSweep (*limitLevelKnob, { 240.0f, 480.0f });
    setSweep (*limitRecoveryKnob, { 315.0f, 405.0f });
    limitRecoveryKnob->setMouseDragSensitivity (80);
    setSweep (*compRecoveryKnob, { 300.0f, 420.0f });
    compRecoveryKnob->setMouseDragSensitivity (80);

    // One-shot: timerCallback stops this timer before starting the check.
    startTimer (versionCheckTimer, services.versionCheckDelayMs);

    registerParamControl (ParameterIndex::mix, mixKnob.get());
    registerParamControl (ParameterIndex::hpf, hpfKnob.get());
    registerParamControl (ParameterIndex::limit, limitKnob.get());
    registerParamControl (ParameterIndex::compress, compressKnob.get());
    registerParamControl (ParameterIndex::meter, meterKnob.get());
    registerParamControl (ParameterIndex::gain, gainKnob.get());
    registerParamControl (ParameterIndex::ratio, ratioKnob.get());
    registerParamControl (ParameterIndex::threshold, thresholdKnob.get());
    registerParamControl (ParameterIndex::compRecovery, compRecoveryKnob.get());
    registerParamControl (ParameterIndex::limitLevel, limitLevelKnob.get());
    registerParamControl (ParameterIndex::limitRecovery, limitRecoveryKnob.get());
    registerParamControl (ParameterIndex::bypass, inButton.get());

    disableFocus (this);

    // The defaults a double-click, an Alt-click on a knob or an Alt-click on the IN button restore.
    for (const auto& [control, index] : controlToParam)
    {
        // A null processor or an index without a parameter leaves that control without a default.
        const auto* parameter = processor != nullptr ? processor->getSlotParameter (index) : nullptr;

        if (parameter == nullptr)
            continue;

        const auto defaultValue = parameter->getDefaultValue();

        // A button's default is on when the parameter's default is 0.5 or more; a slider's default
        // becomes its double-click return value.
        if (auto* button = dynamic_cast<TQRButton*> (control))
            button->defaultToggleState = defaultValue >= 0.5f;
        else if (auto* slider = dynamic_cast<juce::Slider*> (control))
            slider->setDoubleClickReturnValue (true, (double) defaultValue);
    }

    setSize (panelWidth, panelHeight);

    inButton->addListener (this);
}

PXDK77RUI::~PXDK77RUI()
{
    // The check is deleted first, while every child still exists, because its callback calls
    // showVersionOutcome on this panel's link.
    versionCheck.reset();
    // Timers stop before any child goes, so no refresh or meter step reaches a deleted control.
    stopTimer (refreshTimer);
    stopTimer (meterTimer);
    stopTimer (versionCheckTimer);

    aboutButton.reset();
    hpfLabel.reset();
    inButton.reset();
    meter.reset();
    newVersionLink.reset();
    mixKnob.reset();
    hpfKnob.reset();
    limitKnob.reset();
    compressKnob.reset();
    meterKnob.reset();
    gainKnob.reset();
    ratioKnob.reset();
    thresholdKnob.reset();
    limitLevelKnob.reset();
    limitRecoveryKnob.reset();
    compRecoveryKnob.reset();
    distributorBar.reset();
}

//==============================================================================
void PXDK77RUI::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    // The faceplate image is scaled into the full width and the 525 rows above the distributor
    // bar, whatever the image's own size.
    g.drawImage (background, 0, 0, getWidth(), faceplateHeight, 0, 0, background.getWidth(), background.getHeight());
}

void PXDK77RUI::resized()
{
    // Fixed coordinates: the children do not follow the panel's size.
    aboutButton->setBounds (87, 66, 104, 37);
    hpfLabel->setBounds (276, 35, 64, 24);
    inButton->setBounds (93, 115, 70, 79);
    meter->setBounds (19, 69, 58, 252);
    // 212 pixels centred at x 404, below the recovery legends: wide enough for "version " + any
    // eight-character version + " available" in the link's face, clear of the screw at the right.
    newVersionLink->setBounds (298, 496, 212, 21);
    mixKnob->setBounds (205, 58, 54, 54);
    hpfKnob->setBounds (281, 58, 54, 54);
    limitKnob->setBounds (206, 148, 54, 54);
    compressKnob->setBounds (280, 148, 54, 54);
    meterKnob->setBounds (97, 253, 54, 54);
    gainKnob->setBounds (234, 244, 72, 72);
    ratioKnob->setBounds (390, 88, 120, 120);
    thresholdKnob->setBounds (414, 244, 72, 72);
    limitLevelKnob->setBounds (29, 358, 120, 120);
    limitRecoveryKnob->setBounds (210, 358, 120, 120);
    compRecoveryKnob->setBounds (390, 358, 120, 120);
    distributorBar->setBounds (0, 525, 540, 24);
}

//==============================================================================
SlotParameter* PXDK77RUI::parameterFor (juce::Component* control) const
{
    const auto index = getParameterIndexFor (control);
    // Controls with no bound parameter (the About logos, for one) give an index below 0 and so
    // null, as does a panel without a processor; every caller then does nothing.
    return index >= 0 && processor != nullptr ? processor->getSlotParameter (index) : nullptr;
}

void PXDK77RUI::sliderValueChanged (juce::Slider* slider)
{
    if (auto* parameter = parameterFor (slider))
        parameter->setValueNotifyingHost ((float) slider->getValue());
}

void PXDK77RUI::sliderDragStarted (juce::Slider* slider)
{
    if (auto* parameter = parameterFor (slider))
        parameter->beginChangeGesture();
}

void PXDK77RUI::sliderDragEnded (juce::Slider* slider)
{
    if (auto* parameter = parameterFor (slider))
        parameter->endChangeGesture();
}

void PXDK77RUI::buttonClicked (juce::Button* button)
{
    if (button == aboutButton.get())
    {
        // Without a dialog listener a click on the logos does nothing.
        if (dialogListener != nullptr)
            dialogListener->dialogOpen (DialogListener::aboutDialog);
    }
    else if (button == inButton.get())
    {
        // From the processor's value, not the button's state: a click always flips the bypass.
        if (auto* parameter = parameterFor (button))
        {
            parameter->beginChangeGesture();
            // A value of 0 becomes 1 and 1 becomes 0.
            parameter->setValueNotifyingHost (1.0f - parameter->getValue());
            parameter->endChangeGesture();
        }
    }
}

//==============================================================================
void PXDK77RUI::visibilityChanged()
{
    if (isVisible())
    {
        // Both are run once before their timers start, so a newly shown panel is current at once
        // rather than 80 or 50 ms later.
        updateUI();
        startTimer (refreshTimer, refreshIntervalMs);
        updateMeter();
        startTimer (meterTimer, meterIntervalMs);
    }
    else
    {
        stopTimer (refreshTimer);
        stopTimer (meterTimer);
    }
}

void PXDK77RUI::timerCallback (int timerId)
{
    switch (timerId)
    {
        case refreshTimer:
            updateUI();
            break;
        case meterTimer:
            updateMeter();
            break;
        case versionCheckTimer:
            // Stopping first makes the check run once only.
            stopTimer (versionCheckTimer);
            startVersionCheck();
            break;
        default:
            break;
    }
}

void PXDK77RUI::updateUI()
{
    if (processor == nullptr)
        return;

    // Every setValue below sends no notification, so sliderValueChanged is not called and the
    // refresh never writes back to the parameters or the host.
    const auto r = processor->getActiveSettings();
    constexpr auto quiet = juce::dontSendNotification;

    // The IN button is on while the bypass ramp's target is 0.5 or more.
    inButton->setToggleState (r.bypassRamp.target >= 0.5, quiet);
    mixKnob->setValue (r.mixAmount, quiet);
    hpfKnob->setValue ((float) (std::log10 (r.hpfFrequency / 20.0) / HPFParameter::decadeSpan), quiet);
    hpfLabel->setText (highPassText (r.hpfFrequency), quiet);
    limitKnob->setValue ((float) r.limitMode * 0.5f, quiet);
    compressKnob->setValue ((float) r.compressMode * 0.5f, quiet);
    ratioKnob->setValue ((float) r.ratioIndex * 0.25f, quiet);
    meterKnob->setValue ((float) r.meterMode * 0.5f, quiet);
    gainKnob->setValue ((float) (r.gainDb / 20.0), quiet);
    // Maps -20 dB to 0 and 10 dB to 1: -6 dB gives 14 / 30, about 0.467.
    thresholdKnob->setValue (((float) r.thresholdDb + 20.0f) / 30.0f, quiet);
    // Maps 4 dB to 0 and 12 dB to 1: 7.5 dB gives 0.4375.
    limitLevelKnob->setValue (((float) r.limitLevelDb - 4.0f) * 0.125f, quiet);
    limitRecoveryKnob->setValue ((float) r.limitRecoveryIndex / 3.0f, quiet);
    compRecoveryKnob->setValue ((float) r.compRecoveryIndex * 0.25f, quiet);
}

juce::String PXDK77RUI::highPassText (double frequency)
{
    // The negated test also returns empty for a NaN frequency.
    if (! (frequency > 20.01))
        return {};

    if (frequency < 1000.0)
        return juce::String ((juce::int64) frequency) + " Hz";

    return juce::String (frequency / 1000.0, 1) + " kHz";
}

float PXDK77RUI::meterTarget (int meterMode, float level) noexcept
{
    // Control mode runs against the level: level 0 gives d 1.19, clamped to 0.95; level 0.5 gives
    // d 0.54 and 0.9 x 0.54 + 0.05 = 0.536.
    if (meterMode == 1)
    {
        const auto d = 1.19f - 1.3f * level;
        return d < 1.0f ? (float) (0.9 * (double) d + 0.05) : 0.95f;
    }

    // A silent or vanishingly small level is shown as -88 dB.
    auto decibels = -88.0f;

    if (level > 0.0f)
    {
        const auto e = 20.0f * std::log10 (level);

        if (e > -100.0f)
            decibels = e + 12.0f;
    }

    // Level 1 gives 0 dB plus 12, so 0.8 x 0.5 + 0.1 = 0.5; -88 dB gives a target below 0, which
    // moveIndicator's clamp holds at the bottom.
    return (float) (0.8 * (double) (decibels / 24.0f) + 0.1);
}

bool PXDK77RUI::moveIndicator (VertMeter& meter, float target, juce::uint32 nowMs) noexcept
{
    // An unsigned difference: a wrap of the millisecond counter is harmless.
    const auto dt = (float) (juce::uint32) (nowMs - meter.lastUpdateMs) / 1000.0f;
    meter.lastUpdateMs = nowMs;

    const auto p = meter.indicatorPosition;
    const auto s = meter.indicatorSmoothing;
    // Example at 50 ms with the indicator at 0 and still, aiming at 1, indicatorSmoothing 0.5: v =
    // 1 / 0.05 x 0.5 = 10, so the position becomes 0.5. Two calls in the same millisecond update
    // the velocity but leave the position unchanged.
    const auto v = ((target - p) / std::max (dt, 0.01f)) * s + (1.0f - s) * meter.indicatorVelocity;
    meter.indicatorVelocity = v;

    const auto q = juce::jlimit (0.0f, 1.0f, p + v * dt);

    if (q == p)
        return false;

    meter.indicatorPosition = q;
    return true;
}

void PXDK77RUI::updateMeter()
{
    if (processor == nullptr)
        return;

    const auto settings = processor->getActiveSettings();
    const auto height = (float) meter->getHeight();
    const auto oldRow = VertMeter::indicatorY (meter->indicatorPosition, height);

    // No movement means no repaint.
    if (! moveIndicator (*meter, meterTarget (settings.meterMode, (float) settings.meterLevel), services.meterClock()))
        return;

    // Only the rows the two indicator lines leave and reach.
    const auto newRow = VertMeter::indicatorY (meter->indicatorPosition, height);
    // Floor and ceiling enclose fractional rows, with three pixels spare each side: rows 100.4 and
    // 90.7 repaint rows 87 to 104.
    const auto top = (int) std::floor (std::min (oldRow, newRow)) - 3;
    const auto bottom = (int) std::ceil (std::max (oldRow, newRow)) + 3;
    meter->repaint (0, top, meter->getWidth(), bottom - top);
}

//==============================================================================
void PXDK77RUI::startVersionCheck()
{
    // With no request the link stays hidden for the panel's life.
    if (! services.versionCheck.has_value())
        return;

    versionCheck = std::make_unique<NewVersionCheck> (*services.versionCheck,
                                                      [this] (const NewVersionCheck::Outcome& outcome)
                                                      { showVersionOutcome (outcome); });
}

void PXDK77RUI::showVersionOutcome (const NewVersionCheck::Outcome& outcome)
{
    if (outcome.newVersionAvailable)
    {
        newVersionLink->setButtonText (outcome.linkText);
        newVersionLink->setVisible (true);
    }
    else
    {
        newVersionLink->setVisible (false);
    }
}
