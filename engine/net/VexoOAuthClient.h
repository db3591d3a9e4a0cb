#pragma once
// The OAuth 2 client of the account service: its identity (from the network settings) and
// the request addresses of the authorization-code, refresh-token and user-information
// exchanges. Addresses carry the client secret in their query: never log them.

#include <memory>
#include <string>

namespace juce { class URL; }

constexpr const char* accountClientKey = "nim_user";

class VexoOAuthClient
{
public:
    VexoOAuthClient(std::string clientId, std::string clientSecret, std::string baseUrl, std::string redirectUri);

    static std::shared_ptr<VexoOAuthClient> fromSettings();
    // accountClientKey (exact) gives a client from the settings; any other key none.
    static std::shared_ptr<VexoOAuthClient> forKey(const std::string& clientKey);

    juce::URL authorizeUrl() const;
    juce::URL tokenUrl(const std::string& authorizationCode) const;
    juce::URL refreshUrl(const std::string& refreshToken) const;
    juce::URL userInfoUrl(const std::string& accessToken) const;

    const std::string clientId;
    const std::string clientSecret;
    const std::string baseUrl;
    const std::string redirectUri;
};

juce::URL userInfoUrlFor(const std::string& baseUrl, const std::string& accessToken);

// Whether the account service accepts the token (up to three tries, none after a cancel).
bool checkAccessToken(const std::string& baseUrl, const std::string& accessToken);
