// The embedded HTTP server's reading of requests (the login callback's server) over arbitrary
// bytes: each input is sent whole on a new loopback connection to a server whose handlers read
// the path's match, a header and the body, and the connection is read until the server ends it.
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <iterator>
#include <thread>

#include "FuzzSupport.h"
#include "net/HttpServerT.h"

namespace httpRequestFuzz
{
HttpServer* server = nullptr;

void reply(HttpServer::Response& response, std::shared_ptr<HttpServer::Request> request)
{
    const std::string body((std::istreambuf_iterator<char>(request->content)), std::istreambuf_iterator<char>());
    const auto header = request->header.find("X");
    const std::string text = request->method + " " + request->path + " " + request->httpVersion + " " +
                             (request->pathMatch.size() > 1 ? request->pathMatch[1].str() : "") + " " +
                             (header != request->header.end() ? header->second : "") + " " + body;
    response << "HTTP/1.1 200 OK\r\nContent-Length: " << std::to_string(text.size()) << "\r\n\r\n" << text;
}

void startServer()
{
    server = new HttpServer(boost::asio::ip::address_v4::loopback(), 0, 2, std::chrono::seconds(5),
                            std::chrono::seconds(5));
    server->setMaxContentLength(1 << 20);
    server->resource["^/login$"]["GET"] = reply;
    server->resource["^/item/([0-9]+)$"]["POST"] = reply;
    server->defaultResource["GET"] = reply;
    server->defaultResource["POST"] = reply;
    std::thread([] { server->start(); }).detach();
}

// Sends the bytes, ends the sending side and reads what comes back until the server closes.
void exchange(const uint8_t* bytes, size_t size)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(server->port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The fuzzer's timer signal interrupts calls that wait (they are made again), and a thousand
    // connections a second may find no client port free for a moment.
    int socket = -1;
    for (int attempt = 0; socket < 0 && attempt < 500; ++attempt)
    {
        socket = ::socket(AF_INET, SOCK_STREAM, 0);
        fuzzSupport::require(socket >= 0, "a socket can be made");
        if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            break;
        if (errno != EADDRNOTAVAIL && errno != EAGAIN && errno != EINTR)
        {
            std::fprintf(stderr, "fuzz: connect: %s\n", std::strerror(errno));
            fuzzSupport::broken("the server takes the connection");
        }
        ::close(socket);
        socket = -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    fuzzSupport::require(socket >= 0, "a client port frees within 10 s");
    // The client's side closes without waiting out the close.
    const linger reset {1, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    for (size_t sent = 0; sent < size;)
    {
        const ssize_t n = ::send(socket, bytes + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        sent += size_t(n);
    }
    ::shutdown(socket, SHUT_WR);
    char buffer[4096];
    pollfd wait {socket, POLLIN, 0};
    // The server answers at once or ends the connection; a reply that never ends is a hang.
    for (;;)
    {
        const int ready = ::poll(&wait, 1, 8000);
        if (ready < 0 && errno == EINTR)
            continue;
        const ssize_t got = ready == 1 ? ::recv(socket, buffer, sizeof buffer, 0) : 0;
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
    }
    ::close(socket);
}
} // namespace httpRequestFuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    httpRequestFuzz::startServer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    httpRequestFuzz::exchange(bytes, size);
    return 0;
}
