// The new-version check: what a reply means, how a test program keeps it on its machine, and the
// whole round trip against a server of the test's own on the loopback address, through the check
// alone and through the panel.

#include "LoopbackServer.h"
#include "NetworkLog.h"
#include "PanelTestSupport.h"
#include "RenderHelpers.h"
#include "TestNetworkSeal.h"

#include <cstdlib>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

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

TEST (NewVersionCheckSiteOverride, OnlyTheTwoLoopbackSitesInTheirOneFormRedirectTheCheckAnythingElseSwitchesItOff)
{
    struct Case
    {
        const char* value;
        const char* versionFile; // null: the check is off
    };

    const Case cases[] = {
        { "http://127.0.0.1:8080/", "http://127.0.0.1:8080/versions.xml" },
        { "http://127.0.0.1/", "http://127.0.0.1/versions.xml" },
        { "http://127.0.0.1:1/", "http://127.0.0.1:1/versions.xml" },
        { "http://127.0.0.1:65535/", "http://127.0.0.1:65535/versions.xml" },
        { "http://[::1]:9/", "http://[::1]:9/versions.xml" },
        { "http://[::1]/", "http://[::1]/versions.xml" },
        { "off", nullptr },
        { "", nullptr },
        { "http://localhost:8080/", nullptr }, // a name would go through the resolver
        { "http://www.orvane-plugins.example/", nullptr },
        { "http://10.0.0.1/", nullptr },
        { "http://128.0.0.1/", nullptr },
        { "http://127.1.2.3/", nullptr }, // loopback, but not in the one form
        { "http://127.0.0.099/", nullptr }, // the resolver reads these as names
        { "http://127.08.0.1/", nullptr },
        { "http://127.0.0.01/", nullptr },
        { "http://127.0.0.1.elsewhere.example/", nullptr },
        { "http://127.0.0.1:80@elsewhere.example/", nullptr },
        { "http://127.0.0.1/other/path/", nullptr },
        { "http://127.0.0.1", nullptr },
        { "http://127.0.0.1:8080", nullptr },
        { "http://127.0.0.1//", nullptr },
        { "http://127.0.0.256/", nullptr },
        { "http://127.0.1/", nullptr },
        { "http://0x7f.0.0.1/", nullptr },
        { "http://127.0.0.1:0/", nullptr },
        { "http://127.0.0.1:08080/", nullptr },
        { "http://127.0.0.1:00001/", nullptr },
        { "http://127.0.0.1:65536/", nullptr },
        { "http://127.0.0.1:100000/", nullptr },
        { "http://127.0.0.1:/", nullptr },
        { "http://127.0.0.1:+80/", nullptr },
        { "http://[::1]:08/", nullptr },
        { "http://[0:0:0:0:0:0:0:1]/", nullptr },
        { "http://[::ffff:127.0.0.1]/", nullptr },
        { "http://[::1%lo]/", nullptr },
        { "https://127.0.0.1/", nullptr },
        { "HTTP://127.0.0.1/", nullptr },
        { " http://127.0.0.1/", nullptr },
        { "http://127.0.0.1/ ", nullptr },
    };

    const auto original = NewVersionCheck::defaultRequest();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        const auto request = NewVersionCheck::applySiteOverride (original, c.value);
        ASSERT_EQ (request.has_value(), c.versionFile != nullptr);

        if (request.has_value())
        {
            EXPECT_EQ (request->versionFile.toString (true), c.versionFile);
            EXPECT_EQ (request->maxRedirects, 0); // never away from the loopback address
            EXPECT_EQ (request->productKey, original.productKey);
            EXPECT_EQ (request->currentVersion, original.currentVersion);
        }
    }

    // Unset, as in a user's host: the maker's site, unchanged.
    const auto unset = NewVersionCheck::applySiteOverride (original, nullptr);
    ASSERT_TRUE (unset.has_value());
    EXPECT_EQ (unset->versionFile.toString (true), original.versionFile.toString (true));
    EXPECT_EQ (unset->maxRedirects, 5);
}

