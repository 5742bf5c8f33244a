#include "NetworkLog.h"

#include <arpa/inet.h>
#include <cerrno>
#include <dlfcn.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace
{
struct Log
{
    std::mutex lock;
    int loopback = 0;
    std::vector<std::string> refusedConnections, refusedLookups;
};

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
        loopback = IN6_IS_ADDR_LOOPBACK (&in6.sin6_addr)
                   || (IN6_IS_ADDR_V4MAPPED (&in6.sin6_addr) && in6.sin6_addr.s6_addr[12] == 127);
        text = "[" + std::string (buffer) + "]:" + std::to_string (ntohs (in6.sin6_port));
        return true;
    }

    return false;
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
    static const auto next = reinterpret_cast<Connect> (dlsym (RTLD_NEXT, "connect"));

    std::string text;
    bool loopback = false;

    if (address != nullptr && describe (address, text, loopback))
    {
        const std::lock_guard<std::mutex> guard (log().lock);

        if (! loopback)
        {
            log().refusedConnections.push_back (text);
            errno = ENETUNREACH;
            return -1;
        }

        ++log().loopback;
    }

    return next (socket, address, length);
}

extern "C" __attribute__ ((visibility ("default"))) int getaddrinfo (const char* node, const char* service, const addrinfo* hints, addrinfo** result)
{
    using GetAddrInfo = int (*) (const char*, const char*, const addrinfo*, addrinfo**);
    static const auto next = reinterpret_cast<GetAddrInfo> (dlsym (RTLD_NEXT, "getaddrinfo"));

    if (node != nullptr && ! isNumericAddress (node))
    {
        const std::lock_guard<std::mutex> guard (log().lock);
        log().refusedLookups.push_back (node);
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
