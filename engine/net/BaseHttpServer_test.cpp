/*
 * Exercises the embedded HTTP server end to end: real clients connect over loopback and complete
 * replies are compared byte for byte. The fixture owns a scratch folder, the TLS files made in it
 * and a server whose thread runs while the test body acts as the client. A test calls startServer
 * first and then passes raw a list of steps; the result holds one entry per step, so the index of
 * a reply is the index of its "reply" step. A void entry means that no reply came, and the text
 * "eof" that the server closed the connection. Tests that need a plain server, or one that ends by
 * itself, build it directly.
 */
#include "net/BaseHttpServer.h"
#include "net/HttpServerT.h"

#include "net/NetTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace httpServerTest {

using namespace std::chrono_literals;

// A TLS server on 127.0.0.1 whose handlers echo method, path, a header and the body, served
// by its own thread for the test's length.
class RunningServer
{
public:
    // Port 0 lets the system choose a free port, which server.port() then reports. The base
    // constructor already binds and listens, so a client may connect as soon as this returns, even
    // if the new thread has not reached start() yet. The handlers are registered before that
    // thread begins because the tables must be filled before start().
    RunningServer(const netTest::TestPki& pki, std::chrono::microseconds timeoutRequest, std::size_t maxContent,
                  std::size_t threads)
        : server(pki.certificate("server"), pki.key("server"), "", boost::asio::ip::address_v4::loopback(), 0, threads,
                 timeoutRequest, std::chrono::seconds(20))
    {
        server.setMaxContentLength(maxContent);
        server.resource["^/echo$"]["GET"] = echo;
        server.resource["^/echo$"]["POST"] = echo;
        server.resource["^/item/([0-9]+)$"]["GET"] = [](HttpsServer::Response& response,
                                                        std::shared_ptr<HttpsServer::Request> request) {
            // pathMatch[1] holds the digits alone, while path still carries the query:
            // "/item/12?x=1" gives "item 12 of /item/12?x=1".
            reply(response, "item " + request->pathMatch[1].str() + " of " + request->path);
        };
        // Overlaps the digits pattern on purpose for paths such as "/item/15", so that a test can
        // tell which of two matching entries is chosen.
        server.resource["^/item/1.*$"]["GET"] = [](HttpsServer::Response& response,
                                                   std::shared_ptr<HttpsServer::Request>) { reply(response, "wide"); };
        // Answers a GET whose path no pattern matches. The brackets make an empty version visible
        // as "[]". There is no default for other methods, and the test with PUT depends on that.
        server.defaultResource["GET"] = [](HttpsServer::Response& response,
                                           std::shared_ptr<HttpsServer::Request> request) {
            reply(response, "default " + request->method + " " + request->path + " [" + request->httpVersion + "]");
        };
        // The lambda keeps this, so the object must stay at its address while the thread runs; the
        // fixture holds it through a unique_ptr.
        thread = std::thread([this] { server.start(); });
    }
    ~RunningServer()
    {
        // The stop has to come before the join, since start() otherwise goes on serving and the
        // join would not return. The join in turn must be done before the members go, because
        // destroying a joinable std::thread terminates the process.
        server.stop();
        thread.join();
    }

    static void reply(HttpsServer::Response& response, const std::string& body)
    {
        response << "HTTP/1.1 200 OK\r\nContent-Length: " << std::to_string(body.size()) << "\r\n\r\n" << body;
    }

    // Reads content to its end, so bytes of a following request would show up in the reply if the
    // server left them in the body's buffer. A missing X is shown as "-", which keeps it apart
    // from a header with an empty value. The lookup is case-sensitive.
    static void echo(HttpsServer::Response& response, std::shared_ptr<HttpsServer::Request> request)
    {
        const std::string body((std::istreambuf_iterator<char>(request->content)), std::istreambuf_iterator<char>());
        const auto x = request->header.find("X");
        reply(response, request->method + " " + request->path + " X=[" +
                            (x == request->header.end() ? std::string("-") : x->second) + "] body=[" + body + "]");
    }

    HttpsServer server;
    std::thread thread;
};

