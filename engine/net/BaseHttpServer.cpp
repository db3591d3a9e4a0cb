#include "net/BaseHttpServer.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>

#include "base/Log.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <type_traits>

namespace baseHttpServerDetail {

template <class LowestLayer>
void closeSocket(LowestLayer& socket)
{
    boost::system::error_code ignored;
    socket.shutdown(boost::asio::socket_base::shutdown_both, ignored);
    socket.close(ignored);
}

// The line without its last character, which a well-formed request ends with "\r".
std::string withoutLastCharacter(const std::string& line)
{
    return line.empty() ? line : line.substr(0, line.size() - 1);
}

// One plain decimal number and nothing else: a sign, a blank, a list ("5, 7") or a number past
// the range would let the server and a proxy in front of it see different bodies.
bool contentLength(const std::string& value, unsigned long long& length)
{
    if (value.empty() || value.size() > 19
        || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return std::from_chars(value.data(), value.data() + value.size(), length).ec == std::errc();
}

bool sameNameIgnoringCase(const std::string& a, const char* b)
{
    return std::equal(a.begin(), a.end(), b, b + std::strlen(b),
                      [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == y; });
}

// A message body coded with Transfer-Encoding, in any spelling of the header's name.
bool hasTransferCoding(const std::map<std::string, std::string>& header)
{
    return std::any_of(header.begin(), header.end(), [](const auto& field) {
        return !field.second.empty() && sameNameIgnoringCase(field.first, "transfer-encoding");
    });
}

constexpr const char* badRequestReply = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr const char* notImplementedReply =
    "HTTP/1.1 501 Not Implemented\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// Waits before the next accept when the process is out of descriptors: accepting again at once
// fails again at once, and the ready listening socket would keep a thread spinning.
bool isResourceShortage(const boost::system::error_code& error)
{
    return error == boost::asio::error::no_descriptors || error == boost::system::errc::too_many_files_open_in_system
           || error == boost::asio::error::no_buffer_space || error == boost::asio::error::no_memory;
}

constexpr std::chrono::milliseconds firstAcceptDelay {50};
constexpr std::chrono::milliseconds longestAcceptDelay {1000};

} // namespace baseHttpServerDetail

double httpVersionNumber(const std::string& version)
{
    std::size_t i = 0;
    double value = 0.0;
    bool digits = false;
    for (; i < version.size() && version[i] >= '0' && version[i] <= '9'; ++i, digits = true)
        value = value * 10.0 + (version[i] - '0');
    if (!digits)
        return 0.0;
    if (i < version.size() && version[i] == '.')
    {
        double scale = 0.1;
        for (++i; i < version.size() && version[i] >= '0' && version[i] <= '9'; ++i, scale /= 10.0)
            value += (version[i] - '0') * scale;
    }
    return value;
}

template <class Socket>
void BaseHttpServer<Socket>::Response::flush()
{
    if (this->buffer.size() == 0)
        return;
    std::ostream::flush();
    boost::asio::write(mConnection->socket, this->buffer);
}

template <class Socket>
BaseHttpServer<Socket>::BaseHttpServer(const boost::asio::ip::address_v4& address, unsigned short port,
                                       std::size_t numThreads, Duration timeoutRequest, Duration timeoutContent)
    : acceptor(ioService), acceptTimer(ioService), timeoutRequest(timeoutRequest), timeoutContent(timeoutContent), mNumThreads(numThreads)
{
    const boost::asio::ip::tcp::endpoint endpoint(address, port);
    acceptor.open(endpoint.protocol());
    acceptor.bind(endpoint);
    acceptor.listen(boost::asio::socket_base::max_listen_connections);
    mEndpointPort = acceptor.local_endpoint().port();
}

template <class Socket>
BaseHttpServer<Socket>::~BaseHttpServer()
{
    stop();
    for (std::thread& thread : threads)
        if (thread.joinable())
            thread.join();
    boost::system::error_code ignored;
    acceptor.close(ignored);
}

template <class Socket>
void BaseHttpServer<Socket>::start()
{
    resourceTable.clear();
    for (const auto& [pattern, methods] : resource)
    {
        for (const auto& [method, handler] : methods)
        {
            auto entry = std::find_if(resourceTable.begin(), resourceTable.end(),
                                      [&wanted = method](const ResourceEntry& e) { return e.method == wanted; });
            if (entry == resourceTable.end())
                entry = resourceTable.insert(resourceTable.end(), ResourceEntry {method, {}});
            entry->handlers.emplace_back(std::regex(pattern, std::regex::ECMAScript), handler);
        }
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!stopped)
            accept();
    }
    for (std::thread& thread : threads)
        if (thread.joinable())
            thread.join();
    threads.clear();
    ioService.restart();
    for (std::size_t i = 1; i < mNumThreads; ++i)
        threads.emplace_back([this] { runIoService(); });
    struct JoinOnExit
    {
        std::vector<std::thread>& threads;
        ~JoinOnExit()
        {
            for (std::thread& thread : threads)
                if (thread.joinable())
                    thread.join();
        }
    } joinOnExit {threads};
    ioService.run();
}

