#pragma once
// The logged-in account's tokens, in memory only, and their refresh before expiry. A refresh
// is due from expiration - refreshMargin on; the record's timer (on the message thread) wakes
// it then. A failed refresh waits a back-off before the timer tries again (30 s, doubling up
// to an hour, reset by a success); a record without refresh token schedules nothing.
// The record is shared: create it with create(). Its timer holds it weakly, so a logout on
// another thread during a timer callback frees nothing the callback uses, and the timer
// itself is deleted on the message thread.

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class OAuthCredentials;
class VexoOAuthClient;

class TokenRefreshTimer : public juce::Timer
{
public:
    explicit TokenRefreshTimer(std::weak_ptr<OAuthCredentials> owner);
    void timerCallback() override;

private:
    std::weak_ptr<OAuthCredentials> mOwner;
};

class OAuthCredentials : public std::enable_shared_from_this<OAuthCredentials>
{
    struct PassKey
    {
    };

public:
    // Seconds since 1970-01-01 UTC.
    using Clock = std::function<int64_t()>;

    static constexpr int firstBackoffSeconds = 30;
    static constexpr int maxBackoffSeconds = 3600;
    static constexpr uint64_t refreshTimeoutSeconds = 30;
    static constexpr int maxSends = 3;

    // With a refresh token the first check runs on the message thread right away. An empty
    // clock is the system clock.
    static std::shared_ptr<OAuthCredentials> create(const std::string& host, const std::string& accessToken,
                                                    const std::string& user, const std::string& refreshToken,
                                                    int64_t expiration, const std::string& clientKey,
                                                    int64_t refreshMargin, Clock clock = {});

    OAuthCredentials(PassKey, const std::string& host, const std::string& accessToken, const std::string& user,
                     const std::string& refreshToken, int64_t expiration, const std::string& clientKey,
                     int64_t refreshMargin, Clock clock);
    OAuthCredentials();
    ~OAuthCredentials();
    OAuthCredentials(const OAuthCredentials&) = delete;
    OAuthCredentials& operator=(const OAuthCredentials&) = delete;

    const std::string& clientKey() const { return mClientKey; }
    // Refreshes when due, then hands out a copy of the token.
    std::string accessToken();
    // True when new tokens were stored. Holds the record's lock through the whole exchange.
    bool refresh();
    void scheduleRefresh(int delaySeconds);
    // Ends a running refresh's transfer as cancelled (no further sends of that refresh).
    void cancelRefresh();

    std::string refreshToken() const;
    int64_t expiration() const;
    // The armed timer's interval in milliseconds; 0 when no timer runs.
    int refreshTimerInterval() const;

    const std::string host;
    const std::string user;

private:
    struct TimerDisposer
    {
        void operator()(TokenRefreshTimer* timer) const;
    };
    using TimerPointer = std::unique_ptr<TokenRefreshTimer, TimerDisposer>;

    int64_t now() const;
    bool sendRefresh();
    void scheduleAfter(bool attempted, bool succeeded, int64_t now);
    void startTimerLocked(int64_t delayMilliseconds);
    static int progress(void* data, double, double, double, double);

    std::string mAccessToken;
    std::string mRefreshToken;
    int64_t mExpiration = 0;
    mutable std::mutex mutex;
    std::string mClientKey;
    int64_t mRefreshMargin = 0;
    std::shared_ptr<VexoOAuthClient> client;
    TimerPointer refreshTimer;
    Clock mClock;
    int mBackoffSeconds = firstBackoffSeconds;
    std::atomic<bool> mCancelRequested {false};
};
