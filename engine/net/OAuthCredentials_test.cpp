#include "net/OAuthCredentials.h"

#include "net/JsonRequest.h"
#include "net/NetTestSupport.h"
#include "net/VexoOAuthClient.h"
#include "base/TestPatience.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>

namespace oauthTest {

constexpr int64_t expiration = 2000000000;
constexpr int64_t margin = 300;

class OAuthTest : public netTest::AccountServiceTest
{
protected:
    std::shared_ptr<OAuthCredentials> credentials(const std::string& refreshToken = "r1")
    {
        return OAuthCredentials::create(account.url(), "old", "bob", refreshToken, expiration, accountClientKey, margin,
                                        [this] { return now.load(); });
    }

    void tokenReply(const juce::String& replyJson, int status = 200, bool hold = false)
    {
        account.setBehaviour("{\"/oauth/token\": {\"status\": " + juce::String(status) + ", \"hold\": " +
                             (hold ? "true" : "false") + ", \"body\": " + replyJson + "}}");
    }

    size_t sends() const { return account.requests().size(); }

    std::atomic<int64_t> now {expiration - margin};
};

// A message loop for the refresh timer, headless.
class OAuthTimerTest : public OAuthTest
{
protected:
    juce::ScopedJuceInitialiser_GUI toolkit;
};

} // namespace oauthTest

using oauthTest::OAuthTest;
using oauthTest::OAuthTimerTest;

TEST_F(OAuthTest, TokenExchangeAndUserInfoCarryTheirFields)
{
    const std::shared_ptr<VexoOAuthClient> client = VexoOAuthClient::fromSettings();
    tokenReply("{\"access_token\": \"t\"}");
    const JsonRequest token(client->tokenUrl("the code/+"), true);
    EXPECT_EQ(token.status(), OK);
    const JsonRequest user(client->userInfoUrl("tok+1"), false);
    const std::vector<juce::var> seen = account.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0]["method"].toString(), "POST");
    EXPECT_EQ(seen[0]["path"].toString(), "/oauth/token");
    const juce::var form = seen[0]["form"];
    EXPECT_EQ(form.getDynamicObject()->getProperties().size(), 5);
    EXPECT_EQ(form["client_id"].toString().toStdString(), clientId);
    EXPECT_EQ(form["client_secret"].toString().toStdString(), clientSecret);
    EXPECT_EQ(form["code"].toString(), "the code/+");
    EXPECT_EQ(form["grant_type"].toString(), "authorization_code");
    EXPECT_EQ(form["redirect_uri"].toString().toStdString(), account.url() + "/local_authentication");
    EXPECT_EQ(seen[1]["method"].toString(), "GET");
    EXPECT_EQ(seen[1]["path"].toString(), "/api/v1/user.json?access_token=tok%2b1");
    EXPECT_TRUE(seen[1]["form"].isVoid());
}

TEST_F(OAuthTest, JsonRequestSendsQueryParametersOneWayOnly)
{
    const juce::URL url(account.url() + "/echo?b=2&a=1");
    const JsonRequest post(url, true);
    const JsonRequest get(url, false);
    const std::vector<juce::var> seen = account.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0]["path"].toString(), "/echo");
    EXPECT_EQ(seen[0]["form"]["a"].toString(), "1");
    EXPECT_EQ(seen[0]["form"]["b"].toString(), "2");
    EXPECT_EQ(seen[1]["path"].toString(), "/echo?a=1&b=2");
    EXPECT_TRUE(seen[1]["form"].isVoid());
}