template <class Socket>
void BaseHttpServer<Socket>::stop()
{
    ioService.stop();
}

template <class Socket>
void BaseHttpServer<Socket>::stopAccepting()
{
    std::lock_guard<std::mutex> guard(lock);
    stopped = true;
    boost::system::error_code ignored; // an acceptor already closed has nothing to cancel
    acceptor.cancel(ignored);
    acceptTimer.cancel();
}

template <class Socket>
void BaseHttpServer<Socket>::runIoService()
{
    ioService.run();
}

template <class Socket>
bool BaseHttpServer<Socket>::isStopped()
{
    std::lock_guard<std::mutex> guard(lock);
    return stopped;
}

template <class Socket>
void BaseHttpServer<Socket>::handleAccepted(const std::shared_ptr<Connection>& connection,
                                            const boost::system::error_code& error)
{
    acceptAgain(error);
    if (error)
        return;
    boost::system::error_code noDelayError;
    connection->socket.lowest_layer().set_option(boost::asio::ip::tcp::no_delay(true), noDelayError);
    if (noDelayError)
        return;
    if constexpr (std::is_same_v<Socket, TlsSocket>)
    {
        auto timer = setTimeoutOnSocket(connection, timeoutRequest);
        connection->socket.async_handshake(
            boost::asio::ssl::stream_base::server,
            boost::asio::bind_executor(connection->strand, [this, connection, timer](const boost::system::error_code& ec) {
                if (timer)
                    timer->cancel();
                if (!ec)
                    readRequestAndContent(connection);
            }));
    }
    else
    {
        boost::asio::dispatch(connection->strand, [this, connection] { readRequestAndContent(connection); });
    }
}

template <class Socket>
void BaseHttpServer<Socket>::acceptAgain(const boost::system::error_code& error)
{
    using namespace baseHttpServerDetail;
    std::lock_guard<std::mutex> guard(lock);
    if (stopped)
        return;
    if (!isResourceShortage(error))
    {
        acceptDelay = Duration::zero();
        accept();
        return;
    }
    ++mAcceptShortages;
    const bool first = acceptDelay == Duration::zero();
    acceptDelay = std::clamp<Duration>(acceptDelay * 2, firstAcceptDelay, longestAcceptDelay);
    if (first)
        Log::info("HTTP server: cannot accept a connection (%s); trying again in %lld ms, then less often", error.message().c_str(),
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(acceptDelay).count()));
    acceptTimer.expires_after(acceptDelay);
    acceptTimer.async_wait([this](const boost::system::error_code& waited) {
        std::lock_guard<std::mutex> again(lock);
        if (!waited && !stopped)
            accept();
    });
}

