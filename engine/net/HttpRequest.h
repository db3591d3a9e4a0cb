#pragma once
// A request that is its own client, built from an address: send it with
// request.send(request) (CurlClient::send on its client part, itself as the request), then
// read status(), replyBody(), errorMessage() and httpCode.

#include "net/CurlClient.h"
#include "net/CurlRequest.h"

#include <map>
#include <memory>
#include <string>

namespace juce { class URL; class InputStream; }

class HttpRequest : public CurlRequest, public CurlClient
{
public:
    // The address's path becomes the request path and its query parameters the request's
    // parameters (of equal names the last wins); an explicit port is kept.
    HttpRequest(const juce::URL& url, RequestMethod method, std::shared_ptr<juce::InputStream> body,
                const std::map<std::string, std::string>& headers, uint64_t timeoutSeconds, bool plainReply);

    // Sends to the address exactly as given, port and query included: for addresses a peer
    // handed out whole, which may be signed over every byte.
    HttpRequest(const std::string& exactAddress, RequestMethod method, std::shared_ptr<juce::InputStream> body,
                const std::map<std::string, std::string>& headers, uint64_t timeoutSeconds, bool plainReply);

    void onResponseCode(int32_t code) override;
    std::string serverUrl() const override;

    int64_t httpCode = -1; // of the last reply; -1 until one arrived
    bool cancelled = false; // set by the users after each attempt

private:
    std::string mServerUrlText;
};

// Scheme, "://", host, and ":" with the port when the address names one.
std::string serverUrlOf(const juce::URL& url);
// "/" and the address's path, without its query.
std::string requestPathOf(const juce::URL& url);
