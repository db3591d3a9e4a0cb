#include "net/BaseHttpServer.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>

#include "base/Log.h"

#include <algorithm>
#include <cstdlib>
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

long long contentLength(const std::string& value)
{
    return std::strtoll(value.c_str(), nullptr, 10);
}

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
    : acceptor(ioService), timeoutRequest(timeoutRequest), timeoutContent(timeoutContent), mNumThreads(numThreads)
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
                                      [&](const ResourceEntry& e) { return e.method == method; });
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
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!stopped)
            accept();
    }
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
        connection->socket, request->readBuffer, "\r\n\r\n",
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
    const auto lengthHeader = request->header.find("Content-Length");
    // Without a length the request has no body: what follows its head begins the next request.
    const long long length = lengthHeader == request->header.end()
                                 ? 0
                                 : std::max(0LL, baseHttpServerDetail::contentLength(lengthHeader->second));
    if (static_cast<unsigned long long>(length) > mMaxContentLength)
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
        request.header[line.substr(0, colon)] = baseHttpServerDetail::withoutLastCharacter(line.substr(valueStart));
    }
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
