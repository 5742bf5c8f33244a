// The new-version check: what a reply means, and the whole round trip against a server of the
// test's own on the loopback address, through the check alone and through the panel.

#include "LoopbackServer.h"
#include "PanelTestSupport.h"
#include "RenderHelpers.h"

#include <optional>

using namespace PanelTestSupport;

namespace
{
/** Delivers the message thread's messages until the condition holds or the time is up. */
bool deliverUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        RenderHelpers::deliverPendingMessages();
        juce::Thread::sleep (2);
    }

    return true;
}

NewVersionCheck::Request requestTo (const LoopbackServer& server)
{
    auto request = NewVersionCheck::defaultRequest();
    request.versionFile = server.address ("/versions.xml");
    request.connectionTimeoutMs = 1000;
    return request;
}

/** Runs one check against a server and returns its outcome (none when it never came). */
std::optional<NewVersionCheck::Outcome> checkAgainst (const LoopbackServer& server, int timeoutMs = 5000)
{
    std::optional<NewVersionCheck::Outcome> outcome;
    NewVersionCheck check (requestTo (server), [&outcome] (const NewVersionCheck::Outcome& o)
                           { outcome = o; });
    deliverUntil ([&outcome]
                  { return outcome.has_value(); },
                  timeoutMs);
    return outcome;
}

juce::String versionsFile (const juce::String& entries)
{
    return "<?xml version=\"1.0\"?>\n<versions>" + entries + "</versions>\n";
}

struct RecordingOpener : ExternalOpener
{
    void openAddress (const juce::URL& address) override { addresses.add (address.toString (true)); }
    void openDocument (const juce::File&) override {}
    juce::StringArray addresses;
};
} // namespace

TEST (NewVersionCheckEvaluate, ComparesTheFirstMatchingEntryWithThisVersion)
{
    struct Case
    {
        const char* name;
        juce::String reply;
        bool newVersion;
        const char* linkText;
    };

    const Case cases[] = {
        { "same version", versionsFile ("<other>9.9</other><orvane_k77r>1.2.0</orvane_k77r>"), false, "" },
        { "tag in another case", versionsFile ("<ORVANE_K77R>1.2.0</ORVANE_K77R>"), false, "" },
        { "newer version", versionsFile ("<orvane_k77r>1.3.0</orvane_k77r>"), true, "version 1.3.0 available" },
        { "first match wins", versionsFile ("<Orvane_K77R>1.3.0</Orvane_K77R><orvane_k77r>1.2.0</orvane_k77r>"), true, "version 1.3.0 available" },
        { "line break kept", versionsFile ("<orvane_k77r>\n1.2.0</orvane_k77r>"), true, "version \n1.2.0 available" },
        { "missing entry", versionsFile ("<orvane_k77>1.3.0</orvane_k77><k77r>1.3.0</k77r>"), false, "" },
        { "nested entry is no entry", versionsFile ("<group><orvane_k77r>1.3.0</orvane_k77r></group>"), false, "" },
        { "garbage", "HTTP error: no such page", false, "" },
        { "empty", "", false, "" },
        { "unclosed", "<versions><orvane_k77r>1.3.0", false, "" },
        { "long text trimmed", versionsFile ("<orvane_k77r>1.3.0 <b>see http://elsewhere.example/get-it-now</b></orvane_k77r>"), true, "version 1.3.0 see http://elsewhe available" },
        { "entity declarations refused", "<?xml version=\"1.0\"?><!DOCTYPE v [<!ENTITY a \"1.3.0\">]><versions><orvane_k77r>&a;</orvane_k77r></versions>", false, "" },
    };

    for (const auto& c : cases)
    {
        const auto outcome = NewVersionCheck::evaluate (c.reply, "orvane_k77r", "1.2.0");
        EXPECT_EQ (outcome.newVersionAvailable, c.newVersion) << c.name;
        EXPECT_EQ (outcome.linkText, juce::String (c.linkText)) << c.name;
    }

    // The version itself compares without regard to ASCII case.
    EXPECT_FALSE (NewVersionCheck::evaluate (versionsFile ("<orvane_k77r>1.2.0-RC</orvane_k77r>"), "orvane_k77r", "1.2.0-rc").newVersionAvailable);
}

TEST (NewVersionCheckEvaluate, DefaultRequestAsksTheMakersSiteForThisProduct)
{
    const auto request = NewVersionCheck::defaultRequest();
    EXPECT_EQ (request.versionFile.toString (true), "http://www.orvane-plugins.example/versions.xml");
    EXPECT_EQ (request.productKey, "orvane_k77r");
    EXPECT_EQ (request.currentVersion, "1.2.0");
    EXPECT_GE (request.connectionTimeoutMs, 1000);
    EXPECT_LE (request.connectionTimeoutMs, 5000);
    EXPECT_LE (request.maxReplyBytes, 16384);
}

