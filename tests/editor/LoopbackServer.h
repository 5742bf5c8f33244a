#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** A tiny HTTP server on 127.0.0.1 for the new-version check's tests: it answers every request
    with one fixed reply, or accepts the connection and never answers until it is stopped. It
    remembers the last request's first line. */
class LoopbackServer : private juce::Thread
{
public:
    /** A server replying with status 200 and the given body. */
    static std::unique_ptr<LoopbackServer> replying (const juce::String& body)
    {
        auto server = std::unique_ptr<LoopbackServer> (new LoopbackServer());
        server->reply = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + juce::String (body.getNumBytesAsUTF8())
                        + "\r\nConnection: close\r\n\r\n" + body;
        server->start();
        return server;
    }

    /** A server that accepts connections and never answers. */
    static std::unique_ptr<LoopbackServer> silent()
    {
        auto server = std::unique_ptr<LoopbackServer> (new LoopbackServer());
        server->answers = false;
        server->start();
        return server;
    }

    ~LoopbackServer() override
    {
        signalThreadShouldExit();
        stopThread (5000);
    }

    /** The address of a file on this server. */
    juce::URL address (const juce::String& path) const { return juce::URL ("http://127.0.0.1:" + juce::String (port) + path); }

    /** Connections accepted so far. */
    int connections() const noexcept { return accepted.load(); }

    /** The first line of the last request. */
    juce::String lastRequestLine() const
    {
        const juce::ScopedLock lock (requestLock);
        return requestLine;
    }

private:
    LoopbackServer() : juce::Thread ("loopback server") {}

    void start()
    {
        listener.createListener (0, "127.0.0.1");
        port = listener.getBoundPort();
        startThread();
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            if (listener.waitUntilReady (true, 20) != 1)
                continue;

            std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

            if (connection == nullptr)
                continue;

            ++accepted;
            readRequest (*connection);

            if (answers)
                connection->write (reply.toRawUTF8(), (int) reply.getNumBytesAsUTF8());
            else
                while (! threadShouldExit())
                    wait (20);
        }
    }

    void readRequest (juce::StreamingSocket& connection)
    {
        juce::MemoryOutputStream request;
        char buffer[512];

        while (! request.toString().contains ("\r\n\r\n") && connection.waitUntilReady (true, 1000) == 1)
        {
            const auto n = connection.read (buffer, (int) sizeof (buffer), false);

            if (n <= 0)
                break;

            request.write (buffer, (size_t) n);
        }

        const juce::ScopedLock lock (requestLock);
        requestLine = request.toString().upToFirstOccurrenceOf ("\r\n", false, false);
    }

    juce::StreamingSocket listener;
    int port = 0;
    juce::String reply;
    bool answers = true;
    std::atomic<int> accepted { 0 };
    juce::CriticalSection requestLock;
    juce::String requestLine;
};
