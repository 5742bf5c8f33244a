// The plug-in's description as an AAX host records it, and the stem tables.

#include "AAXDescription.h"
#include "AAXStems.h"
#include "FakeAAXHost.h"
#include "JuceAAX_Processor.h"
#include "OrvaneK77RIdentity.h"

#include <gtest/gtest.h>

namespace
{
using FakeAAXHost::code;

// The calls that fill one component descriptor: stems and plug-in IDs of its configuration.
std::vector<std::string> componentCalls (const std::string& name, int stem, const char (&nativeID)[5], const char (&audioSuiteID)[5])
{
    // Formats one property call as the fake host logs it, e.g. property (51, "65538") for
    // Component0 gives "Component0.Properties.AddProperty(51, 65538)".
    const auto property = [&] (int id, const std::string& value)
    { return name + ".Properties.AddProperty(" + std::to_string (id) + ", " + value + ")"; };

    // The whole log is compared as one vector, so any change in the order of these calls, or in a
    // port number, fails the test.
    return { "Effect.NewComponentDescriptor()",
             name + ".AddAudioIn(0)",
             name + ".AddAudioOut(1)",
             name + ".AddAudioBufferLength(2)",
             name + ".AddDataInPort(3, 4, 1)",
             name + ".AddSideChainIn(4)",
             name + ".AddPrivateData(5, 8, 0)",
             name + ".NewPropertyMap()",
             property (11, code ("Qjvk")),
             property (12, code ("Ok7r")),
             property (60, "1"),
             property (51, std::to_string (stem)),
             property (52, std::to_string (stem)),
             property (116, "1"),
             property (13, code (nativeID)),
             property (14, code (audioSuiteID)),
             property (304, "1"),
             name + ".AddProcessProc_Native(callback, properties0, null, null, null)",
             "Effect.AddComponent(" + name + ")" };
}

void append (std::vector<std::string>& calls, const std::vector<std::string>& more)
{
    calls.insert (calls.end(), more.begin(), more.end());
}

// The layout index sits in the high 16 bits and the channel count in the low 16: (1 << 16) | 2 =
// 65538 is layout 1 with 2 channels, the "L R" of the stem table below, and monoStem is 1, layout
// 0 with 1 channel ("M").
constexpr int stereoStem = (1 << 16) | 2;
constexpr int monoStem = (0 << 16) | 1;
} // namespace

TEST (AAXDescription, RecordsEveryCallInOrderWithItsValues)
{
    FakeAAXHost::Collection collection;
    // The fake collection records each call the description makes, with its arguments, in
    // collection.log.
    ASSERT_EQ (GetEffectDescriptions (&collection), AAX_SUCCESS);

    std::vector<std::string> expected { "Collection.NewDescriptor()",
                                        "Effect.AddName(Orvane K77R)",
                                        "Effect.AddName(Orvane K77R)",
                                        "Effect.AddCategory(2)",
                                        "Effect.AddResourceInfo(1, Orvane K77R.xml)",
                                        "Effect.AddProcPtr(function, 1)",
                                        "Effect.AddProcPtr(function, 0)" };
    // Component0 is the stereo configuration with IDs jcaa and jyaa, Component1 the mono one with
    // jcab and jyab, in that order.
    append (expected, componentCalls ("Component0", stereoStem, "jcaa", "jyaa"));
    append (expected, componentCalls ("Component1", monoStem, "jcab", "jyab"));
    append (expected,
            { std::string ("Collection.AddEffect(") + OrvaneK77RIdentity::effectIdentifier + ", Effect)",
              "Collection.SetManufacturerName(Corvessa)",
              "Collection.AddPackageName(Orvane K77R)",
              "Collection.AddPackageName(Orvane K77R)",
              "Collection.SetPackageVersion(66048)" });

    EXPECT_EQ (collection.log, expected);
}

TEST (AAXDescription, NoEffectDescriptorFromTheHostStopsWithTheNullObjectError)
{
    FakeAAXHost::Collection collection;
    // With no effect descriptor handed out, the description must stop after its first call and
    // return -20004.
    collection.giveEffectDescriptor = false;

    EXPECT_EQ (GetEffectDescriptions (&collection), -20004);
    EXPECT_EQ (collection.log, std::vector<std::string> { "Collection.NewDescriptor()" }) << "nothing else is described";
    // A null collection gives the same error without any call being made.
    EXPECT_EQ (GetEffectDescriptions (nullptr), -20004) << "no collection at all";
}

