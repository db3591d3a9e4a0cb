#include "net/JsonRequest.h"

#include "net/HttpRequest.h"
#include "net/PeerJson.h"

JsonRequest::JsonRequest(const juce::URL& url, bool post)
    : request(requestPathOf(url).c_str(), timeoutSeconds, post ? POST : GET, true), url(url)
{
    const juce::StringArray& names = url.getParameterNames();
    const juce::StringArray& values = url.getParameterValues();
    for (int i = 0; i < names.size(); ++i)
        request.addParameter(names[i].toRawUTF8(), values[i].toRawUTF8());
    send(request);
}

std::string JsonRequest::serverUrl() const
{
    return serverUrlOf(url);
}

TokenReply TokenReply::parse(const std::string& body)
{
    TokenReply reply;
    const juce::var json = parsePeerJson(body);
    const juce::DynamicObject* object = json.getDynamicObject();
    if (object == nullptr)
        return reply;
    const auto text = [object](const char* key) {
        return object->hasProperty(key) ? object->getProperty(key).toString().toStdString() : std::string();
    };
    const auto integer = [object](const char* key) {
        return object->hasProperty(key) ? static_cast<int64_t>(static_cast<juce::int64>(object->getProperty(key))) : 0;
    };
    reply.hasAccessToken = object->hasProperty("access_token");
    reply.accessToken = text("access_token");
    reply.expiresIn = integer("expires_in");
    reply.createdAt = integer("created_at");
    reply.refreshToken = text("refresh_token");
    return reply;
}
