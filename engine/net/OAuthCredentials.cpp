#include "net/OAuthCredentials.h"

#include "net/HttpRequest.h"
#include "net/JsonRequest.h"
#include "net/VexoOAuthClient.h"

#include <algorithm>
#include <climits>
#include <ctime>

namespace oauthCredentialsDetail {

int64_t systemClock()
{
    return static_cast<int64_t>(std::time(nullptr));
}

// The timer takes a 32-bit millisecond interval; at least one tick.
int timerInterval(int64_t delayMilliseconds)
{
    return static_cast<int>(std::clamp<int64_t>(delayMilliseconds, 1, INT_MAX));
}

int64_t secondsToMilliseconds(int64_t seconds)
{
    return std::clamp<int64_t>(seconds, INT64_MIN / 1000, INT64_MAX / 1000) * 1000;
}

} // namespace oauthCredentialsDetail

TokenRefreshTimer::TokenRefreshTimer(std::weak_ptr<OAuthCredentials> owner) : mOwner(std::move(owner)) {}

void TokenRefreshTimer::timerCallback()
{
    stopTimer();
    // The strong reference keeps the record alive through the refresh, also when the last
    // other holder lets go meanwhile; the record may then end here, on the message thread.
    if (const std::shared_ptr<OAuthCredentials> owner = mOwner.lock())
        owner->refresh();
}

void OAuthCredentials::TimerDisposer::operator()(TokenRefreshTimer* timer) const
{
    if (timer == nullptr)
        return;
    timer->stopTimer();
    // Never deleted inside its own callback, nor off the message thread while it could fire.
    std::shared_ptr<TokenRefreshTimer> owned(timer);
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::MessageManager::callAsync([owned]() mutable { owned.reset(); });
}

std::shared_ptr<OAuthCredentials> OAuthCredentials::create(const std::string& host, const std::string& accessToken,
                                                           const std::string& user, const std::string& refreshToken,
                                                           int64_t expiration, const std::string& clientKey,
                                                           int64_t refreshMargin, Clock clock)
{
    auto credentials = std::make_shared<OAuthCredentials>(PassKey {}, host, accessToken, user, refreshToken,
                                                          expiration, clientKey, refreshMargin, std::move(clock));
    if (!refreshToken.empty())
    {
        std::lock_guard<std::mutex> guard(credentials->mutex);
        credentials->startTimerLocked(0);
    }
    return credentials;
}

OAuthCredentials::OAuthCredentials(PassKey, const std::string& host, const std::string& accessToken,
                                   const std::string& user, const std::string& refreshToken, int64_t expiration,
                                   const std::string& clientKey, int64_t refreshMargin, Clock clock)
    : host(host), user(user), mAccessToken(accessToken), mRefreshToken(refreshToken), mExpiration(expiration),
      mClientKey(clientKey), mRefreshMargin(refreshMargin), client(VexoOAuthClient::forKey(clientKey)),
      mClock(clock ? std::move(clock) : Clock(oauthCredentialsDetail::systemClock))
{
}

OAuthCredentials::OAuthCredentials() : mClock(oauthCredentialsDetail::systemClock) {}

OAuthCredentials::~OAuthCredentials()
{
    std::lock_guard<std::mutex> guard(mutex);
    refreshTimer.reset();
}

int64_t OAuthCredentials::now() const
{
    return mClock();
}

std::string OAuthCredentials::accessToken()
{
    refresh();
    std::lock_guard<std::mutex> guard(mutex);
    return mAccessToken;
}

std::string OAuthCredentials::refreshToken() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return mRefreshToken;
}

int64_t OAuthCredentials::expiration() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return mExpiration;
}

int OAuthCredentials::refreshTimerInterval() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return refreshTimer != nullptr && refreshTimer->isTimerRunning() ? refreshTimer->getTimerInterval() : 0;
}

void OAuthCredentials::cancelRefresh()
{
    mCancelRequested = true;
}

int OAuthCredentials::progress(void* data, double, double, double, double)
{
    return static_cast<OAuthCredentials*>(data)->mCancelRequested ? 1 : 0;
}

bool OAuthCredentials::refresh()
{
    std::lock_guard<std::mutex> guard(mutex);
    const int64_t current = now();
    const bool due = !mRefreshToken.empty() && client != nullptr && current >= mExpiration - mRefreshMargin;
    const bool succeeded = due && sendRefresh();
    scheduleAfter(due, succeeded, current);
    return succeeded;
}

// Up to maxSends sends, none after a cancel. A reply without an access token counts as a
// failure: the stored tokens stay.
bool OAuthCredentials::sendRefresh()
{
    mCancelRequested = false;
    HttpRequest request(client->refreshUrl(mRefreshToken), POST, nullptr, {}, refreshTimeoutSeconds, true);
    bool sent = false;
    for (int attempt = 0; attempt < maxSends && !sent; ++attempt)
    {
        sent = request.send(request, &OAuthCredentials::progress, this);
        request.cancelled = request.status() == CANCELLED;
        if (request.cancelled)
            break;
    }
    if (!sent)
        return false;
    const TokenReply reply = TokenReply::parse(request.replyBody());
    if (!reply.hasAccessToken)
        return false;
    mAccessToken = reply.accessToken;
    mExpiration = reply.expiration();
    mRefreshToken = reply.refreshToken;
    return true;
}

void OAuthCredentials::scheduleAfter(bool attempted, bool succeeded, int64_t current)
{
    if (mRefreshToken.empty() || client == nullptr)
    {
        refreshTimer.reset(); // nothing could ever be refreshed
        return;
    }
    int64_t delaySeconds = 0;
    if (attempted && !succeeded)
    {
        delaySeconds = mBackoffSeconds;
        mBackoffSeconds = std::min(mBackoffSeconds * 2, maxBackoffSeconds);
    }
    else
    {
        if (succeeded)
            mBackoffSeconds = firstBackoffSeconds;
        // A timer already armed for a later check (or a back-off) keeps its schedule.
        if (!attempted && refreshTimer != nullptr && refreshTimer->isTimerRunning())
            return;
        delaySeconds = mExpiration - current - mRefreshMargin;
    }
    startTimerLocked(oauthCredentialsDetail::secondsToMilliseconds(delaySeconds));
}

void OAuthCredentials::scheduleRefresh(int delaySeconds)
{
    std::lock_guard<std::mutex> guard(mutex);
    startTimerLocked(oauthCredentialsDetail::secondsToMilliseconds(delaySeconds));
}

void OAuthCredentials::startTimerLocked(int64_t delayMilliseconds)
{
    // Timers need a message loop; without one (a tool without GUI) nothing is scheduled and
    // the token is refreshed when it is asked for.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;
    if (refreshTimer == nullptr)
        refreshTimer = TimerPointer(new TokenRefreshTimer(weak_from_this()));
    refreshTimer->startTimer(oauthCredentialsDetail::timerInterval(delayMilliseconds));
}