TEST (AAXDescription, AComponentTheHostWithholdsIsLeftOutAndTheRestSucceeds)
{
    // Each of the two components is withheld in turn, in a fresh collection.
    for (const auto withheld : { 0, 1 })
    {
        FakeAAXHost::Collection collection;
        collection.withheldComponents = { withheld };

        EXPECT_EQ (GetEffectDescriptions (&collection), AAX_SUCCESS);
        ASSERT_NE (collection.effect, nullptr);
        ASSERT_EQ (collection.effect->components.size(), 1u);

        const auto& remaining = *collection.effect->components.front();
        // Withholding component 0 leaves the mono one (jcab); withholding component 1 leaves the
        // stereo one (jcaa).
        const auto expectedNative = OrvaneK77RIdentity::fourCharCode (withheld == 0 ? "jcab" : "jcaa");
        EXPECT_EQ (remaining.processProperties->value (AAX_eProperty_PlugInID_Native), (AAX_CPropertyValue) expectedNative);
        // The last logged call shows that the description went on past the withheld component.
        EXPECT_EQ (collection.log.back(), "Collection.SetPackageVersion(66048)") << "the description runs to its end";
    }
}

TEST (AAXDescription, PropertyValuesOfEachComponentDescriptor)
{
    struct Case
    {
        const char* nativeID;
        const char* audioSuiteID;
        int stem;
    };

    // The cases follow the order in which the components are added.
    const Case cases[] = { { "jcaa", "jyaa", stereoStem }, { "jcab", "jyab", monoStem } };

    auto collection = FakeAAXHost::describe();
    ASSERT_NE (collection->effect, nullptr);
    ASSERT_EQ (collection->effect->components.size(), 2u);

    for (size_t i = 0; i < 2; ++i)
    {
        const auto& component = *collection->effect->components[i];
        const auto& c = cases[i];
        ASSERT_NE (component.processProperties, nullptr);

        // Packs four characters with the first in the top byte, e.g. "abcd" gives 0x61626364.
        const auto fourCC = [] (const char* text)
        { return (AAX_CPropertyValue) (((std::uint32_t) text[0] << 24) | ((std::uint32_t) text[1] << 16) | ((std::uint32_t) text[2] << 8) | (std::uint32_t) text[3]); };

        const std::vector<std::pair<AAX_EProperty, AAX_CPropertyValue>> expected {
            { 11, fourCC ("Qjvk") }, { 12, fourCC ("Ok7r") }, { 60, 1 }, { 51, c.stem }, { 52, c.stem }, { 116, 1 }, { 13, fourCC (c.nativeID) }, { 14, fourCC (c.audioSuiteID) }, { 304, 1 }
        };

        EXPECT_EQ (component.processProperties->properties, expected) << "configuration " << i;
        EXPECT_NE (component.processProc, nullptr);
        // The six fields are the ports 0 to 5 added above; a MIDI node would add a seventh.
        EXPECT_EQ (component.fields.size(), 6u) << "no MIDI node";
    }

    // The native IDs differ only in their last character, the lowest byte, so 'a' to 'b' adds
    // exactly 1.
    EXPECT_EQ (OrvaneK77RIdentity::fourCharCode ("jcaa") + 1, OrvaneK77RIdentity::fourCharCode ("jcab"));
}

TEST (AAXDescription, CreationFunctionsMakeTheEffectForTheAAXWrapperAndAGUI)
{
    auto collection = FakeAAXHost::describe();
    const auto& procPtrs = collection->effect->procPtrs;
    // The log above records one AddProcPtr with key 1 and one with key 0; this test uses key 0 to
    // create the effect and key 1 for the GUI.
    ASSERT_EQ (procPtrs.count (0), 1u);
    ASSERT_EQ (procPtrs.count (1), 1u);

    using CreateEffect = AAX_CEffectParameters* (*) ();
    using CreateGUI = AAX_IEffectGUI* (*) ();

    // The stored pointer is cast back to the creation function's type and called; unique_ptr owns
    // and deletes what it returns.
    std::unique_ptr<AAX_CEffectParameters> effect (reinterpret_cast<CreateEffect> (procPtrs.at (0))());
    auto* adapter = dynamic_cast<AAXClasses::JuceAAX_Processor*> (effect.get());
    ASSERT_NE (adapter, nullptr);
    EXPECT_EQ (adapter->getPluginInstance().getWrapperType(), juce::AudioProcessor::wrapperType_AAX);
    // A fresh effect is prepared for blocks of 1024 before any host block arrives.
    EXPECT_EQ (adapter->getLastBufferLength(), 1024);
    EXPECT_EQ (adapter->getLargestBufferLength(), 1024);

    std::unique_ptr<AAX_IEffectGUI> gui (reinterpret_cast<CreateGUI> (procPtrs.at (1))());
    ASSERT_NE (gui, nullptr);
    EXPECT_FALSE (gui->HasView()) << "hosts show their generic parameter view";
}