TEST (NewVersionCheckSiteOverride, TestProgramsAreSealedAndATestPointsTheCheckAtItsOwnServer)
{
    EXPECT_STREQ (TestNetworkSeal::versionSiteVariable, NewVersionCheck::siteOverrideVariable);

    // The program's main switched the check off and cleared the proxy variables: a panel made now
    // has no check.
    EXPECT_FALSE (NewVersionCheck::requestForThisProcess().has_value());

    for (const auto* name : TestNetworkSeal::proxyVariables)
        EXPECT_EQ (std::getenv (name), nullptr) << name;

    EXPECT_FALSE (PXDK77RUI::Services().versionCheck.has_value());

    const auto server = LoopbackServer::replying ("");
    {
        const TestNetworkSeal::ScopedVersionSite site (server->address ("/").toString (false).toStdString());
        const auto request = PXDK77RUI::Services().versionCheck;
        ASSERT_TRUE (request.has_value());
        EXPECT_EQ (request->versionFile.toString (true), server->address ("/versions.xml").toString (true));

        // A site set inside gives way to the one it found, not to "off".
        {
            const TestNetworkSeal::ScopedVersionSite inner ("http://[::1]:9/");
            ASSERT_TRUE (NewVersionCheck::requestForThisProcess().has_value());
            EXPECT_EQ (NewVersionCheck::requestForThisProcess()->versionFile.toString (true), "http://[::1]:9/versions.xml");
        }

        ASSERT_TRUE (NewVersionCheck::requestForThisProcess().has_value()) << "the inner site left the check off";
        EXPECT_EQ (NewVersionCheck::requestForThisProcess()->versionFile.toString (true), server->address ("/versions.xml").toString (true));
    }

    // The seal's value is back.
    EXPECT_STREQ (std::getenv (TestNetworkSeal::versionSiteVariable), TestNetworkSeal::checkOff);
    EXPECT_FALSE (NewVersionCheck::requestForThisProcess().has_value());

    // A variable that was unset is unset again.
    {
        const TestNetworkSeal::ScopedVariable proxy ("http_proxy", "http://127.0.0.1:1/");
        EXPECT_FALSE (NewVersionCheck::requestForThisProcess().has_value());
    }

    EXPECT_EQ (std::getenv ("http_proxy"), nullptr);
}

TEST (NewVersionCheckSiteOverride, ThePanelsRequestGoesDirectlyToTheLoopbackSiteOrNowhere)
{
    // The test's server also stands in for a proxy on this machine, so that a request handed to a
    // proxy is seen; a proxy elsewhere would be refused and recorded by the network log.
    const auto server = LoopbackServer::replying (versionsFile ("<orvane_k77r>1.2.0</orvane_k77r>"));
    const auto serverSite = server->address ("/").toString (false).toStdString();
    const auto otherMachine = "http://192.0.2.1:3128/";

    struct Case
    {
        std::string value;
        const char* proxyVariable; // null: none set
        std::string proxy;
        int serverConnections; // what the server sees
        bool loopbackConnection; // whether the process connects to the loopback address at all
    };

    const Case cases[] = {
        { serverSite, nullptr, "", 1, true },
        { "http://127.0.0.1:1/", nullptr, "", 0, true }, // nobody listens there
        { "http://[::1]:1/", nullptr, "", 0, true },
        { "http://127.0.0.099/", nullptr, "", 0, false },
        { "http://127.08.0.1/", nullptr, "", 0, false },
        { "http://127.0.0.1:1/", "http_proxy", serverSite, 0, false },
        { serverSite, "http_proxy", otherMachine, 0, false },
        { serverSite, "HTTP_PROXY", otherMachine, 0, false },
        { "http://[::1]:1/", "all_proxy", serverSite, 0, false },
        { serverSite, "ALL_PROXY", "socks5://192.0.2.1:1080", 0, false },
        { serverSite, "https_proxy", otherMachine, 0, false },
    };

    auto processor = makeProcessor();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value + (c.proxyVariable != nullptr ? " with " + std::string (c.proxyVariable) + "=" + c.proxy : std::string()));

        const auto connectionsBefore = server->connections();
        const auto loopbackBefore = NetworkLog::loopbackConnections();
        const auto lookupsBefore = NetworkLog::refusedLookups().size();
        const auto refusedBefore = NetworkLog::refusedConnections().size();

        {
            const TestNetworkSeal::ScopedVersionSite site (c.value);
            std::optional<TestNetworkSeal::ScopedVariable> proxy;

            if (c.proxyVariable != nullptr)
                proxy.emplace (c.proxyVariable, c.proxy.c_str());

            // A panel as the plug-in makes it, its check due at once.
            ManualClock clock;
            auto services = quietServices (clock);
            services.versionCheckDelayMs = 1;
            PXDK77RUI panel (processor.get(), services);

            ASSERT_TRUE (deliverUntil ([&panel]
                                       { return ! panel.isTimerRunning (PXDK77RUI::versionCheckTimer)
                                                && NewVersionCheck::numUnfinishedChecks() == 0; },
                                       10000));
            RenderHelpers::deliverPendingMessages();
            EXPECT_FALSE (panel.newVersionLink->isVisible());
        }

        EXPECT_EQ (server->connections() - connectionsBefore, c.serverConnections);
        EXPECT_EQ (NetworkLog::loopbackConnections() > loopbackBefore, c.loopbackConnection);
        EXPECT_EQ (NetworkLog::refusedLookups().size(), lookupsBefore) << "a name was looked up";
        EXPECT_EQ (NetworkLog::refusedConnections().size(), refusedBefore) << "a connection left the machine";
    }
}