TEST (NewVersionCheckRoundTrip, ReadsTheFileAtTheSiteRootWithAPlainGet)
{
    const auto server = LoopbackServer::replying (versionsFile ("<orvane_k77r>1.3.0</orvane_k77r>"));
    const auto outcome = checkAgainst (*server);
    ASSERT_TRUE (outcome.has_value());
    EXPECT_TRUE (outcome->newVersionAvailable);
    EXPECT_EQ (outcome->linkText, "version 1.3.0 available");
    EXPECT_EQ (server->lastRequestLine(), "GET /versions.xml HTTP/1.1");
}

TEST (NewVersionCheckRoundTrip, HugeRepliesSilentServersAndNoServerGiveNoNewVersion)
{
    // A reply over the cap is ignored even when it starts with a valid newer entry.
    {
        const auto huge = versionsFile ("<orvane_k77r>1.3.0</orvane_k77r><!--" + juce::String::repeatedString ("x", 200000) + "-->");
        const auto server = LoopbackServer::replying (huge);
        const auto outcome = checkAgainst (*server);
        ASSERT_TRUE (outcome.has_value());
        EXPECT_FALSE (outcome->newVersionAvailable);
    }

    // A server that accepts and never answers is given up within a few seconds.
    {
        const auto server = LoopbackServer::silent();
        const auto started = juce::Time::getMillisecondCounter();
        const auto outcome = checkAgainst (*server, 8000);
        ASSERT_TRUE (outcome.has_value());
        EXPECT_FALSE (outcome->newVersionAvailable);
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 6000u);
        EXPECT_EQ (server->connections(), 1);
    }

    // Nobody listening on the port.
    {
        juce::String closed;
        {
            const auto server = LoopbackServer::replying ("");
            closed = server->address ("/versions.xml").toString (true);
        }
        auto request = NewVersionCheck::defaultRequest();
        request.versionFile = juce::URL (closed); // moved in: the framework's copy of an empty URL body passes null to memcpy
        std::optional<NewVersionCheck::Outcome> outcome;
        NewVersionCheck check (request, [&outcome] (const NewVersionCheck::Outcome& o)
                               { outcome = o; });
        ASSERT_TRUE (deliverUntil ([&outcome]
                                   { return outcome.has_value(); },
                                   5000));
        EXPECT_FALSE (outcome->newVersionAvailable);
    }
}

TEST (NewVersionCheckRoundTrip, PanelShowsTheLinkOnlyForAnotherVersionAndItOpensTheFixedAccountPage)
{
    struct Case
    {
        const char* name;
        juce::String body;
        bool shown;
    };

    const Case cases[] = {
        { "newer", versionsFile ("<orvane_k77r>1.3.0</orvane_k77r>"), true },
        { "same, tag in capitals", versionsFile ("<ORVANE_K77R>1.2.0</ORVANE_K77R>"), false },
        { "garbage", "<<<>>> not xml", false },
        { "missing entry", versionsFile ("<orvane_k10>2.0</orvane_k10>"), false },
    };

    auto processor = makeProcessor();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto server = LoopbackServer::replying (c.body);
        ManualClock clock;
        RecordingOpener opener;
        auto services = quietServices (clock);
        services.opener = &opener;
        services.versionCheck = requestTo (*server);
        services.versionCheckDelayMs = 1;

        PXDK77RUI panel (processor.get(), services);
        EXPECT_FALSE (panel.newVersionLink->isVisible());

        // The request is made once; the outcome arrives on the message thread.
        ASSERT_TRUE (deliverUntil ([&]
                                   { return server->connections() == 1; },
                                   5000));
        deliverUntil ([&]
                      { return panel.newVersionLink->isVisible(); },
                      c.shown ? 5000 : 300);
        EXPECT_EQ (panel.newVersionLink->isVisible(), c.shown);
        EXPECT_EQ (server->connections(), 1);

        if (c.shown)
        {
            EXPECT_EQ (panel.newVersionLink->getButtonText(), "version 1.3.0 available");
            panel.newVersionLink->triggerClick();
            RenderHelpers::deliverPendingMessages();
            EXPECT_EQ (opener.addresses, juce::StringArray ("https://www.orvane-plugins.example/account/"));
        }
    }
}

TEST (NewVersionCheckRoundTrip, DestroyingThePanelDuringAHangingRequestReturnsAtOnce)
{
    const auto server = LoopbackServer::silent();
    auto processor = makeProcessor();
    ManualClock clock;
    auto services = quietServices (clock);
    services.versionCheck = requestTo (*server);
    services.versionCheck.connectionTimeoutMs = 3000;
    services.versionCheckDelayMs = 1;

    auto panel = std::make_unique<PXDK77RUI> (processor.get(), services);
    ASSERT_TRUE (deliverUntil ([&]
                               { return server->connections() == 1; },
                               5000));

    const auto started = juce::Time::getMillisecondCounterHiRes();
    panel.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 50.0);

    // The cancelled request ends on its worker and hands nothing to the deleted panel.
    deliverUntil ([]
                  { return false; },
                  1500);
}
