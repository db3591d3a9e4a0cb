/*
 * Runs the login server against a fake account service and a scripted browser, then checks the raw
 * replies, the holder and the requests the service received. In most login tests the fixture's
 * login() does the whole round: it builds the server, hands its address to the browser and serves
 * in the test's own thread until the login is answered. Replies are indexed like the steps, so
 * with "send" and "reply" in turn the answers stand at 1 and 3. The other tests build the server
 * directly to look at its address, its TLS files or its limits.
 */
#include "net/RenderCloudLoginServer.h"

#include "net/LoginCertificate.h"
#include "net/NetTestSupport.h"
#include "net/OAuthCredentials.h"
#include "net/SystemBrowser.h"
#include "net/VexoOAuthClient.h"
#include "base/TestPatience.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <sys/stat.h>

namespace loginServerTest {

const std::string okReply =
    "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\nAccess-Control-Allow-Origin: *\r\n\r\n";
const std::string badRequestReply =
    "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\nAccess-Control-Allow-Origin: *\r\n\r\n";
// The space before the line break is part of the server's answer, and the comparison is exact.
const std::string notFoundReply = "HTTP/1.1 404 Not Found \r\n\r\n";

using netTest::FakeBrowser;

// The doubled backslashes leave the characters \r\n in the step, and the scripted client turns
// them into line breaks when it sends.
std::string get(const std::string& target)
{
    return "send:GET " + target + " HTTP/1.1\\r\\nHost: 127.0.0.1\\r\\n\\r\\n";
}

class LoginServerTest : public netTest::AccountServiceTest
{
protected:
    void SetUp() override
    {
        AccountServiceTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here before the settings are used.
        if (HasFatalFailure())
            return;
        NetSettings settings = netSettings();
        settings.loginTlsFolder = tlsFolder;
        setNetSettings(settings);
    }

    // Both bodies are pasted in as JSON values: an object is sent as an object, and a quoted
    // string lets a test send text that is not JSON itself.
    void accountReplies(const juce::String& token, const juce::String& user, int tokenStatus = 200)
    {
        account.setBehaviour("{\"/oauth/token\": {\"status\": " + juce::String(tokenStatus) + ", \"body\": " + token +
                             "}, \"/api/v1/user.json\": {\"status\": 200, \"body\": " + user + "}}");
    }

    // One login: the server issues its address, the fake browser calls back, the server runs
    // in this thread until it has answered.
    juce::var login(FakeBrowser::Steps steps, std::string* address = nullptr)
    {
        // Port 0 lets the system choose a free port, which loginUrl() then puts into the address.
        // The server has to be built before the browser, because building it creates the login.crt
        // that the browser is given to trust.
        RenderCloudLoginServer server(0, holder, accountClientKey);
        EXPECT_EQ(server.localEndpoint().address().to_string(), "127.0.0.1");
        FakeBrowser browser(scratch, tlsFolder + "/login.crt", std::move(steps));
        // The browser may connect before start() is reached: the constructor has already set up
        // the listening socket.
        browser.open(juce::URL(server.loginUrl()));
        std::atomic<bool> done {false};
        // Waits for the flag set after start() returns, or until its patience runs out. It is
        // joined before the server leaves scope because it calls stop() on it.
        std::thread watchdog([&] {
            testPatience::waitUntil([&] { return done.load(); }, std::chrono::milliseconds(20));
            server.stop(); // a login that never completes must not hang the test
        });
        server.start();
        done = true;
        watchdog.join();
        // The browser may still be reading when the server has finished, so its replies are
        // complete only after this wait.
        browser.waitForPage();
        if (address != nullptr)
            *address = browser.opened;
        return browser.replies;
    }

