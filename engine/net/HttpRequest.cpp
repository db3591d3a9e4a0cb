#include "net/HttpRequest.h"

#include <juce_core/juce_core.h>

std::string serverUrlOf(const juce::URL& url)
{
    std::string text = (url.getScheme() + "://" + url.getDomain()).toStdString();
    if (url.getPort() > 0)
        text += ":" + std::to_string(url.getPort());
    return text;
}

std::string requestPathOf(const juce::URL& url)
{
    return "/" + url.getSubPath(false).toStdString();
}

HttpRequest::HttpRequest(const juce::URL& url, RequestMethod method, std::shared_ptr<juce::InputStream> body,
                         const std::map<std::string, std::string>& headers, uint64_t timeoutSeconds, bool plainReply)
    : CurlRequest(requestPathOf(url).c_str(), timeoutSeconds, method, plainReply), mServerUrlText(serverUrlOf(url))
{
    const juce::StringArray& names = url.getParameterNames();
    const juce::StringArray& values = url.getParameterValues();
    for (int i = 0; i < names.size(); ++i)
        addParameter(names[i].toRawUTF8(), values[i].toRawUTF8());
    for (const auto& [name, value] : headers)
        addHeader(name.c_str(), value.c_str());
    if (body != nullptr)
        setBody(std::move(body));
}

HttpRequest::HttpRequest(const std::string& exactAddress, RequestMethod method, std::shared_ptr<juce::InputStream> body,
                         const std::map<std::string, std::string>& headers, uint64_t timeoutSeconds, bool plainReply)
    : CurlRequest("", timeoutSeconds, method, plainReply), mServerUrlText(exactAddress)
{
    for (const auto& [name, value] : headers)
        addHeader(name.c_str(), value.c_str());
    if (body != nullptr)
        setBody(std::move(body));
}

void HttpRequest::onResponseCode(int32_t code)
{
    httpCode = code;
}

std::string HttpRequest::serverUrl() const
{
    return mServerUrlText;
}
