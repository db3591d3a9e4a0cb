#pragma once
// One request of the HTTP client: what to send (path, method, time-out, parameters, headers,
// file parts, body stream) and, once sent, its outcome (status, reply body, error text).
// A request can be sent again; each send starts by resetting the status.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace juce { class InputStream; }

enum RequestMethod : int32_t
{
    POST = 0,
    GET = 1,
    PUT = 2,
};

enum RequestStatus : int32_t
{
    OK = 0,
    SERVER_STATUS_1 = 1,
    SERVER_STATUS_3 = 2,
    CONNECT_FAILED = 3,
    BAD_REPLY = 4,
    FAILED = 5,
    NOT_FOUND = 6,
    NOT_INITIALIZED = 7,
    CANCELLED = 8,
    NO_REPLY = 9,
};

class CurlRequest
{
public:
    // Replies are collected in memory; a longer one ends the transfer.
    static constexpr std::size_t maxReplyBytes = 16 * 1024 * 1024;

    CurlRequest(const char* path, uint64_t timeoutSeconds, RequestMethod method, bool plainReply);
    virtual ~CurlRequest();

    void addHeader(const char* name, const char* value);
    void addParameter(const char* name, const char* value);
    void addFile(const char* name, const void* data, std::size_t length);
    void setBody(std::shared_ptr<juce::InputStream> body);

    // The path and the URL-encoded parameters in name order as its query.
    std::string pathWithQuery() const;
    // Percent-encodes every byte outside A-Z a-z 0-9 "-._~" as "%" and two lower-case digits.
    static void appendUrlEncoded(std::string& output, const std::string& text);

    void resetReply();
    // A null message keeps the error message as it is.
    void setStatus(int32_t status, const char* message);
    void handleReply(int32_t httpCode);
    // False (nothing kept) when the reply would grow beyond maxReplyBytes.
    bool appendReceived(const char* data, std::size_t length);
    std::size_t readBody(char* buffer, std::size_t length);

    RequestStatus status() const { return mStatus; }
    const std::string& errorMessage() const { return mErrorMessage; }
    const std::string& replyBody() const { return mReplyBody; }

    const std::string& path() const { return mPath; }
    uint64_t timeout() const { return mTimeout; }
    RequestMethod method() const { return mMethod; }
    const std::map<std::string, std::string>& parameters() const { return mParameters; }
    const std::map<std::string, std::string>& headers() const { return mHeaders; }
    const std::map<std::string, std::string>& fileParts() const { return mFileParts; }
    const std::shared_ptr<juce::InputStream>& body() const { return mBody; }
    bool replyTooLarge() const { return mReplyTooLarge; }

private:
    std::string mPath;
    uint64_t mTimeout;
    RequestMethod mMethod;
    bool mPlainReply;
    std::map<std::string, std::string> mParameters;
    std::map<std::string, std::string> mHeaders;
    std::map<std::string, std::string> mFileParts;
    std::string mReceived;
    std::shared_ptr<juce::InputStream> mBody;
    RequestStatus mStatus = NO_REPLY;
    std::string mErrorMessage;
    std::string mReplyBody;
    bool mReplyTooLarge = false;
};

// Shown when an XML reply cannot be read.
extern const char* const badReplyMessage;