// Has to build the same bytes as RunningServer::reply: a body of "wide" gives a Content-Length of
// 4, an empty line and the four letters.
std::string okReply(const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class HttpServerTest : public testing::Test
{
protected:
    // Each call opens a connection of its own, so steps that are to share one connection belong in
    // one call. It dereferences running, hence startServer must have been called. The steps spell
    // line ends as backslash sequences, which is why the tests write them with doubled
    // backslashes.
    juce::var raw(const std::vector<std::string>& steps, bool tls = true)
    {
        return netTest::rawClient(scratch, running->server.port(), tls ? pki.certificate("ca") : "", steps);
    }
    // The default body limit is 65536 bytes, which the test announcing 70000 bytes relies on.
    void startServer(std::chrono::microseconds timeoutRequest = 10s, std::size_t maxContent = 64 * 1024,
                     std::size_t threads = 1)
    {
        running = std::make_unique<RunningServer>(pki, timeoutRequest, maxContent, threads);
    }

    // The order of these members matters: pki is built from scratch, and members are destroyed in
    // reverse, so the server has stopped before the TLS files and their folder go away.
    netTest::ScratchFolder scratch;
    netTest::TestPki pki {scratch};
    std::unique_ptr<RunningServer> running;
};

} // namespace httpServerTest

using httpServerTest::HttpServerTest;
using httpServerTest::okReply;

TEST_F(HttpServerTest, Http11KeepsTheConnectionDespiteConnectionCloseAndHttp10Ends)
{
    ASSERT_TRUE(pki.ok);
    startServer();
    // The second reply over the same connection is the proof that it was kept: the version decides
    // here, and the Connection header the client sent does not.
    const juce::var kept = raw({"send:GET /echo HTTP/1.1\\r\\nConnection: close\\r\\n\\r\\n", "reply",
                                "send:GET /echo?q=1 HTTP/1.1\\r\\n\\r\\n", "reply"});
    ASSERT_EQ(kept.size(), 4);
    EXPECT_EQ(kept[1].toString().toStdString(), okReply("GET /echo X=[-] body=[]"));
    EXPECT_EQ(kept[3].toString().toStdString(), okReply("GET /echo?q=1 X=[-] body=[]"));

    const juce::var ended = raw({"send:GET /echo HTTP/1.0\\r\\n\\r\\n", "reply", "eof"});
    ASSERT_EQ(ended.size(), 3);
    EXPECT_EQ(ended[1].toString().toStdString(), okReply("GET /echo X=[-] body=[]"));
    EXPECT_EQ(ended[2].toString().toStdString(), "eof");
}

TEST_F(HttpServerTest, ExtraThreadsServeConnectionsSideBySideAndStopEndsThem)
{
    ASSERT_TRUE(pki.ok);
    startServer(std::chrono::seconds(10), 64 * 1024, 3);
    // A connection that waits for the rest of its body keeps no thread from the others. It has
    // sent its part before the server stops: a client started late would find no server at all.
    juce::var waiting;
    // The client creates this marker file after its send step, which tells the test thread that
    // the partial request is on its way.
    const std::string sent = scratch.path("slow.sent");
    std::thread slow([&] {
        // Announces 10 bytes and sends 3, so the server keeps waiting for the other 7. The
        // variable waiting is written by this thread and must not be read before slow.join().
        waiting = raw({"send:POST /echo HTTP/1.1\\r\\nContent-Length: 10\\r\\n\\r\\nabc", "touch:" + sent, "eof"});
    });
    // Up to the join the checks are EXPECT and not ASSERT: an ASSERT returns from the test at
    // once, and the destructor of the still joinable slow would end the process. The size test
    // inside the loop guards the index for the same reason.
    EXPECT_TRUE(testPatience::waitUntil([&sent] { return juce::File(sent).existsAsFile(); }));
    for (int i = 0; i < 3; ++i)
    {
        const juce::var result = raw({"send:GET /echo HTTP/1.1\\r\\n\\r\\n", "reply"});
        const std::string reply = result.size() == 2 ? result[1].toString().toStdString() : "(no reply)";
        EXPECT_EQ(reply, okReply("GET /echo X=[-] body=[]"));
    }
    // The slow client's connection is still open here, well within the 20 seconds a body may take,
    // so its "eof" comes from the stop and not from the timeout.
    running.reset(); // stop() and the join of every server thread
    slow.join();
    ASSERT_EQ(waiting.size(), 3);
    EXPECT_EQ(waiting[2].toString(), "eof");
}

