#pragma once
// One exchange with the account service: built from an address and sent at once (a form
// POST of the address's parameters, or a GET with them as query), then inspected.

#include "net/CurlClient.h"
#include "net/CurlRequest.h"

#include <juce_core/juce_core.h>

#include <string>

class JsonRequest : public CurlClient
{
public:
    static constexpr uint64_t timeoutSeconds = 90;

    JsonRequest(const juce::URL& url, bool post);

    std::string serverUrl() const override;

    RequestStatus status() const { return request.status(); }
    const std::string& replyBody() const { return request.replyBody(); }

    CurlRequest request;
    const juce::URL url;
};

// The fields of a token reply; a body that is not JSON reads as one without any.
struct TokenReply
{
    bool hasAccessToken = false;
    std::string accessToken;
    int64_t expiresIn = 0;
    int64_t createdAt = 0;
    std::string refreshToken;

    int64_t expiration() const { return createdAt + expiresIn; }
    static TokenReply parse(const std::string& body);
};