    // Only a path at first; the folder appears when a server generates its identity there.
    std::string tlsFolder = scratch.path("tls");
    std::shared_ptr<OAuthCredentials> holder;
};

mode_t permissions(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    // The mask drops the file type bits: a directory's 040700 becomes 0700.
    return info.st_mode & 0777;
}

juce::StringArray temporaryTlsFiles()
{
    juce::StringArray names;
    // Two searches are needed: this one leaves out hidden files, and the next takes exactly the
    // names that begin with a dot.
    for (const juce::File& file : juce::File::getSpecialLocation(juce::File::tempDirectory)
                                      .findChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*",
                                                      juce::File::FollowSymlinks::no))
        if (file.hasFileExtension(".key;.crt;.ca"))
            names.add(file.getFileName());
    for (const juce::File& file : juce::File::getSpecialLocation(juce::File::tempDirectory)
                                      .findChildFiles(juce::File::findFiles, false, ".*", juce::File::FollowSymlinks::no))
        if (file.hasFileExtension(".key;.crt;.ca"))
            names.add(file.getFileName());
    return names;
}

} // namespace loginServerTest

using loginServerTest::LoginServerTest;

TEST_F(LoginServerTest, BrowserCallbackStoresTheUsersCredentials)
{
    // The present time, so that the token counts as fresh and its expiration can be computed as
    // this value plus 7200 seconds.
    const juce::String createdAt(int64_t(std::time(nullptr)));
    accountReplies("{\"access_token\": \"acc\", \"expires_in\": 7200, \"created_at\": " + createdAt +
                       ", \"refresh_token\": \"ref\"}",
                   "{\"username\": \"alice\"}");
    std::string address;
    const juce::var replies = login(
        [](const std::string& csrf) {
            // The icon request comes first to show that its 404 does not use up the login that
            // follows.
            return std::vector<std::string> {loginServerTest::get("/favicon.ico"), "reply",
                                             loginServerTest::get("/login?csrf=" + csrf + "&code=c0de"), "reply"};
        },
        &address);

    // The scope reads "nim%20public" here because the address went through juce::URL, which
    // decodes the plus sign to a space and escapes it again. The next test sees the server's own
    // "nim+public".
    const std::regex shape("^" + account.url() + "/local_authentication\\?port=[0-9]+&csrf=[0-9a-f]{64}&client_id=" +
                           clientId + "&scope=nim%20public$");
    EXPECT_TRUE(std::regex_match(address, shape)) << address;
    ASSERT_EQ(replies.size(), 4);
    EXPECT_EQ(replies[1].toString().toStdString(), loginServerTest::notFoundReply);
    EXPECT_EQ(replies[3].toString().toStdString(), loginServerTest::okReply);

    const std::shared_ptr<OAuthCredentials> stored = std::atomic_load(&holder);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->user, "alice");
    EXPECT_EQ(stored->host, account.url());
    EXPECT_EQ(stored->accessToken(), "acc");
    EXPECT_EQ(stored->refreshToken(), "ref");
    EXPECT_EQ(stored->expiration(), createdAt.getLargeIntValue() + 7200);

    // Exactly two requests in a fixed order: the code is exchanged first, because the user request
    // carries the access token from that reply.
    const std::vector<juce::var> seen = account.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0]["form"]["code"].toString(), "c0de");
    EXPECT_EQ(seen[0]["form"]["grant_type"].toString(), "authorization_code");
    EXPECT_EQ(seen[1]["path"].toString(), "/api/v1/user.json?access_token=acc");
}

TEST_F(LoginServerTest, LoginUrlOfTheServerAsTheServiceReceivesIt)
{
    RenderCloudLoginServer server(0, holder, accountClientKey);
    const std::string url = server.loginUrl();
    const std::regex shape("^" + account.url() + "/local_authentication\\?port=" + std::to_string(server.port()) +
                           "&csrf=[0-9a-f]{64}&client_id=" + clientId + "&scope=nim\\+public$");
    EXPECT_TRUE(std::regex_match(url, shape)) << url;
    EXPECT_NE(server.loginUrl(), url); // a new token each time
}

