#include "net/HttpRequest.h"

#include "net/NetTestSupport.h"

#include <gtest/gtest.h>

namespace httpClientTest {

class HttpClientTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pki.ok);
        NetSettings settings = NetSettings::defaults();
        settings.caBundle = pki.certificate("ca");
        setNetSettings(settings);
    }

    // A request to the given route of the echo server.
    std::unique_ptr<HttpRequest> request(const std::string& route, RequestMethod method,
                                         std::shared_ptr<juce::InputStream> body = nullptr, bool plain = true)
    {
        return std::make_unique<HttpRequest>(juce::URL(server.url() + route), method, std::move(body),
                                             std::map<std::string, std::string>(), 30, plain);
    }

    // What the server saw, as its echo reply tells.
    static juce::var echoed(const HttpRequest& sent) { return juce::JSON::parse(juce::String(sent.replyBody())); }

    netTest::SettingsGuard restore;
    netTest::ScratchFolder scratch;
    netTest::TestPki pki {scratch};
    netTest::FakeServer server {scratch, "echo", pki.certificate("server"), pki.key("server")};
};

int cancelAtOnce(void*, double, double, double, double)
{
    return 1;
}

} // namespace httpClientTest

using httpClientTest::HttpClientTest;

TEST_F(HttpClientTest, GetSendsEncodedParametersInNameOrderToTheUrlsPort)
{
    ASSERT_NE(server.port(), 0);
    auto get = request("/echo", GET);
    get->addParameter("b", "2");
    get->addParameter("a b", "x/y");
    get->addParameter("e", "\xC3\xA9");
    get->addParameter("e", "\xC3\xA9!"); // the last value wins
    ASSERT_TRUE(get->send(*get)) << get->errorMessage();
    EXPECT_EQ(get->status(), OK);
    EXPECT_EQ(get->httpCode, 200);
    const juce::var seen = echoed(*get);
    EXPECT_EQ(seen["method"].toString(), "GET");
    EXPECT_EQ(seen["path"].toString(), "/echo?a%20b=x%2fy&b=2&e=%c3%a9%21");
    EXPECT_EQ(seen["headers"]["User-Agent"].toString(), "Zizuza Render 2.25");

    auto bare = request("/echo", GET);
    bare->addHeader("User-Agent", "other");
    bare->addHeader("X-Extra", "1");
    ASSERT_TRUE(bare->send(*bare));
    EXPECT_EQ(echoed(*bare)["path"].toString(), "/echo");
    EXPECT_EQ(echoed(*bare)["headers"]["User-Agent"].toString(), "other");
    EXPECT_EQ(echoed(*bare)["headers"]["X-Extra"].toString(), "1");
}

TEST_F(HttpClientTest, UrlParametersBecomeRequestParametersAndThePortIsKept)
{
    const juce::URL url("https://127.0.0.1:4711/some/path?z=1&a=b%20c&z=2");
    HttpRequest built(url, GET, nullptr, {{"H", "v"}}, 5, true);
    EXPECT_EQ(built.serverUrl(), "https://127.0.0.1:4711");
    EXPECT_EQ(built.path(), "/some/path");
    EXPECT_EQ(built.pathWithQuery(), "/some/path?a=b%20c&z=2");
    EXPECT_EQ(built.headers().at("H"), "v");
    EXPECT_EQ(serverUrlOf(juce::URL("https://host.example/x")), "https://host.example");
}

