#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>

/**
    Asks the maker's web site once whether a newer version of the product is out.

    The site serves a small XML file whose document element holds one child per product: the
    child's tag is the product's key and its text the product's current version. The check reads
    it with a plain GET on a worker thread of its own, never on the message thread, so a host's
    interface does not freeze while the network is slow or absent: the connection time-out is
    explicit and short, a stalled transfer is dropped after the same time, and a reply larger than
    a few kB counts as no reply. The outcome is handed back on the message thread, and only while
    the check object still exists; destroying it cancels the request and returns at once. A failure
    of any kind, an exception thrown while reading or evaluating the reply included, hands over an
    outcome without a new version as soon as it happens, so the link stays hidden and nobody waits
    for a time-out.

    Test programs keep the check on their own machine through the environment variable named by
    siteOverrideVariable (see requestForThisProcess): it switches the check off, or points it at
    a server on the loopback interface, asked directly. The variable is unset in a user's host.
*/
class NewVersionCheck
{
public:
    /** What to ask and how long to wait. */
    struct Request
    {
        juce::URL versionFile; ///< the version file on the site
        juce::String productKey; ///< tag of this product's entry, compared without regard to case
        juce::String currentVersion; ///< this build's version text
        int connectionTimeoutMs = 3000; ///< connecting, and the longest stall of a transfer
        int maxReplyBytes = 4096; ///< a longer reply is ignored
        int maxRedirects = 5; ///< redirects followed
    };

    /** What the site said. */
    struct Outcome
    {
        bool newVersionAvailable = false; ///< the site lists a version other than this one
        juce::String linkText; ///< "version <site's version> available", when it does
    };

    /** The site's version is shown in the link up to this many characters. */
    static constexpr int maxVersionTextLength = 24;

    /** Reads the reply's text for a request on the worker; empty when there is none. It may
        throw. */
    using Reader = std::function<juce::String (const Request&)>;

    /** Starts the request on a worker; onFinished runs later on the message thread with the
        outcome (a failure of any kind gives an outcome without a new version), unless this
        object has been destroyed by then. */
    NewVersionCheck (Request request, std::function<void (const Outcome&)> onFinished);

    /** The same with another reader of the reply in place of the HTTP request (for tests). */
    NewVersionCheck (Request request, Reader reader, std::function<void (const Outcome&)> onFinished);

    /** Cancels the request and returns without waiting for the network. */
    ~NewVersionCheck();

    /** The outcome for a reply's text: the first child of the document element whose tag equals
        the product key (without regard to case) is compared with the current version, byte for
        byte without regard to ASCII case. Anything else (no XML, no entry, a document type
        declaration) gives no new version. */
    static Outcome evaluate (const juce::String& reply, const juce::String& productKey, const juce::String& currentVersion);

    /** The version file, product key and version of this build. */
    static Request defaultRequest();

    /** The environment variable that keeps a test program's checks on its own machine. */
    static constexpr const char* siteOverrideVariable = "ORVANE_K77R_VERSION_SITE";

    /** The request a panel of this process makes: defaultRequest() when the override variable is
        unset; otherwise what its value makes of it (applySiteOverride), but nothing while any
        proxy variable (http_proxy, https_proxy, all_proxy, in either case) is set, because the
        framework's HTTP client would hand the request for the loopback address to that proxy
        and offers no way to bypass it. Nothing means the check is off. */
    static std::optional<Request> requestForThisProcess();

    /** What a value of the override variable makes of a request. No value (the variable is
        unset): the request unchanged. Exactly "http://127.0.0.1/" or "http://[::1]/", with an
        optional port of 1 to 65535 written without leading zeros before the "/" (such as
        "http://127.0.0.1:8080/"): the same request for the version file at the root of that
        address, following no redirect. The address is numeric, so no name is looked up; a
        connection goes to that address unless a proxy is set (see requestForThisProcess). Any
        other value, other spellings of a loopback address included: nothing, the check is off. */
    static std::optional<Request> applySiteOverride (Request request, const char* value);

    /** Checks whose workers have not finished, cancelled ones included. */
    static int numUnfinishedChecks();

    struct Shared;

private:
    std::shared_ptr<Shared> shared;

    JUCE_DECLARE_NON_COPYABLE (NewVersionCheck)
};