TEST_F(LoginServerTest, ForeignCsrfIsRefusedAndTheServerAnswersOnce)
{
    accountReplies("{\"access_token\": \"acc\"}", "{\"username\": \"alice\"}");
    const juce::var replies = login([](const std::string& csrf) {
        // This token has the right length and digits but was never issued. The second request
        // carries the genuine one and would succeed if it were still read.
        return std::vector<std::string> {loginServerTest::get("/login?csrf=" + std::string(64, '0') + "&code=c"),
                                         "reply", loginServerTest::get("/login?csrf=" + csrf + "&code=c"), "reply"};
    });
    ASSERT_EQ(replies.size(), 4);
    EXPECT_EQ(replies[1].toString().toStdString(), loginServerTest::badRequestReply);
    EXPECT_TRUE(replies[3].isVoid()); // no further request is read
    EXPECT_EQ(std::atomic_load(&holder), nullptr);
    // The refusal comes before the exchange, so the account service hears nothing.
    EXPECT_EQ(account.requests().size(), 0u);
}

TEST_F(LoginServerTest, RefusalsLeaveNoCredentials)
{
    // A reply of 100,000 brackets, sent as it stands.
    const std::string nested = "\"" + std::string(100000, '[') + "\"";
    // The token and user members are bare pointers, two of them into "nested", which therefore has
    // to live as long as the table.
    struct Case
    {
        const char* name;
        const char* query; // after the csrf
        const char* token;
        const char* user;
        int tokenStatus;
        const std::string& reply;
    };
    // Only the error parameter is answered with 200: the service reported the refusal properly, so
    // the callback was in order. The other cases break off at one step of the exchange each and
    // give 400. All six must leave the holder empty.
    const Case cases[] = {
        {"error parameter", "&error=access_denied", "{\"access_token\": \"acc\"}", "{\"username\": \"alice\"}", 200,
         loginServerTest::okReply},
        {"code rejected", "&code=bad", "{\"error\": \"invalid_grant\"}", "{\"username\": \"alice\"}", 401,
         loginServerTest::badRequestReply},
        {"empty access token", "&code=c", "{\"access_token\": \"\"}", "{\"username\": \"alice\"}", 200,
         loginServerTest::badRequestReply},
        {"no user name", "&code=c", "{\"access_token\": \"acc\"}", "{\"name\": \"alice\"}", 200,
         loginServerTest::badRequestReply},
        {"nested token reply", "&code=c", nested.c_str(), "{\"username\": \"alice\"}", 200,
         loginServerTest::badRequestReply},
        {"nested user reply", "&code=c", "{\"access_token\": \"acc\"}", nested.c_str(), 200,
         loginServerTest::badRequestReply},
    };
    for (const Case& c : cases)
    {
        accountReplies(c.token, c.user, c.tokenStatus);
        // Filled with old credentials first, so that a null holder afterwards proves it was
        // emptied and not merely never set.
        holder = OAuthCredentials::create("h", "a", "u", "", 0, accountClientKey, 0);
        const std::string query = c.query;
        // Holding the query by reference is enough, because login() returns only after the browser
        // has finished its steps.
        const juce::var replies = login([&query](const std::string& csrf) {
            return std::vector<std::string> {loginServerTest::get("/login?csrf=" + csrf + query), "reply"};
        });
        ASSERT_EQ(replies.size(), 2) << c.name;
        EXPECT_EQ(replies[1].toString().toStdString(), c.reply) << c.name;
        EXPECT_EQ(std::atomic_load(&holder), nullptr) << c.name;
    }
}