template <class Socket>
std::shared_ptr<boost::asio::steady_timer> BaseHttpServer<Socket>::setTimeoutOnSocket(
    const std::shared_ptr<Connection>& connection, Duration duration)
{
    if (duration.count() <= 0)
        return nullptr;
    auto timer = std::make_shared<boost::asio::steady_timer>(ioService, duration);
    timer->async_wait(boost::asio::bind_executor(connection->strand, [connection](const boost::system::error_code& ec) {
        if (!ec)
            baseHttpServerDetail::closeSocket(connection->socket.lowest_layer());
    }));
    return timer;
}

template <class Socket>
void BaseHttpServer<Socket>::readRequestAndContent(const std::shared_ptr<Connection>& connection, std::string pending)
{
    if (isStopped())
        return;
    auto request = std::make_shared<Request>(maxHeadLength + mMaxContentLength);
    // The read looks at what the buffer holds before it reads from the socket.
    if (!pending.empty())
        request->readBuffer.commit(boost::asio::buffer_copy(request->readBuffer.prepare(pending.size()),
                                                            boost::asio::buffer(pending)));
    auto timer = setTimeoutOnSocket(connection, timeoutRequest);
    boost::asio::async_read_until(
        connection->socket, request->readBuffer, HeadEnd {&request->readBuffer},
        boost::asio::bind_executor(connection->strand, [this, connection, request, timer](
                                                           const boost::system::error_code& ec, std::size_t headLength) {
            if (timer)
                timer->cancel();
            // A head that does not fit ends as an error of the read: the connection closes.
            if (ec || headLength > maxHeadLength)
                return;
            readContent(connection, request, headLength);
        }));
}

template <class Socket>
void BaseHttpServer<Socket>::readContent(const std::shared_ptr<Connection>& connection,
                                         const std::shared_ptr<Request>& request, std::size_t headLength)
{
    const std::size_t extra = request->readBuffer.size() - headLength;
    parseRequest(*request);
    // No handler reads a coded body: its chunks would be taken for the next request.
    if (baseHttpServerDetail::hasTransferCoding(request->header))
    {
        refuse(connection, baseHttpServerDetail::notImplementedReply);
        return;
    }
    const auto lengthHeader = request->header.find("Content-Length");
    // Without a length the request has no body: what follows its head begins the next request.
    unsigned long long length = 0;
    if (request->conflictingLengths
        || (lengthHeader != request->header.end()
            && !baseHttpServerDetail::contentLength(lengthHeader->second, length)))
    {
        refuse(connection, baseHttpServerDetail::badRequestReply);
        return;
    }
    if (length > mMaxContentLength)
        return;
    keepBodyStart(*request, extra, static_cast<std::size_t>(length));
    const long long missing = length - static_cast<long long>(request->readBuffer.size());
    if (missing <= 0)
    {
        writeResponse(connection, request);
        return;
    }
    auto timer = setTimeoutOnSocket(connection, timeoutContent);
    boost::asio::async_read(connection->socket, request->readBuffer,
                            boost::asio::transfer_exactly(static_cast<std::size_t>(missing)),
                            boost::asio::bind_executor(connection->strand, [this, connection, request, timer](
                                                                               const boost::system::error_code& ec, std::size_t) {
                                if (timer)
                                    timer->cancel();
                                if (!ec)
                                    writeResponse(connection, request);
                            }));
}

template <class Socket>
void BaseHttpServer<Socket>::keepBodyStart(Request& request, std::size_t extra, std::size_t bodyLength)
{
    boost::asio::streambuf& buffer = request.readBuffer;
    // The head ends where the read found its empty line, wherever the parser stopped.
    if (buffer.size() > extra)
        buffer.consume(buffer.size() - extra);
    if (extra > bodyLength)
    {
        std::string read(extra, '\0');
        boost::asio::buffer_copy(boost::asio::buffer(read), buffer.data());
        buffer.consume(extra);
        request.following = read.substr(bodyLength);
        buffer.commit(
            boost::asio::buffer_copy(buffer.prepare(bodyLength), boost::asio::buffer(read.data(), bodyLength)));
    }
    request.content.clear();
}