TEST_F(OAuthTest, RefreshIsSentExactlyAtExpirationMinusMargin)
{
    const auto record = credentials();
    tokenReply("{\"access_token\": \"new\", \"expires_in\": 3600, \"created_at\": " + juce::String(oauthTest::expiration) +
               ", \"refresh_token\": \"r2\"}");
    now = oauthTest::expiration - oauthTest::margin - 1;
    EXPECT_FALSE(record->refresh());
    EXPECT_EQ(sends(), 0u);

    now = oauthTest::expiration - oauthTest::margin;
    EXPECT_TRUE(record->refresh());
    ASSERT_EQ(sends(), 1u);
    EXPECT_EQ(record->accessToken(), "new"); // not due again: no second send
    EXPECT_EQ(sends(), 1u);
    EXPECT_EQ(record->refreshToken(), "r2");
    EXPECT_EQ(record->expiration(), oauthTest::expiration + 3600);
    const juce::var form = account.requests()[0]["form"];
    EXPECT_EQ(form["grant_type"].toString(), "refresh_token");
    EXPECT_EQ(form["refresh_token"].toString(), "r1");
    EXPECT_EQ(form["client_id"].toString().toStdString(), clientId);
    EXPECT_EQ(form["client_secret"].toString().toStdString(), clientSecret);
    EXPECT_EQ(form["redirect_uri"].toString().toStdString(), account.url() + "/local_authentication");
}

TEST_F(OAuthTest, CancelledRefreshSendsOnce)
{
    const auto record = credentials();
    tokenReply("{}", 500, true);
    std::atomic<bool> result {true};
    std::thread refreshing([&] { result = record->refresh(); });
    testPatience::waitUntil([&] { return sends() != 0; });
    record->cancelRefresh();
    refreshing.join();
    account.releaseHeldReplies();
    EXPECT_FALSE(result);
    EXPECT_EQ(sends(), 1u);
    EXPECT_EQ(record->refreshToken(), "r1");
}

TEST_F(OAuthTimerTest, FailuresSendThreeTimesAndBackOffUntilASuccess)
{
    const auto record = credentials();
    tokenReply("\"down\"", 500);
    EXPECT_FALSE(record->refresh());
    EXPECT_EQ(sends(), 3u);
    EXPECT_EQ(record->refreshTimerInterval(), 30000);
    EXPECT_FALSE(record->refresh());
    EXPECT_EQ(sends(), 6u);
    EXPECT_EQ(record->refreshTimerInterval(), 60000);
    EXPECT_EQ(record->refreshToken(), "r1");
    EXPECT_EQ(record->expiration(), oauthTest::expiration);

    const int64_t createdAt = oauthTest::expiration - 100;
    tokenReply("{\"access_token\": \"new\", \"expires_in\": 3600, \"created_at\": " + juce::String(createdAt) +
               ", \"refresh_token\": \"r2\"}");
    EXPECT_TRUE(record->refresh());
    EXPECT_EQ(record->refreshTimerInterval(), (createdAt + 3600 - now - oauthTest::margin) * 1000);

    now = createdAt + 3600; // due again; the back-off starts over
    tokenReply("\"down\"", 503);
    EXPECT_FALSE(record->refresh());
    EXPECT_EQ(record->refreshTimerInterval(), 30000);
}

TEST_F(OAuthTimerTest, ReplyWithoutAccessTokenFailsAndKeepsTheTokens)
{
    const auto record = credentials();
    tokenReply("{\"expires_in\": 10, \"created_at\": 5, \"refresh_token\": \"r9\"}");
    EXPECT_FALSE(record->refresh());
    EXPECT_EQ(sends(), 1u);
    EXPECT_EQ(record->refreshToken(), "r1");
    EXPECT_EQ(record->expiration(), oauthTest::expiration);
    EXPECT_EQ(record->refreshTimerInterval(), 30000);
}

TEST_F(OAuthTimerTest, ReplyNestedBeyondTheBoundFailsWithALineAndKeepsTheTokens)
{
    const auto record = credentials();
    tokenReply("\"" + juce::String(std::string(100000, '[')) + "\"");
    netTest::LogCapture log;
    EXPECT_FALSE(record->refresh());
    EXPECT_EQ(sends(), 1u);
    EXPECT_EQ(record->refreshToken(), "r1");
    EXPECT_EQ(record->accessToken(), "old");
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines()[0], "A reply of 100000 bytes nests deeper than 64 levels and is not read");
}