TEST_F(HttpServerTest, CurlReusesTheConnectionOverTls)
{
    ASSERT_TRUE(pki.ok);
    startServer();
    const std::string base = "https://127.0.0.1:" + std::to_string(running->server.port());
    const std::string out = scratch.path("curl.out");
    const std::string err = scratch.path("curl.err");
    // The verbose report of curl goes to standard error and the bodies to standard output, so the
    // two are captured in separate files.
    const int code = std::system(("curl -sS -v --cacert " + netTest::quoted(pki.certificate("ca")) +
                                  " -H 'Connection: close' " + netTest::quoted(base + "/echo") + " " +
                                  netTest::quoted(base + "/item/7") + " >" + netTest::quoted(out) + " 2>" +
                                  netTest::quoted(err))
                                     .c_str());
    EXPECT_EQ(code, 0);
    // The replies end without a line break, so the bodies of the two requests stand directly next
    // to each other.
    EXPECT_EQ(juce::File(out).loadFileAsString().toStdString(), "GET /echo X=[-] body=[]item 7 of /item/7");
    // One TLS handshake for both requests: the server kept the connection.
    EXPECT_TRUE(juce::File(err).loadFileAsString().contains("Re-using existing connection"));
}

TEST_F(HttpServerTest, PatternsMatchTheWholePathWithoutQueryAndTheFirstInByteOrderWins)
{
    ASSERT_TRUE(pki.ok);
    startServer();
    struct Case
    {
        const char* path;
        const char* body;
    };
    // "/item/23x" fails the digits pattern because of its last letter and the wide one because it
    // does not begin with 1, so the default answers. "/item/1x" fails just the first of these,
    // which leaves "wide".
    const Case cases[] = {
        {"/item/12?x=1", "item 12 of /item/12?x=1"},
        {"/item/23x", "default GET /item/23x [1.1]"}, // no partial matches
        {"/item/1x", "wide"},
        {"/item/15", "item 15 of /item/15"}, // both match: "^/item/(" sorts before "^/item/1"
    };
    for (const Case& c : cases)
    {
        const juce::var result = raw({std::string("send:GET ") + c.path + " HTTP/1.1\\r\\n\\r\\n", "reply"});
        ASSERT_EQ(result.size(), 2) << c.path;
        EXPECT_EQ(result[1].toString().toStdString(), okReply(c.body)) << c.path;
    }
}

TEST_F(HttpServerTest, BodyByContentLengthAndHeaderValueForms)
{
    ASSERT_TRUE(pki.ok);
    startServer();
    // The body arrives in two writes, 5 bytes and then 6, which together make the announced 11.
    // One space after the colon is dropped from a header value and a second one is kept, hence "
    // two".
    const juce::var split = raw({"send:POST /echo HTTP/1.1\\r\\nX:  two\\r\\nContent-Length: 11\\r\\n\\r\\nhello",
                                 "send: world", "reply"});
    ASSERT_EQ(split.size(), 3);
    EXPECT_EQ(split[2].toString().toStdString(), okReply("POST /echo X=[ two] body=[hello world]"));

    // Lower-case content-length is not read: the request has no body, and what follows its head
    // begins the next request on the connection.
    const juce::var lower = raw({"send:POST /echo HTTP/1.1\\r\\nX:v\\r\\ncontent-length: 4\\r\\n\\r\\nab", "reply"});
    // Two of the four announced bytes were sent, so a server that had read this length would still
    // be waiting and no reply would arrive.
    ASSERT_EQ(lower.size(), 2);
    EXPECT_EQ(lower[1].toString().toStdString(), okReply("POST /echo X=[v] body=[]"));
}

TEST_F(HttpServerTest, PipelinedRequestsAreAnsweredInOrderOrLeftWithALogLine)
{
    ASSERT_TRUE(pki.ok);
    startServer();
    // Three requests in one write: each gets its own answer, the body only what its length says.
    const juce::var pipelined =
        raw({"send:GET /echo?1 HTTP/1.1\\r\\n\\r\\nPOST /echo HTTP/1.1\\r\\nContent-Length: 3\\r\\n\\r\\nabc"
             "GET /item/7 HTTP/1.1\\r\\n\\r\\n",
             "reply", "reply", "reply"});
    ASSERT_EQ(pipelined.size(), 4);
    EXPECT_EQ(pipelined[1].toString().toStdString(), okReply("GET /echo?1 X=[-] body=[]"));
    // The next request follows "abc" without any separator. The length of 3 is what ends the body,
    // and the rest has to be carried over as the start of the third request.
    EXPECT_EQ(pipelined[2].toString().toStdString(), okReply("POST /echo X=[-] body=[abc]"));
    EXPECT_EQ(pipelined[3].toString().toStdString(), okReply("item 7 of /item/7"));

    // HTTP/1.0 ends the connection after the first answer; what followed is said in the log.
    const netTest::LogCapture log;
    // The log capture is created before the request is sent, so that the line written while
    // serving falls within it.
    const juce::var ended =
        raw({"send:GET /echo HTTP/1.0\\r\\n\\r\\nGET /echo?2 HTTP/1.0\\r\\n\\r\\n", "reply", "eof"});
    ASSERT_EQ(ended.size(), 3);
    EXPECT_EQ(ended[1].toString().toStdString(), okReply("GET /echo X=[-] body=[]"));
    EXPECT_EQ(ended[2].toString().toStdString(), "eof");
    EXPECT_NE(log.all().find("stay unanswered"), std::string::npos) << log.all();
}