TEST (AAXDescription, MessageSystemExistsDuringDescriptionOnly)
{
    struct Probe final : FakeAAXHost::Collection
    {
        bool messageSystemSeen = false;

        // NewDescriptor is the first call of the description, so this samples whether the message
        // manager exists while the description runs.
        AAX_IEffectDescriptor* NewDescriptor() override
        {
            messageSystemSeen = juce::MessageManager::getInstanceWithoutCreating() != nullptr;
            return FakeAAXHost::Collection::NewDescriptor();
        }
    };

    // Without this precondition, the final check could not tell whether the description shut the
    // message manager down.
    ASSERT_EQ (juce::MessageManager::getInstanceWithoutCreating(), nullptr);
    Probe probe;
    ASSERT_EQ (GetEffectDescriptions (&probe), AAX_SUCCESS);
    EXPECT_TRUE (probe.messageSystemSeen);
    EXPECT_EQ (juce::MessageManager::getInstanceWithoutCreating(), nullptr) << "shut down when the description ends";
}

TEST (AAXStems, ChannelCountsAndArrangementTexts)
{
    struct Case
    {
        int layout, channels, count;
        const char* text;
    };

    const Case reported[] = { { 0, 1, 1, "M" },
                              { 1, 2, 2, "L R" },
                              { 2, 3, 3, "L C R" },
                              { 3, 4, 4, "L C R S" },
                              { 4, 4, 4, "L R Ls Rs" },
                              { 5, 5, 5, "L C R Ls Rs" },
                              { 6, 6, 6, "L C R Ls Rs LFE" },
                              { 7, 6, 6, "L C R Ls Cs Rs" },
                              { 8, 7, 7, "L C R Ls Cs Rs LFE" },
                              { 9, 7, 7, "L Lc C Rc R Ls Rs" },
                              { 10, 8, 8, "L Lc C Rc R Ls Rs LFE" },
                              { 11, 7, 7, "L C R Lss Rss Lsr Rsr" },
                              { 12, 8, 8, "L C R Lss Rss Lsr Rsr LFE" },
                              { -100, 0, 0, "" },
                              { 13, 2, 0, "" },
                              { 0, 2, 0, "" },
                              { 1, 1, 0, "" } };

    for (const auto& c : reported)
    {
        // AAX_STEM_FORMAT packs the layout index high and the channel count low; unknown layouts
        // (-100, 13) and counts that do not match their layout, such as (0, 2) and (1, 1), give 0
        // channels and an empty text.
        const auto stem = AAX_STEM_FORMAT (c.layout, c.channels);
        EXPECT_EQ (AAXStems::channelCountOf (stem), c.count) << "(" << c.layout << ", " << c.channels << ")";
        EXPECT_STREQ (AAXStems::arrangementOf (stem), c.text) << "(" << c.layout << ", " << c.channels << ")";
    }

    // Only counts 0 to 8 map to a stem, and 0, 9 and -1 give None; 4 channels declare layout 4 ("L
    // R Ls Rs") rather than 3, 7 declare layout 11 and 8 declare layout 12.
    const std::pair<int, AAX_EStemFormat> declared[] = { { 0, AAX_eStemFormat_None },
                                                         { 1, AAX_STEM_FORMAT (0, 1) },
                                                         { 2, AAX_STEM_FORMAT (1, 2) },
                                                         { 3, AAX_STEM_FORMAT (2, 3) },
                                                         { 4, AAX_STEM_FORMAT (4, 4) },
                                                         { 5, AAX_STEM_FORMAT (5, 5) },
                                                         { 6, AAX_STEM_FORMAT (6, 6) },
                                                         { 7, AAX_STEM_FORMAT (11, 7) },
                                                         { 8, AAX_STEM_FORMAT (12, 8) },
                                                         { 9, AAX_eStemFormat_None },
                                                         { -1, AAX_eStemFormat_None } };

    for (const auto& [channels, stem] : declared)
        EXPECT_EQ (AAXStems::stemForChannelCount (channels), stem) << channels << " channels";

    // -100 in the high half as 16-bit two's complement is 0xff9c, and the low half holds 0
    // channels.
    EXPECT_EQ (AAX_eStemFormat_None, (AAX_EStemFormat) 0xff9c0000u) << "(-100 << 16) | 0";
}
