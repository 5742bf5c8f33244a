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

/** The host and port of "http://127.0.0.1[:port]/" or "http://[::1][:port]/" written exactly so
    (a port of 1 to 65535 without leading zeros), or an empty text for anything else. Any other
    spelling of a loopback address could reach the resolver as a name. */
juce::String loopbackSite (const char* text)
{
    const char* const scheme = "http://";

    if (std::strncmp (text, scheme, std::strlen (scheme)) != 0)
        return {};

    const auto* hostStart = text + std::strlen (scheme);
    const auto* p = hostStart;

    bool hostRead = false;

    for (const char* host : { "127.0.0.1", "[::1]" })
    {
        if (std::strncmp (p, host, std::strlen (host)) == 0)
        {
            p += std::strlen (host);
            hostRead = true;
            break;
        }
    }

    if (! hostRead)
        return {};

    if (*p == ':')
    {
        ++p;

        // No leading zero, so a sixth digit always takes the port past 65535.
        if (*p < '1' || *p > '9')
            return {};

        int port = 0;

        for (; *p >= '0' && *p <= '9'; ++p)
        {
            port = port * 10 + (*p - '0');

            if (port > 65535)
                return {};
        }
    }

    const juce::String site (hostStart, (size_t) (p - hostStart));
    return std::strcmp (p, "/") == 0 ? site : juce::String();
}

/** Whether the environment names a proxy for the request: the framework's HTTP client would then
    send a request for the loopback address to that proxy. */
bool proxyVariableSet()
{
    for (const char* name : { "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" })
        if (std::getenv (name) != nullptr)
            return true;

    return false;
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
        // The thread pool would swallow an exception leaving the job, and no outcome would ever
        // come: a failure of any kind, in the request or the parser, gives the outcome without a
        // new version at once.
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
    const auto* value = std::getenv (siteOverrideVariable);

    if (value != nullptr && proxyVariableSet())
        return std::nullopt;

    return applySiteOverride (defaultRequest(), value);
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