TEST_F(HttpServerTest, ShortRequestLineIsAnsweredAndNoHandlerClosesUnanswered)
{
    ASSERT_TRUE(pki.ok);
    startServer();
    // The third word lacks the "HTTP/" form, so the version stays empty. The handler still runs;
    // an empty version counts as 0 and the connection ends after the reply.
    const juce::var shortLine = raw({"send:GET /x H\\r\\n\\r\\n", "reply", "eof"});
    ASSERT_EQ(shortLine.size(), 3);
    EXPECT_EQ(shortLine[1].toString().toStdString(), okReply("default GET /x []"));
    EXPECT_EQ(shortLine[2].toString().toStdString(), "eof"); // no version: the connection ends

    // "/echo" has handlers for GET and POST, and the default table holds just GET, so nothing can
    // take a PUT.
    const juce::var unhandled = raw({"send:PUT /echo HTTP/1.1\\r\\nContent-Length: 0\\r\\n\\r\\n", "reply"});
    ASSERT_EQ(unhandled.size(), 2);
    EXPECT_TRUE(unhandled[1].isVoid()) << unhandled[1].toString();
}

TEST_F(HttpServerTest, OversizedHeadAndBodyCloseTheConnectionAndServingGoesOn)
{
    ASSERT_TRUE(pki.ok);
    startServer();
    // The X value alone is 17408 bytes, above the 16384 that a whole head may have.
    const std::string bigHeader = "send:GET /echo HTTP/1.1\\r\\nX: " + std::string(17 * 1024, 'a') + "\\r\\n\\r\\n";
    const juce::var head = raw({bigHeader, "reply"});
    ASSERT_EQ(head.size(), 2);
    EXPECT_TRUE(head[1].isVoid()) << head[1].toString().substring(0, 100);

    // Just 3 bytes of the body are sent: the announced length alone, 70000 against 65536, makes
    // the server close.
    const juce::var body = raw({"send:POST /echo HTTP/1.1\\r\\nContent-Length: 70000\\r\\n\\r\\nabc", "reply"});
    ASSERT_EQ(body.size(), 2);
    EXPECT_TRUE(body[1].isVoid());

    // A new connection shows that the two refusals ended their own connections and not the server.
    const juce::var after = raw({"send:GET /echo HTTP/1.1\\r\\n\\r\\n", "reply"});
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[1].toString().toStdString(), okReply("GET /echo X=[-] body=[]"));
}

TEST_F(HttpServerTest, AHeadIsCutOffWhileItArrives)
{
    ASSERT_TRUE(pki.ok);
    // No timeout ends the connection first: a server that waits for the empty line leaves the
    // client waiting until its own patience ends.
    startServer(std::chrono::seconds(120));
    // The empty line never comes. The read has to finish because more than 16384 bytes have
    // gathered without one, which is the second case in HeadEnd.
    const std::string endless = "send:GET /echo HTTP/1.1\\r\\nX: " + std::string(17 * 1024, 'a');
    const juce::var cut = raw({endless, "eof"});
    ASSERT_EQ(cut.size(), 2);
    EXPECT_EQ(cut[1].toString().toStdString(), "eof");
}