TEST_F(LoginServerTest, GeneratedIdentityIsPrivateReusedAndNeverInTheTemporaryFolder)
{
    const juce::StringArray before = loginServerTest::temporaryTlsFiles();
    std::string firstCertificate;
    {
        // Building the server is enough to create the identity. The inner scope ends it, so the
        // second server below starts anew and can only find the files on disk.
        RenderCloudLoginServer server(0, holder, accountClientKey);
        firstCertificate = juce::File(tlsFolder + "/login.crt").loadFileAsString().toStdString();
    }
    EXPECT_EQ(loginServerTest::permissions(tlsFolder), 0700u);
    EXPECT_EQ(loginServerTest::permissions(tlsFolder + "/login.key"), 0600u);
    {
        RenderCloudLoginServer server(0, holder, accountClientKey);
    }
    // The same certificate text means that the second server reused the identity; a newly
    // generated one would differ.
    EXPECT_EQ(juce::File(tlsFolder + "/login.crt").loadFileAsString().toStdString(), firstCertificate);
    EXPECT_EQ(loginServerTest::temporaryTlsFiles(), before);

    const std::string text = scratch.path("x509.txt");
    // Runs the openssl command-line tool, which must be installed; its exit code 0 is required
    // before the text is read. The paths are quoted for the shell.
    ASSERT_EQ(std::system(("openssl x509 -in " + netTest::quoted(tlsFolder + "/login.crt") + " -noout -text >" +
                           netTest::quoted(text))
                              .c_str()),
              0);
    const juce::String described = juce::File(text).loadFileAsString();
    EXPECT_TRUE(described.contains("IP Address:127.0.0.1")) << described;
    EXPECT_TRUE(described.contains("DNS:localhost"));
    // Two names of the same curve; either one in the printed text will do.
    EXPECT_TRUE(described.contains("prime256v1") || described.contains("P-256"));
}

TEST_F(LoginServerTest, ConfiguredIdentityIsServed)
{
    NetSettings settings = netSettings();
    settings.loginCertificate = pki.certificate("server");
    settings.loginKey = pki.key("server");
    setNetSettings(settings);
    RenderCloudLoginServer server(0, holder, accountClientKey);
    // Serves in its own thread because the raw clients below block until their steps are done.
    // Both ask for "/x", which does not end accepting, so one server can answer them in turn.
    std::thread serving([&server] { server.start(); });
    const juce::var replies =
        netTest::rawClient(scratch, server.port(), pki.certificate("ca"), {loginServerTest::get("/x"), "reply"});
    // A body beyond the login server's limit ends the connection unanswered.
    const juce::var oversized = netTest::rawClient(
        scratch, server.port(), pki.certificate("ca"),
        {"send:GET /x HTTP/1.1\\r\\nContent-Length: 70000\\r\\n\\r\\n" + std::string(1000, 'b'), "reply"});
    // Nothing here calls "/login", so the server would run for ever without this stop and join()
    // would not return.
    server.stop();
    serving.join();
    ASSERT_EQ(replies.size(), 2);
    EXPECT_EQ(replies[1].toString().toStdString(), loginServerTest::notFoundReply);
    ASSERT_EQ(oversized.size(), 2);
    // The request declares 70,000 bytes, more than the limit of 64 * 1024 = 65,536, so the
    // connection closes without even an error status.
    EXPECT_TRUE(oversized[1].isVoid());
    EXPECT_FALSE(juce::File(tlsFolder).exists()); // nothing generated

    settings.loginKey = pki.path("missing.key");
    setNetSettings(settings);
    // A configured key that is missing makes the constructor throw; the server does not fall back
    // to an identity of its own making.
    EXPECT_THROW(RenderCloudLoginServer(0, holder, accountClientKey), std::exception);
}

TEST(LoginCsrf, TokensAreSha256HexAndDiffer)
{
    const std::string first = makeCsrfToken();
    const std::string second = makeCsrfToken();
    // 64 digits are the 32 bytes of a SHA-256 digest.
    EXPECT_TRUE(std::regex_match(first, std::regex("^[0-9a-f]{64}$"))) << first;
    // Each call hashes 16 new random bytes, so two equal tokens are practically impossible.
    EXPECT_NE(first, second);
}