TEST_F(OAuthTimerTest, ReplyWithoutRefreshTokenEndsRefreshing)
{
    const auto record = credentials();
    EXPECT_EQ(record->refreshTimerInterval(), 1); // the first check, right away
    tokenReply("{\"access_token\": \"last\", \"expires_in\": 60, \"created_at\": 1}");
    EXPECT_TRUE(record->refresh());
    EXPECT_EQ(record->refreshToken(), "");
    EXPECT_EQ(record->refreshTimerInterval(), 0);
    now = oauthTest::expiration * 2;
    EXPECT_EQ(record->accessToken(), "last");
    EXPECT_EQ(sends(), 1u);
    EXPECT_EQ(record->refreshTimerInterval(), 0);

    const auto withoutToken = credentials("");
    EXPECT_EQ(withoutToken->refreshTimerInterval(), 0);
    EXPECT_EQ(withoutToken->accessToken(), "old");
    EXPECT_EQ(withoutToken->refreshTimerInterval(), 0);
    EXPECT_EQ(sends(), 1u);
}

TEST_F(OAuthTimerTest, TimerWakesTheRefreshAndClampsLongDelays)
{
    // A lifetime far beyond the timer's 32-bit millisecond range.
    now = oauthTest::expiration - oauthTest::margin - 100LL * 24 * 3600;
    const auto record = credentials();
    testPatience::pumpUntil([&] { return record->refreshTimerInterval() == INT_MAX; });
    EXPECT_EQ(record->refreshTimerInterval(), INT_MAX);
    EXPECT_EQ(sends(), 0u);
}

TEST_F(OAuthTimerTest, LogoutDuringTheTimersRefreshFreesNothingItUses)
{
    now = oauthTest::expiration; // due: the first timer tick refreshes
    tokenReply("{\"access_token\": \"new\", \"expires_in\": 3600, \"created_at\": " + juce::String(oauthTest::expiration) +
               ", \"refresh_token\": \"r2\"}", 200, true);
    std::shared_ptr<OAuthCredentials> holder = credentials();
    const std::weak_ptr<OAuthCredentials> watched = holder;
    std::thread logout([this, held = std::move(holder)]() mutable {
        testPatience::waitUntil([this] { return sends() != 0; });
        held.reset(); // the refresh on the message thread is still waiting for its reply
        account.releaseHeldReplies();
    });
    testPatience::pumpUntil([&] { return watched.expired(); });
    logout.join();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(sends(), 1u);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20); // the timer's own end
}

TEST_F(OAuthTest, ClientsByKeyAndTokenCheck)
{
    EXPECT_NE(VexoOAuthClient::forKey("nim_user"), nullptr);
    EXPECT_EQ(VexoOAuthClient::forKey("NIM_USER"), nullptr);
    EXPECT_EQ(VexoOAuthClient::forKey(""), nullptr);
    const auto client = VexoOAuthClient::forKey("nim_user");
    EXPECT_EQ(client->redirectUri, account.url() + "/local_authentication");
    EXPECT_EQ(client->authorizeUrl().toString(true).toStdString(),
              account.url() + "/oauth/authorize?client_id=" + clientId + "&redirect_uri=" +
                  juce::URL::addEscapeChars(client->redirectUri, true).toStdString() + "&response_type=code");

    account.setBehaviour("{\"/api/v1/user.json\": {\"status\": 200, \"body\": {\"username\": \"alice\"}}}");
    EXPECT_TRUE(checkAccessToken(account.url(), "good"));
    account.setBehaviour("{\"/api/v1/user.json\": {\"status\": 401, \"body\": \"no\"}}");
    EXPECT_FALSE(checkAccessToken(account.url(), "bad"));
    EXPECT_EQ(sends(), 4u);
}

TEST(TokenReply, MissingKeysAndNonJson)
{
    const TokenReply full = TokenReply::parse(
        "{\"access_token\": \"a\", \"expires_in\": 3600, \"created_at\": 4102444800, \"refresh_token\": \"r\"}");
    EXPECT_TRUE(full.hasAccessToken);
    EXPECT_EQ(full.expiration(), 4102444800LL + 3600);
    const TokenReply none = TokenReply::parse("not json");
    EXPECT_FALSE(none.hasAccessToken);
    EXPECT_EQ(none.accessToken, "");
    EXPECT_EQ(none.expiration(), 0);
    EXPECT_EQ(none.refreshToken, "");
}