TEST_F(HttpServerTest, ContentLengthsThatAreNotOnePlainNumberGet400AndTheConnectionEnds)
{
    ASSERT_TRUE(pki.ok);
    startServer();
    const std::string badRequest = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    // With two spaces one is left in the value, so it is no longer purely digits. The 20-digit
    // values exceed the largest 64-bit number, 18446744073709551615; the one ending in 617 is 2
    // above it and would wrap round to 1 in unchecked 64-bit arithmetic. The last entry is two
    // header lines that disagree.
    for (const char* lengthLines :
         {"Content-Length: 5, 7", "Content-Length:  5", "Content-Length: +5", "Content-Length: -5",
          "Content-Length: 5 ", "Content-Length: 0x5", "Content-Length: ", "Content-Length: 99999999999999999999",
          "Content-Length: 18446744073709551617", "Content-Length: 5\\r\\nContent-Length: 7"})
    {
        SCOPED_TRACE(lengthLines);
        const juce::var result =
            raw({std::string("send:POST /echo HTTP/1.1\\r\\n") + lengthLines + "\\r\\n\\r\\nhelloGET /echo HTTP/1.1\\r\\n\\r\\n",
                 "reply", "eof"});
        ASSERT_EQ(result.size(), 3);
        EXPECT_EQ(result[1].toString().toStdString(), badRequest);
        // An "eof" right after the 400 also shows that the GET sent behind the body was not
        // answered.
        EXPECT_EQ(result[2].toString().toStdString(), "eof");
    }
    // The same length twice is one length.
    const juce::var repeated =
        raw({"send:POST /echo HTTP/1.1\\r\\nContent-Length: 5\\r\\nContent-Length: 5\\r\\n\\r\\nhello", "reply"});
    ASSERT_EQ(repeated.size(), 2);
    EXPECT_EQ(repeated[1].toString().toStdString(), okReply("POST /echo X=[-] body=[hello]"));
}

TEST_F(HttpServerTest, ChunkedBodiesGet501AndTheConnectionEnds)
{
    ASSERT_TRUE(pki.ok);
    startServer();
    const std::string notImplemented = "HTTP/1.1 501 Not Implemented\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    // Read as the next request, the chunks and a request after them got no answer.
    for (const char* coding : {"Transfer-Encoding: chunked", "transfer-encoding: chunked", "Transfer-Encoding: gzip, chunked"})
    {
        SCOPED_TRACE(coding);
        // The lower-case spelling has to be recognised too, unlike a lower-case content-length,
        // which is ignored. The chunks and the GET behind them are sent in the same step, so a
        // server that read on would produce something other than "eof".
        const juce::var result = raw({std::string("send:POST /echo HTTP/1.1\\r\\n") + coding
                                          + "\\r\\n\\r\\n5\\r\\nhello\\r\\n0\\r\\n\\r\\nGET /echo HTTP/1.1\\r\\n\\r\\n",
                                      "reply", "eof"});
        ASSERT_EQ(result.size(), 3);
        EXPECT_EQ(result[1].toString().toStdString(), notImplemented);
        EXPECT_EQ(result[2].toString().toStdString(), "eof");
    }
}