template <class Socket>
void BaseHttpServer<Socket>::parseRequest(Request& request)
{
    std::string line;
    std::getline(request.content, line);
    const std::size_t p1 = line.find(' ');
    const std::size_t p2 = p1 == std::string::npos ? std::string::npos : line.find(' ', p1 + 1);
    if (p2 == std::string::npos)
        return;
    request.method = line.substr(0, p1);
    request.path = line.substr(p1 + 1, p2 - p1 - 1);
    // "HTTP/" and the closing "\r" frame the version; a line too short for them has none.
    const std::size_t versionStart = p2 + 6;
    if (line.size() > versionStart)
        request.httpVersion = line.substr(versionStart, line.size() - versionStart - 1);
    while (std::getline(request.content, line))
    {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            break;
        std::size_t valueStart = colon + 1;
        if (valueStart < line.size() && line[valueStart] == ' ')
            ++valueStart;
        const std::string name = line.substr(0, colon);
        const std::string value = baseHttpServerDetail::withoutLastCharacter(line.substr(valueStart));
        const auto [field, added] = request.header.emplace(name, value);
        if (!added && name == "Content-Length" && field->second != value)
            request.conflictingLengths = true;
        field->second = value;
    }
}

template <class Socket>
void BaseHttpServer<Socket>::refuse(const std::shared_ptr<Connection>& connection, const char* reply)
{
    auto timer = setTimeoutOnSocket(connection, timeoutContent);
    boost::asio::async_write(connection->socket, boost::asio::buffer(reply, std::strlen(reply)),
                             boost::asio::bind_executor(connection->strand, [connection, timer](
                                                                                const boost::system::error_code&, std::size_t) {
                                 if (timer)
                                     timer->cancel();
                                 baseHttpServerDetail::closeSocket(connection->socket.lowest_layer());
                             }));
}

template <class Socket>
void BaseHttpServer<Socket>::writeResponse(const std::shared_ptr<Connection>& connection,
                                           const std::shared_ptr<Request>& request)
{
    const std::size_t query = request->path.find('?');
    request->pathOnly = request->path.substr(0, query);
    for (const ResourceEntry& entry : resourceTable)
    {
        if (entry.method != request->method)
            continue;
        for (const auto& [pattern, handler] : entry.handlers)
        {
            if (std::regex_match(request->pathOnly, request->pathMatch, pattern))
            {
                respond(connection, request, handler);
                return;
            }
        }
    }
    const auto fallback = defaultResource.find(request->method);
    if (fallback != defaultResource.end())
        respond(connection, request, fallback->second);
}

template <class Socket>
void BaseHttpServer<Socket>::respond(const std::shared_ptr<Connection>& connection,
                                     const std::shared_ptr<Request>& request, const Handler& handler)
{
    auto timer = setTimeoutOnSocket(connection, timeoutContent);
    auto response = std::make_shared<Response>(connection);
    try
    {
        handler(*response, request);
        response->std::ostream::flush();
    }
    catch (...)
    {
        // A failing handler ends its connection only; nothing of its reply is sent.
        if (timer)
            timer->cancel();
        return;
    }
    boost::asio::async_write(
        connection->socket, response->buffer,
        boost::asio::bind_executor(connection->strand, [this, connection, request, response, timer](
                                                           const boost::system::error_code& ec, std::size_t) {
            if (timer)
                timer->cancel();
            if (ec)
                return;
            if (httpVersionNumber(request->httpVersion) > 1.05)
                readRequestAndContent(connection, std::move(request->following));
            else if (!request->following.empty())
                Log::info("HTTP server: closing the connection after an HTTP/%s request; %zu bytes of further "
                          "requests on it stay unanswered",
                          request->httpVersion.c_str(), request->following.size());
        }));
}

template class BaseHttpServer<PlainSocket>;
template class BaseHttpServer<TlsSocket>;
