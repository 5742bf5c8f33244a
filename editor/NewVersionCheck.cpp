#include "NewVersionCheck.h"

#include "OrvaneK77RIdentity.h"

#include <juce_events/juce_events.h>

#include <atomic>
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
    stream.withConnectionTimeout (request.connectionTimeoutMs).withNumRedirectsToFollow (5);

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
} // namespace

NewVersionCheck::NewVersionCheck (Request request, std::function<void (const Outcome&)> onFinished)
    : shared (std::make_shared<Shared>())
{
    shared->request = std::move (request);
    shared->onFinished = std::move (onFinished);

    workers().addJob ([state = shared]
                      {
        const auto outcome = evaluate (fetch (*state), state->request.productKey, state->request.currentVersion);

        juce::MessageManager::callAsync ([state, outcome]
        {
            if (! state->cancelled.load() && state->onFinished != nullptr)
                state->onFinished (outcome);
        }); });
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