TEST (NewVersionCheckFailure, AnExceptionOnTheWorkerHandsOverNoNewVersionAtOnce)
{
    using Reader = NewVersionCheck::Reader;
    const auto newer = versionsFile ("<orvane_k77r>1.3.0</orvane_k77r>");

    const std::vector<std::tuple<const char*, Reader, bool>> cases {
        { "reply read", [newer] (const NewVersionCheck::Request&)
          { return newer; },
          true },
        { "std::runtime_error", [] (const NewVersionCheck::Request&) -> juce::String
          { throw std::runtime_error ("request failed"); },
          false },
        { "std::bad_alloc", [] (const NewVersionCheck::Request&) -> juce::String
          { throw std::bad_alloc(); },
          false },
        { "not an std::exception", [] (const NewVersionCheck::Request&) -> juce::String
          { throw 42; },
          false },
    };

    // The readers answer or throw at once, so the outcome is due at once: it must come well
    // before a request's own time-out would have given up (without the guard it never comes,
    // and a panel's link would wait for nothing).
    const auto request = NewVersionCheck::defaultRequest();

    for (const auto& [name, reader, newVersion] : cases)
    {
        SCOPED_TRACE (name);
        std::optional<NewVersionCheck::Outcome> outcome;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        NewVersionCheck check (request, reader, [&outcome] (const NewVersionCheck::Outcome& o)
                               { outcome = o; });
        ASSERT_TRUE (deliverUntil ([&outcome]
                                   { return outcome.has_value(); },
                                   4 * request.connectionTimeoutMs))
            << "no outcome";
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, request.connectionTimeoutMs / 2)
            << "the outcome waited as long as a time-out";
        EXPECT_EQ (outcome->newVersionAvailable, newVersion);
        EXPECT_EQ (outcome->linkText.isEmpty(), ! newVersion);
        EXPECT_TRUE (deliverUntil ([]
                                   { return NewVersionCheck::numUnfinishedChecks() == 0; },
                                   request.connectionTimeoutMs));
    }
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

        // The request is made once; the outcome arrives on the message thread once the worker is done.
        ASSERT_TRUE (deliverUntil ([&]
                                   { return server->connections() == 1; },
                                   10000));
        ASSERT_TRUE (deliverUntil ([]
                                   { return NewVersionCheck::numUnfinishedChecks() == 0; },
                                   10000));
        RenderHelpers::deliverPendingMessages();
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

TEST (NewVersionCheckRoundTrip, DestroyingThePanelDuringAHangingRequestDoesNotWaitForIt)
{
    const auto server = LoopbackServer::silent();
    auto processor = makeProcessor();
    ManualClock clock;
    auto services = quietServices (clock);
    services.versionCheck = requestTo (*server);
    services.versionCheck->connectionTimeoutMs = 120000; // left alone, the request hangs for minutes
    services.versionCheckDelayMs = 1;

    auto panel = std::make_unique<PXDK77RUI> (processor.get(), services);
    ASSERT_TRUE (deliverUntil ([&]
                               { return server->connections() == 1; },
                               10000));

    // Destruction returns long before the request could end on its own, however slow the machine.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    panel.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 10000.0);

    // The cancelled request ends on its worker, far sooner than its time-out, and hands nothing
    // to the deleted panel (which the sanitizers would report).
    EXPECT_TRUE (deliverUntil ([]
                               { return NewVersionCheck::numUnfinishedChecks() == 0; },
                               30000));
    RenderHelpers::deliverPendingMessages();
}
