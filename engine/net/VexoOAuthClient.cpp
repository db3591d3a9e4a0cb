#include "net/VexoOAuthClient.h"

#include "base/Utf8Text.h"
#include "net/HttpRequest.h"
#include "net/NetSettings.h"

#include <juce_core/juce_core.h>

namespace vexoOAuthClientDetail {

constexpr const char* authorizePath = "/oauth/authorize";
constexpr const char* tokenPath = "/oauth/token";
constexpr const char* userInfoPath = "/api/v1/user.json";
constexpr const char* redirectPath = "/local_authentication";

juce::String escaped(const std::string& text)
{
    return juce::URL::addEscapeChars(utf8ToJuceString(text.c_str()), true);
}

juce::String utf8(const std::string& text)
{
    return utf8ToJuceString(text.c_str());
}

} // namespace vexoOAuthClientDetail

VexoOAuthClient::VexoOAuthClient(std::string clientId, std::string clientSecret, std::string baseUrl,
                                 std::string redirectUri)
    : clientId(std::move(clientId)), clientSecret(std::move(clientSecret)), baseUrl(std::move(baseUrl)),
      redirectUri(std::move(redirectUri))
{
}

std::shared_ptr<VexoOAuthClient> VexoOAuthClient::fromSettings()
{
    const NetSettings settings = netSettings();
    return std::make_shared<VexoOAuthClient>(settings.clientId, settings.clientSecret, settings.accountBaseUrl,
                                             settings.accountBaseUrl + vexoOAuthClientDetail::redirectPath);
}

std::shared_ptr<VexoOAuthClient> VexoOAuthClient::forKey(const std::string& clientKey)
{
    return clientKey == accountClientKey ? fromSettings() : nullptr;
}

juce::URL VexoOAuthClient::authorizeUrl() const
{
    using namespace vexoOAuthClientDetail;
    return juce::URL(utf8(baseUrl) + authorizePath + "?client_id=" + utf8(clientId) + "&redirect_uri=" +
                     escaped(redirectUri) + "&response_type=code");
}

juce::URL VexoOAuthClient::tokenUrl(const std::string& authorizationCode) const
{
    using namespace vexoOAuthClientDetail;
    return juce::URL(utf8(baseUrl) + tokenPath + "?client_id=" + utf8(clientId) + "&client_secret=" +
                     utf8(clientSecret) + "&grant_type=authorization_code&code=" + escaped(authorizationCode) +
                     "&redirect_uri=" + escaped(redirectUri));
}

juce::URL VexoOAuthClient::refreshUrl(const std::string& refreshToken) const
{
    using namespace vexoOAuthClientDetail;
    return juce::URL(utf8(baseUrl) + tokenPath + "?client_id=" + utf8(clientId) + "&client_secret=" +
                     utf8(clientSecret) + "&grant_type=refresh_token&refresh_token=" + escaped(refreshToken) +
                     "&redirect_uri=" + escaped(redirectUri));
}

juce::URL VexoOAuthClient::userInfoUrl(const std::string& accessToken) const
{
    return userInfoUrlFor(baseUrl, accessToken);
}

juce::URL userInfoUrlFor(const std::string& baseUrl, const std::string& accessToken)
{
    using namespace vexoOAuthClientDetail;
    return juce::URL(utf8(baseUrl) + userInfoPath + "?access_token=" + escaped(accessToken));
}

bool checkAccessToken(const std::string& baseUrl, const std::string& accessToken)
{
    HttpRequest request(userInfoUrlFor(baseUrl, accessToken), GET, nullptr, {}, 30, true);
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        request.send(request);
        request.cancelled = request.status() == CANCELLED;
        if (request.status() == OK || request.cancelled)
            break;
    }
    return request.status() == OK;
}
