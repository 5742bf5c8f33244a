/*
 * Replaces connect and getaddrinfo in the test process so that tests cannot reach beyond the
 * machine. Each exported wrapper finds the next definition through RTLD_NEXT. Connections to
 * non-loopback addresses fail with ENETUNREACH and host-name lookups fail with EAI_NONAME; both
 * are recorded in one mutex-guarded log along with the test that was running, while loopback
 * connections are only counted. The NetworkLog functions return copies of the log taken under its
 * lock. A global test environment checks before the first test that the process resolves these
 * symbols to the wrappers, and fails the run after the last test if anything was refused.
 */
#include "NetworkLog.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <dlfcn.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace
{
// Every member is read and written under lock.
struct Log
{
    std::mutex lock;
    int loopback = 0;
    std::vector<std::string> refusedConnections, refusedLookups;
    std::vector<std::string> refusals; // each refusal with the test it happened in
};

// A function-local static is built on first use, so the log exists even when a wrapper runs before
// main.
Log& log()
{
    static Log instance;
    return instance;
}

/** The address's text and whether it is a loopback address; false for families other than IP. */
bool describe (const sockaddr* address, std::string& text, bool& loopback)
{
    char buffer[INET6_ADDRSTRLEN] = {};

    if (address->sa_family == AF_INET)
    {
        const auto& in = reinterpret_cast<const sockaddr_in&> (*address);
        inet_ntop (AF_INET, &in.sin_addr, buffer, sizeof (buffer));
        loopback = (ntohl (in.sin_addr.s_addr) >> 24) == 127;
        text = std::string (buffer) + ":" + std::to_string (ntohs (in.sin_port));
        return true;
    }

    if (address->sa_family == AF_INET6)
    {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&> (*address);
        inet_ntop (AF_INET6, &in6.sin6_addr, buffer, sizeof (buffer));
        // ::1, or an IPv4-mapped address whose first embedded byte (byte 12) is 127.
        loopback = IN6_IS_ADDR_LOOPBACK (&in6.sin6_addr)
                   || (IN6_IS_ADDR_V4MAPPED (&in6.sin6_addr) && in6.sin6_addr.s6_addr[12] == 127);
        text = "[" + std::string (buffer) + "]:" + std::to_string (ntohs (in6.sin6_port));
        return true;
    }

    // Other families, such as local sockets, get false and pass to the real connect without being
    // counted.
    return false;
}

/** The test running now, for the record of a refusal. */
std::string currentTest()
{
    // No test is running during environment setup and teardown, so a refusal there is recorded
    // with "no test".
    if (const auto* test = testing::UnitTest::GetInstance()->current_test_info())
        return std::string (test->test_suite_name()) + "." + test->name();

    return "no test";
}

bool isNumericAddress (const char* node)
{
    unsigned char bytes[sizeof (in6_addr)];
    return inet_pton (AF_INET, node, bytes) == 1 || inet_pton (AF_INET6, node, bytes) == 1;
}
} // namespace

extern "C" __attribute__ ((visibility ("default"))) int connect (int socket, const sockaddr* address, socklen_t length)
{
    using Connect = int (*) (int, const sockaddr*, socklen_t);
    // Resolved once, on the first call.
    static const auto next = reinterpret_cast<Connect> (dlsym (RTLD_NEXT, "connect"));

    std::string text;
    bool loopback = false;

    // Null addresses and non-IP families go straight to the real connect.
    if (address != nullptr && describe (address, text, loopback))
    {
        if (! loopback)
        {
            // The text is built before the lock is taken.
            const auto refusal = "connection to " + text + " (during " + currentTest() + ")";
            const std::lock_guard<std::mutex> guard (log().lock);
            log().refusedConnections.push_back (text);
            log().refusals.push_back (refusal);
            // Fails the way a real connect fails: -1, with the reason in errno.
            errno = ENETUNREACH;
            return -1;
        }

        const std::lock_guard<std::mutex> guard (log().lock);
        ++log().loopback;
    }

    return next (socket, address, length);
}

extern "C" __attribute__ ((visibility ("default"))) int getaddrinfo (const char* node, const char* service, const addrinfo* hints, addrinfo** result)
{
    using GetAddrInfo = int (*) (const char*, const char*, const addrinfo*, addrinfo**);
    static const auto next = reinterpret_cast<GetAddrInfo> (dlsym (RTLD_NEXT, "getaddrinfo"));

    // A lookup of a service alone, with no node, passes through.
    if (node != nullptr && ! isNumericAddress (node))
    {
        const auto refusal = "lookup of " + std::string (node) + " (during " + currentTest() + ")";
        const std::lock_guard<std::mutex> guard (log().lock);
        log().refusedLookups.push_back (node);
        log().refusals.push_back (refusal);
        // The result pointer is left untouched on refusal.
        return EAI_NONAME;
    }

    return next (node, service, hints, result);
}

int NetworkLog::loopbackConnections()
{
    const std::lock_guard<std::mutex> guard (log().lock);
    return log().loopback;
}

std::vector<std::string> NetworkLog::refusedConnections()
{
    const std::lock_guard<std::mutex> guard (log().lock);
    return log().refusedConnections;
}

std::vector<std::string> NetworkLog::refusedLookups()
{
    const std::lock_guard<std::mutex> guard (log().lock);
    return log().refusedLookups;
}

namespace
{
/** Checks before the first test that the process calls this log's functions, and fails the
    program after the last test when anything was refused. */
class RefusalCheck : public testing::Environment
{
public:
    void SetUp() override
    {
        // The first definition in global lookup order is the one the process calls; if another
        // library provides it first, the wrappers never run and nothing would be refused.
        EXPECT_EQ (dlsym (RTLD_DEFAULT, "connect"), reinterpret_cast<void*> (&connect))
            << "the process calls another connect than the network log's";
        EXPECT_EQ (dlsym (RTLD_DEFAULT, "getaddrinfo"), reinterpret_cast<void*> (&getaddrinfo))
            << "the process calls another getaddrinfo than the network log's";
    }

    void TearDown() override
    {
        const std::lock_guard<std::mutex> guard (log().lock);
        std::string refusals;

        for (const auto& refusal : log().refusals)
            refusals += "\n  " + refusal;

        // The message lists every refusal, each on its own line with its test.
        EXPECT_TRUE (log().refusals.empty()) << "the program tried to leave the machine:" << refusals;
    }
};

// Registered during static initialisation so that it is in place before the tests run; the test
// framework takes ownership of the environment.
[[maybe_unused]] testing::Environment* const refusalCheck = testing::AddGlobalTestEnvironment (new RefusalCheck());
} // namespace
