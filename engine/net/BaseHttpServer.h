#pragma once
// A small embedded HTTP/1.1 server over a plain or a TLS socket. It parses requests itself
// and hands each to the handler chosen by method and whole-path pattern; the handler writes
// the complete reply (status line, headers, empty line, body) into the response stream.
// Every connection's steps run through its own strand, so any number of server threads is
// safe. Input is bounded: a head over maxHeadLength (counted while it arrives) or a body over
// the content limit closes the connection without a reply; a Content-Length that is not one
// plain decimal number gets 400 and a body with a Transfer-Encoding 501, and the connection
// closes. When the process runs out of descriptors, accepting waits a little longer each time
// instead of retrying at once. Requests sent one after the other without waiting
// (pipelined) are answered in order; bytes that follow a request on a connection that ends
// after it are left unanswered, with a log line.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/noncopyable.hpp>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using PlainSocket = boost::asio::ip::tcp::socket;
using TlsSocket = boost::asio::ssl::stream<boost::asio::ip::tcp::socket>;

// A connection: its socket and the strand that serialises everything done with it.
template <class Socket>
struct HttpConnection
{
    template <class... SocketArguments>
    explicit HttpConnection(boost::asio::io_context& io, SocketArguments&&... arguments)
        : socket(io, std::forward<SocketArguments>(arguments)...), strand(boost::asio::make_strand(io))
    {
    }

    Socket socket;
    boost::asio::strand<boost::asio::io_context::executor_type> strand;
};

template <class Socket>
class BaseHttpServer : boost::noncopyable
{
public:
    using Connection = HttpConnection<Socket>;
    using Duration = std::chrono::microseconds;

    static constexpr std::size_t maxHeadLength = 16 * 1024;
    static constexpr std::size_t defaultMaxContentLength = 16 * 1024 * 1024;

    class Request
    {
    public:
        explicit Request(std::size_t maxBufferSize) : content(&readBuffer), readBuffer(maxBufferSize) {}

        std::string method;
        std::string path; // as sent, query included
        std::string httpVersion;
        std::istream content; // the body, once the head has been parsed
        std::map<std::string, std::string> header;
        std::smatch pathMatch; // refers into pathOnly
        std::string pathOnly;

    private:
        friend class BaseHttpServer;
        boost::asio::streambuf readBuffer;
        // What was read past this request: the start of the next one on the connection.
        std::string following;
        // Two Content-Length lines that disagree.
        bool conflictingLengths = false;
    };

    class ResponseBuffer
    {
    protected:
        boost::asio::streambuf buffer;
    };

    class Response : private ResponseBuffer, public std::ostream
    {
    public:
        explicit Response(std::shared_ptr<Connection> connection)
            : std::ostream(&this->buffer), mConnection(std::move(connection))
        {
        }

        // Sends everything written so far at once (blocking); the server sends the rest after
        // the handler returns.
        void flush();

    private:
        friend class BaseHttpServer;
        std::shared_ptr<Connection> mConnection;
    };

    using Handler = std::function<void(Response&, std::shared_ptr<Request>)>;

    virtual ~BaseHttpServer();

    // Serves in the calling thread and numThreads - 1 extra threads until stop() or until no
    // work is left (acceptor cancelled and every connection ended). Throws what running the
    // event loop throws.
    void start();
    // Makes start() return as soon as it can; from any thread, also from a handler.
    void stop();
    virtual void accept() = 0;
    // Takes no further connection and reads no further request; the request being served
    // is still answered, and start() returns once no work is left. From any thread.
    void stopAccepting();

    unsigned short port() const { return mEndpointPort; }
    boost::asio::ip::tcp::endpoint localEndpoint() const { return acceptor.local_endpoint(); }
    // Bodies announced longer than this close the connection unanswered.
    void setMaxContentLength(std::size_t bytes) { mMaxContentLength = bytes; }
    // Accepts that failed for want of descriptors or memory, each followed by a wait.
    std::size_t acceptShortages()
    {
        std::lock_guard<std::mutex> guard(lock);
        return mAcceptShortages;
    }

    // Filled before start(): whole-path pattern (ECMAScript) -> method -> handler.
    std::map<std::string, std::map<std::string, Handler>> resource;
    std::map<std::string, Handler> defaultResource;

protected:
    // Binds without address reuse and listens; throws boost::system::system_error.
    BaseHttpServer(const boost::asio::ip::address_v4& address, unsigned short port, std::size_t numThreads,
                   Duration timeoutRequest, Duration timeoutContent);

    void handleAccepted(const std::shared_ptr<Connection>& connection, const boost::system::error_code& error);
    // After an accept completed with error: the next accept, at once or after a wait.
    void acceptAgain(const boost::system::error_code& error);
    // pending: bytes of the request already read with the one before.
    void readRequestAndContent(const std::shared_ptr<Connection>& connection, std::string pending = std::string());
    bool isStopped();

    boost::asio::io_context ioService;
    boost::asio::ip::tcp::acceptor acceptor;
    std::mutex lock; // guards stopped, the acceptor's accept and cancel, and the accept waits
    bool stopped = false;
    boost::asio::steady_timer acceptTimer;
    Duration acceptDelay {0};
    std::size_t mAcceptShortages = 0;
    Duration timeoutRequest;
    Duration timeoutContent;

private:
    // Where the head ends for a read of it: just after its empty line, or wherever the data
    // has passed maxHeadLength without one (the read then holds more than a head may).
    struct HeadEnd
    {
        using result_type = bool; // marks a match condition for the read
        const boost::asio::streambuf* buffer;

        template <class Iterator>
        std::pair<Iterator, bool> operator()(Iterator begin, Iterator end) const
        {
            static const char blankLine[] = "\r\n\r\n";
            const Iterator found = std::search(begin, end, blankLine, blankLine + 4);
            if (found != end)
                return {found + 4, true};
            if (buffer->size() > maxHeadLength)
                return {end, true};
            // The empty line's first bytes may be the last ones read.
            return {end - std::min<std::ptrdiff_t>(end - begin, 3), false};
        }
    };

    struct ResourceEntry
    {
        std::string method;
        std::vector<std::pair<std::regex, Handler>> handlers;
    };

    void runIoService();
    std::shared_ptr<boost::asio::steady_timer> setTimeoutOnSocket(const std::shared_ptr<Connection>& connection,
                                                                   Duration duration);
    void readContent(const std::shared_ptr<Connection>& connection, const std::shared_ptr<Request>& request,
                     std::size_t headLength);
    // Leaves the body's first bytes in the read buffer and moves any beyond it to following.
    static void keepBodyStart(Request& request, std::size_t extra, std::size_t bodyLength);
    void writeResponse(const std::shared_ptr<Connection>& connection, const std::shared_ptr<Request>& request);
    // Sends the fixed reply and closes the connection.
    void refuse(const std::shared_ptr<Connection>& connection, const char* reply);
    void respond(const std::shared_ptr<Connection>& connection, const std::shared_ptr<Request>& request,
                 const Handler& handler);
    static void parseRequest(Request& request);

    std::size_t mNumThreads;
    unsigned short mEndpointPort = 0;
    std::size_t mMaxContentLength = defaultMaxContentLength;
    std::vector<ResourceEntry> resourceTable;
    std::vector<std::thread> threads;
};

// The leading decimal number of an HTTP version text ("1.1" -> 1.1), 0 when there is none;
// independent of the process locale.
double httpVersionNumber(const std::string& version);

extern template class BaseHttpServer<PlainSocket>;
extern template class BaseHttpServer<TlsSocket>;