TEST(HttpServer, AcceptWaitsLongerEachTimeDescriptorsRunOutAndServesOnceTheyAreBack)
{
    HttpServer server(boost::asio::ip::address_v4::loopback(), 0, 1, std::chrono::seconds(20), std::chrono::seconds(20));
    server.resource["^/ping$"]["GET"] = [](HttpServer::Response& response, std::shared_ptr<HttpServer::Request>) {
        response << "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\npong";
    };
    std::thread serving([&server] { server.start(); });
    // The client's socket exists before the process runs out of descriptors.
    const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    std::vector<int> fillers;
    rlimit lowered = saved;
    // Lowering the soft limit to at most 4096 keeps the number of fillers small where the system
    // allows a process very many descriptors. The limit covers the whole process, so it hits the
    // server thread as well.
    lowered.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 4096);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    // Each round duplicates the client socket onto the lowest free descriptor until fcntl fails,
    // which leaves none for accept to return.
    for (int fd; (fd = fcntl(client, F_DUPFD_CLOEXEC, 0)) >= 0;)
        fillers.push_back(fd);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto start = std::chrono::steady_clock::now();
    // This succeeds although the server cannot accept: the kernel completes the handshake for a
    // listening socket and keeps the connection queued. The clock starts before it, so the
    // measured time includes the first failed accept.
    const int connected = connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // Failing at once and retrying at once, three failures took microseconds; with waits of 50
    // and 100 ms the third comes 150 ms after the first at the earliest.
    const bool waited = testPatience::waitUntil([&server] { return server.acceptShortages() >= 3; }, std::chrono::milliseconds(1));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The descriptors and the limit are given back before any ASSERT can leave the test, since
    // later tests share the process. The queued connection can also be accepted only once a
    // descriptor is free.
    for (const int fd : fillers)
        close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_EQ(connected, 0);
    ASSERT_TRUE(waited);
    EXPECT_GE(elapsed, std::chrono::milliseconds(150));
    const std::string request = "GET /ping HTTP/1.1\r\n\r\n";
    // With MSG_NOSIGNAL a connection closed by the server makes send fail instead of raising
    // SIGPIPE, which would end the test program.
    ASSERT_EQ(send(client, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
    std::string reply;
    char buffer[256];
    pollfd readable {client, POLLIN, 0};
    // TCP may deliver the reply in pieces, so they are gathered until "pong", its last four bytes,
    // has arrived. The poll bounds each wait, so a silent server leads to a failed comparison and
    // not to a hang.
    while (reply.find("pong") == std::string::npos && poll(&readable, 1, testPatience::milliseconds) == 1)
    {
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        reply.append(buffer, size_t(n));
    }
    close(client);
    server.stop();
    serving.join();
    EXPECT_EQ(reply, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\npong");
}

TEST_F(HttpServerTest, StalledHandshakeAndSilentClientAreCut)
{
    ASSERT_TRUE(pki.ok);
    // This second is the request timeout; the content timeout stays at 20 seconds. Neither client
    // below sends a request, so the server has to be the one that closes.
    startServer(std::chrono::seconds(1));
    // A TCP client that never starts TLS.
    const juce::var stalled = raw({"eof"}, false);
    ASSERT_EQ(stalled.size(), 1);
    EXPECT_EQ(stalled[0].toString().toStdString(), "eof");
    // A TLS client that sends no request.
    const juce::var silent = raw({"eof"});
    ASSERT_EQ(silent.size(), 1);
    EXPECT_EQ(silent[0].toString().toStdString(), "eof");
}

TEST_F(HttpServerTest, StoppedServerStillAnswersTheRequestBeingServedThenStartReturns)
{
    ASSERT_TRUE(pki.ok);
    // Built without RunningServer, whose destructor calls stop() and would hide whether start()
    // returns by itself.
    HttpsServer server(pki.certificate("server"), pki.key("server"), "", boost::asio::ip::address_v4::loopback(), 0, 1,
                       std::chrono::seconds(10), std::chrono::seconds(10));
    // The handler runs inside the server's own event loop, so stopAccepting() is called while this
    // very request is being served. The captured reference stays valid because the serving thread
    // is joined before server goes out of scope.
    server.resource["^/last$"]["GET"] = [&server](HttpsServer::Response& response, std::shared_ptr<HttpsServer::Request>) {
        // What a subclass does to take no further connections.
        server.stopAccepting();
        response << "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nlast";
    };
    std::thread serving([&server] { server.start(); });
    const juce::var result = netTest::rawClient(scratch, server.port(), pki.certificate("ca"),
                                                {"send:GET /last HTTP/1.1\\r\\n\\r\\n", "reply",
                                                 "send:GET /last HTTP/1.1\\r\\n\\r\\n", "reply"});
    serving.join(); // returns by itself: no work left
    ASSERT_EQ(result.size(), 4);
    EXPECT_EQ(result[1].toString().toStdString(), okReply("last"));
    // The second request went out on the same connection but was not read any more, so it has no
    // reply.
    EXPECT_TRUE(result[3].isVoid());
}

TEST(HttpServer, UnusableTlsFilesAndATakenPortThrow)
{
    netTest::ScratchFolder scratch;
    const auto construct = [](const std::string& certificate, const std::string& key, unsigned short port) {
        HttpsServer server(certificate, key, "", boost::asio::ip::address_v4::loopback(), port, 1,
                           std::chrono::seconds(1), std::chrono::seconds(1));
    };
    try
    {
        construct(scratch.path("missing.crt"), scratch.path("missing.key"), 0);
        FAIL() << "no exception";
    }
    catch (const boost::system::system_error& error)
    {
        // A rfind limited to position 0 tests for a prefix: the message has to begin with the step
        // that failed, here loading the certificate, although the key file is missing as well.
        EXPECT_EQ(std::string(error.what()).rfind("use_certificate_chain_file", 0), 0u) << error.what();
    }
    // Never started, yet it holds its port: binding happens in the constructor. The second server
    // is refused the same port because addresses are not reused.
    HttpServer first(boost::asio::ip::address_v4::loopback(), 0, 1, std::chrono::seconds(1), std::chrono::seconds(1));
    EXPECT_EQ(first.localEndpoint().address().to_string(), "127.0.0.1");
    EXPECT_THROW(HttpServer(boost::asio::ip::address_v4::loopback(), first.port(), 1, std::chrono::seconds(1),
                            std::chrono::seconds(1)),
                 boost::system::system_error);
}