TEST_F(HttpClientTest, MultipartPostParsesWithPythonsEmailParser)
{
    auto post = request("/echo", POST);
    post->addParameter("name", "value with spaces");
    post->addParameter("utf8", "\xC3\xA9t\xC3\xA9");
    const char bytes[] = {'f', 'i', 'l', 'e', '\n', 'x'};
    post->addFile("upload", bytes, sizeof bytes);
    ASSERT_TRUE(post->send(*post)) << post->errorMessage();
    const juce::var form = echoed(*post)["form"];
    EXPECT_EQ(form["name"].toString(), "value with spaces");
    EXPECT_EQ(form["utf8"].toString(), juce::String::fromUTF8("\xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(form["upload"].toString().length(), 6);

    auto empty = request("/echo", POST);
    ASSERT_TRUE(empty->send(*empty));
    EXPECT_TRUE(echoed(*empty)["headers"]["Content-Type"].toString().startsWith("multipart/form-data"));
    EXPECT_EQ(echoed(*empty)["form"].getDynamicObject()->getProperties().size(), 0);
}

TEST_F(HttpClientTest, BodyStreamsArePostedAndPutWithTheirLength)
{
    const std::string text = "stream body\r\nwith two lines";
    auto post = request("/echo", POST, std::make_shared<juce::MemoryInputStream>(text.data(), text.size(), true));
    post->addParameter("ignored", "1");
    ASSERT_TRUE(post->send(*post));
    EXPECT_EQ(echoed(*post)["body"].toString().toStdString(), text);
    EXPECT_EQ(echoed(*post)["headers"]["Content-Length"].toString(), juce::String(int(text.size())));
    EXPECT_TRUE(echoed(*post)["form"].isVoid());

    auto put = request("/echo", PUT, std::make_shared<juce::MemoryInputStream>(text.data(), text.size(), true));
    put->addParameter("ignored", "1");
    ASSERT_TRUE(put->send(*put));
    EXPECT_EQ(echoed(*put)["method"].toString(), "PUT");
    EXPECT_EQ(echoed(*put)["path"].toString(), "/echo");
    EXPECT_EQ(echoed(*put)["body"].toString().toStdString(), text);

    auto emptyPut = request("/echo", PUT);
    ASSERT_TRUE(emptyPut->send(*emptyPut));
    EXPECT_EQ(echoed(*emptyPut)["headers"]["Content-Length"].toString(), "0");
    EXPECT_EQ(echoed(*emptyPut)["body"].toString(), "");
}

TEST_F(HttpClientTest, PlainReplyCodes)
{
    auto noContent = request("/status/204", GET);
    EXPECT_TRUE(noContent->send(*noContent));
    EXPECT_EQ(noContent->status(), OK);
    EXPECT_EQ(noContent->replyBody(), "");
    EXPECT_EQ(noContent->httpCode, 204);

    auto redirect = request("/status/300", GET);
    EXPECT_FALSE(redirect->send(*redirect));
    EXPECT_EQ(redirect->status(), FAILED);
    EXPECT_EQ(redirect->errorMessage(), "reply 300");
    EXPECT_EQ(redirect->httpCode, 300);

    // libcurl takes every 1xx reply for an interim one, so 199 is judged here directly.
    CurlRequest informational("/", 0, GET, true);
    informational.appendReceived("reply 199", 9);
    informational.handleReply(199);
    EXPECT_EQ(informational.status(), FAILED);
    EXPECT_EQ(informational.errorMessage(), "reply 199");
}

TEST_F(HttpClientTest, XmlReplies)
{
    struct Case
    {
        const char* route;
        RequestStatus status;
        const char* body;
        const char* error;
    };
    const Case cases[] = {
        {"/xml/status3", SERVER_STATUS_3, "three body", ""},
        {"/xml/novalue", OK, "no value", ""},
        {"/xml/nostatus", FAILED, "nothing", ""},
        {"/xml/error1", SERVER_STATUS_1, "", "told off"},
        {"/xml/otherroot", BAD_REPLY, "", badReplyMessage},
        {"/xml/broken", BAD_REPLY, "", badReplyMessage},
    };
    for (const Case& c : cases)
    {
        auto xml = request(c.route, GET, nullptr, false);
        EXPECT_EQ(xml->send(*xml), c.status == OK) << c.route;
        EXPECT_EQ(xml->status(), c.status) << c.route;
        EXPECT_EQ(xml->replyBody(), c.body) << c.route;
        EXPECT_EQ(xml->errorMessage(), c.error) << c.route;
    }
    EXPECT_EQ(int(SERVER_STATUS_3), 2);
}

TEST_F(HttpClientTest, ReplyOver16MiBEndsAsConnectFailed)
{
    auto big = request("/big", GET);
    EXPECT_FALSE(big->send(*big));
    EXPECT_EQ(big->status(), CONNECT_FAILED);
    EXPECT_EQ(big->errorMessage(), "reply too large");
    EXPECT_EQ(big->httpCode, -1);
}

TEST_F(HttpClientTest, ProgressFunctionCancels)
{
    auto get = request("/echo", GET);
    EXPECT_FALSE(get->send(*get, httpClientTest::cancelAtOnce, nullptr));
    EXPECT_EQ(get->status(), CANCELLED);
}

TEST_F(HttpClientTest, UntrustedCaAndWrongHostNameFailToConnect)
{
    netTest::FakeServer untrusted(scratch, "untrusted", pki.certificate("untrusted"), pki.key("untrusted"));
    netTest::FakeServer wrongHost(scratch, "wronghost", pki.certificate("wronghost"), pki.key("wronghost"));
    for (const netTest::FakeServer* target : {&untrusted, &wrongHost})
    {
        ASSERT_NE(target->port(), 0);
        HttpRequest get(juce::URL(target->url() + "/echo"), GET, nullptr, {}, 30, true);
        EXPECT_FALSE(get.send(get));
        EXPECT_EQ(get.status(), CONNECT_FAILED);
        EXPECT_EQ(get.errorMessage(), "could not connect to server");
        EXPECT_EQ(target->requests().size(), 0u);
    }
}

TEST_F(HttpClientTest, ServerDemandingAClientCertificateAcceptsTheConfiguredBundle)
{
    netTest::FakeServer demanding(scratch, "demanding", pki.certificate("server"), pki.key("server"),
                                  pki.certificate("ca"));
    ASSERT_NE(demanding.port(), 0);
    HttpRequest without(juce::URL(demanding.url() + "/echo"), GET, nullptr, {}, 30, true);
    EXPECT_FALSE(without.send(without));
    EXPECT_EQ(without.status(), CONNECT_FAILED);

    NetSettings settings = netSettings();
    settings.clientCertificateBundle = pki.path("client.p12");
    setNetSettings(settings);
    HttpRequest with(juce::URL(demanding.url() + "/echo"), GET, nullptr, {}, 30, true);
    EXPECT_TRUE(with.send(with)) << with.errorMessage();
    EXPECT_EQ(with.status(), OK);
}

TEST_F(HttpClientTest, UnreadableBundleLeavesTheClientUninitialised)
{
    const std::string garbage = pki.path("garbage.p12");
    juce::File(garbage).replaceWithText("not a bundle");
    struct Case
    {
        std::string bundle;
        const char* line;
    };
    for (const Case& c : {Case {pki.path("missing.p12"), "could not initialize OpenSSL (1)"},
                          Case {garbage, "could not initialize OpenSSL (2)"}})
    {
        NetSettings settings = netSettings();
        settings.clientCertificateBundle = c.bundle;
        setNetSettings(settings);
        netTest::LogCapture log;
        auto get = request("/echo", GET);
        EXPECT_FALSE(get->send(*get));
        EXPECT_EQ(get->status(), NOT_INITIALIZED);
        EXPECT_EQ(log.lines(), std::vector<std::string> {c.line});
    }
}

TEST_F(HttpClientTest, DownloadOfAMissingResourceIsNotFound)
{
    auto client = request("/unused", GET);
    juce::MemoryBlock block;
    int32_t status = NO_REPLY;
    EXPECT_FALSE(client->download("/status/404", 10, block, status));
    EXPECT_EQ(status, NOT_FOUND);
    EXPECT_EQ(block.getSize(), 0u);
    EXPECT_TRUE(client->download("/echo", 10, block, status));
    EXPECT_EQ(status, OK);
    EXPECT_GT(block.getSize(), 0u);
}

TEST(CurlRequest, UrlEncodingAndReplyReset)
{
    std::string encoded;
    CurlRequest::appendUrlEncoded(encoded, "aZ09-._~ /\xC3");
    EXPECT_EQ(encoded, "aZ09-._~%20%2f%c3");
    CurlRequest request("/p", 0, GET, true);
    EXPECT_EQ(request.status(), NO_REPLY);
    EXPECT_EQ(request.pathWithQuery(), "/p");
    request.setStatus(FAILED, "kept");
    request.setStatus(OK, nullptr);
    EXPECT_EQ(request.errorMessage(), "kept");
}
