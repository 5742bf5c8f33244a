#include "NewVersionCheck.h"

#include "OrvaneK77RIdentity.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

/** The state the worker and the check object share; it lives until both are done with it. */
struct NewVersionCheck::Shared
{
    Request request;
    std::function<void (const Outcome&)> onFinished; // message thread only
    std::atomic<bool> cancelled { false };

    std::mutex streamLock;
    juce::WebInputStream* stream = nullptr; // the request in progress, for cancelling

    void cancel()
    {
        cancelled.store (true);
        const std::lock_guard<std::mutex> lock (streamLock);

        if (stream != nullptr)
            stream->cancel();
    }
};

namespace
{
bool equalsIgnoringAsciiCase (const juce::String& a, const juce::String& b)
{
    const auto* x = a.toRawUTF8();
    const auto* y = b.toRawUTF8();

    for (;; ++x, ++y)
    {
        const auto lower = [] (char c)
        { return (c >= 'A' && c <= 'Z') ? (char) (c - 'A' + 'a') : c; };

        if (lower (*x) != lower (*y))
            return false;

        if (*x == 0)
            return true;
    }
}

/** Reads the reply body, or gives an empty text when the request fails, is cancelled or the
        body is longer than allowed. */
juce::String fetch (NewVersionCheck::Shared& shared)
{
    const auto& request = shared.request;
    juce::WebInputStream stream (request.versionFile, false);
    stream.withConnectionTimeout (request.connectionTimeoutMs).withNumRedirectsToFollow (request.maxRedirects);

    {
        const std::lock_guard<std::mutex> lock (shared.streamLock);

        if (shared.cancelled.load())
            return {};

        shared.stream = &stream;
    }

    juce::MemoryBlock body;

    if (stream.connect (nullptr))
    {
        char buffer[1024];

        while (! shared.cancelled.load() && ! stream.isExhausted())
        {
            const auto numRead = stream.read (buffer, (int) sizeof (buffer));

            if (numRead <= 0)
                break;

            body.append (buffer, (size_t) numRead);

            if (body.getSize() > (size_t) request.maxReplyBytes)
            {
                body.reset();
                break;
            }
        }
    }

    {
        const std::lock_guard<std::mutex> lock (shared.streamLock);
        shared.stream = nullptr;
    }

    if (shared.cancelled.load() || body.isEmpty())
        return {};

    return juce::String::createStringFromData (body.getData(), (int) body.getSize());
}

/** The workers of every check in the process. A cancelled request ends within a second or so;
        the pool waits for its workers only when the plug-in is unloaded. */
juce::ThreadPool& workers()
{
    static juce::ThreadPool pool (2);
    return pool;
}

/** Reads one number of a dotted IPv4 address at text (1 to 3 digits, at most 255); advances text. */
bool readAddressPart (const char*& text, int& value)
{
    value = 0;
    int digits = 0;

    for (; *text >= '0' && *text <= '9' && digits < 3; ++text, ++digits)
        value = value * 10 + (*text - '0');

    return digits > 0 && value <= 255;
}

/** The host and port of "http://<loopback address>[:port][/]", or an empty text for anything else. */
juce::String loopbackSite (const char* text)
{
    const juce::String scheme ("http://");

    if (std::strncmp (text, scheme.toRawUTF8(), (size_t) scheme.length()) != 0)
        return {};

    const auto* hostStart = text + scheme.length();
    const auto* p = hostStart;

    if (std::strncmp (p, "[::1]", 5) == 0)
    {
        p += 5;
    }
    else
    {
        for (int part = 0; part < 4; ++part)
        {
            int value = 0;

            if ((part > 0 && *p++ != '.') || ! readAddressPart (p, value) || (part == 0 && value != 127))
                return {};
        }
    }

    if (*p == ':')
    {
        ++p;
        int port = 0, digits = 0;

        for (; *p >= '0' && *p <= '9' && digits < 5; ++p, ++digits)
            port = port * 10 + (*p - '0');

        if (digits == 0 || port < 1 || port > 65535)
            return {};
    }

    const juce::String site (hostStart, (size_t) (p - hostStart));

    if (*p == '/')
        ++p;

    return *p == 0 ? site : juce::String();
}
} // namespace

NewVersionCheck::NewVersionCheck (Request request, std::function<void (const Outcome&)> onFinished)
    : NewVersionCheck (std::move (request), nullptr, std::move (onFinished))
{
}

NewVersionCheck::NewVersionCheck (Request request, Reader reader, std::function<void (const Outcome&)> onFinished)
    : shared (std::make_shared<Shared>())
{
    shared->request = std::move (request);
    shared->onFinished = std::move (onFinished);

    workers().addJob ([state = shared, read = std::move (reader)]
                      {
        // An exception leaving a worker would end the host's process: a failure of any kind,
        // in the request, the parser or the hand-over, leaves the link hidden.
        Outcome outcome;

        try
        {
            const auto reply = read != nullptr ? read (state->request) : fetch (*state);
            outcome = evaluate (reply, state->request.productKey, state->request.currentVersion);
        }
        catch (...)
        {
            outcome = {};
        }

        try
        {
            juce::MessageManager::callAsync ([state, outcome]
            {
                if (! state->cancelled.load() && state->onFinished != nullptr)
                    state->onFinished (outcome);
            });
        }
        catch (...)
        {
        } });
}

NewVersionCheck::~NewVersionCheck()
{
    shared->cancel();
}

NewVersionCheck::Outcome NewVersionCheck::evaluate (const juce::String& reply, const juce::String& productKey, const juce::String& currentVersion)
{
    // The version file needs no document type; one could ask the parser to expand entities.
    if (reply.containsIgnoreCase ("<!DOCTYPE") || reply.containsIgnoreCase ("<!ENTITY"))
        return {};

    const auto document = juce::parseXML (reply);

    if (document == nullptr)
        return {};

    for (auto* entry : document->getChildIterator())
    {
        if (! entry->getTagName().equalsIgnoreCase (productKey))
            continue;

        const auto siteVersion = entry->getAllSubText();

        if (equalsIgnoringAsciiCase (siteVersion, currentVersion))
            return {};

        return { true, "version " + siteVersion.substring (0, maxVersionTextLength) + " available" };
    }

    return {};
}

NewVersionCheck::Request NewVersionCheck::defaultRequest()
{
    Request request;
    request.versionFile = juce::URL (juce::String (OrvaneK77RIdentity::versionCheckSite) + "versions.xml");
    request.productKey = OrvaneK77RIdentity::productSlug;
    request.currentVersion = OrvaneK77RIdentity::versionText;
    return request;
}

std::optional<NewVersionCheck::Request> NewVersionCheck::requestForThisProcess()
{
    return applySiteOverride (defaultRequest(), std::getenv (siteOverrideVariable));
}

std::optional<NewVersionCheck::Request> NewVersionCheck::applySiteOverride (Request request, const char* value)
{
    if (value == nullptr)
        return request;

    const auto site = loopbackSite (value);

    if (site.isEmpty())
        return std::nullopt;

    request.versionFile = juce::URL ("http://" + site + "/versions.xml");
    request.maxRedirects = 0;
    return request;
}

int NewVersionCheck::numUnfinishedChecks()
{
    return workers().getNumJobs();
}
