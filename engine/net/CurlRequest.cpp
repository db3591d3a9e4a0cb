#include "net/CurlRequest.h"

#include <juce_core/juce_core.h>
#include <tinyxml2.h>

#include <algorithm>
#include <climits>
#include <cstdio>

const char* const badReplyMessage =
    "Received bad reply from server, please try again or contact Zizuza support (support@zizuza.example).";

namespace curlRequestDetail {

constexpr const char* userAgent = "Zizuza Render 2.25";

bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

RequestStatus statusOfServer(int serverStatus)
{
    switch (serverStatus)
    {
    case 0: return OK;
    case 1: return SERVER_STATUS_1;
    case 3: return SERVER_STATUS_3;
    default: return FAILED;
    }
}

} // namespace curlRequestDetail

CurlRequest::CurlRequest(const char* path, uint64_t timeoutSeconds, RequestMethod method, bool plainReply)
    : mPath(path != nullptr ? path : ""), mTimeout(timeoutSeconds), mMethod(method), mPlainReply(plainReply)
{
    addHeader("User-Agent", curlRequestDetail::userAgent);
}

CurlRequest::~CurlRequest() = default;

void CurlRequest::addHeader(const char* name, const char* value)
{
    mHeaders[name != nullptr ? name : ""] = value != nullptr ? value : "";
}

void CurlRequest::addParameter(const char* name, const char* value)
{
    mParameters[name != nullptr ? name : ""] = value != nullptr ? value : "";
}

void CurlRequest::addFile(const char* name, const void* data, std::size_t length)
{
    const char* bytes = static_cast<const char*>(data);
    mFileParts[name != nullptr ? name : ""] = bytes != nullptr ? std::string(bytes, length) : std::string();
}

void CurlRequest::setBody(std::shared_ptr<juce::InputStream> body)
{
    mBody = std::move(body);
}

std::string CurlRequest::pathWithQuery() const
{
    std::string result = mPath;
    bool first = true;
    for (const auto& [name, value] : mParameters)
    {
        result += first ? "?" : "&";
        first = false;
        appendUrlEncoded(result, name);
        result += "=";
        appendUrlEncoded(result, value);
    }
    return result;
}

void CurlRequest::appendUrlEncoded(std::string& output, const std::string& text)
{
    for (const char byte : text)
    {
        const unsigned char c = static_cast<unsigned char>(byte);
        if (curlRequestDetail::isUnreserved(c))
        {
            output += byte;
            continue;
        }
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%2.2x", unsigned(c));
        output += escaped;
    }
}

void CurlRequest::resetReply()
{
    mStatus = NO_REPLY;
    mReceived.clear();
    mReplyTooLarge = false;
}

void CurlRequest::setStatus(int32_t status, const char* message)
{
    mStatus = static_cast<RequestStatus>(status);
    if (message != nullptr)
        mErrorMessage = message;
}

void CurlRequest::handleReply(int32_t httpCode)
{
    if (mPlainReply)
    {
        if (httpCode >= 200 && httpCode <= 299)
        {
            mReplyBody = mReceived;
            mStatus = OK;
        }
        else
        {
            mErrorMessage = mReceived;
            mStatus = FAILED;
        }
        return;
    }
    mStatus = BAD_REPLY;
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(mReceived.data(), mReceived.size()) != tinyxml2::XML_SUCCESS)
    {
        mErrorMessage = badReplyMessage;
        return;
    }
    const tinyxml2::XMLElement* root = document.FirstChildElement();
    if (root == nullptr || std::string(root->Name()) != "RLReply")
    {
        mErrorMessage = badReplyMessage;
        return;
    }
    int serverStatus = -1;
    for (const tinyxml2::XMLElement* child = root->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        const std::string name = child->Name();
        if (name == "status")
        {
            serverStatus = 0;
            child->QueryIntAttribute("value", &serverStatus);
        }
        else if (name == "body")
            mReplyBody = child->GetText() != nullptr ? child->GetText() : "";
        else if (name == "error")
            mErrorMessage = child->GetText() != nullptr ? child->GetText() : "";
    }
    mStatus = curlRequestDetail::statusOfServer(serverStatus);
}

bool CurlRequest::appendReceived(const char* data, std::size_t length)
{
    if (length > maxReplyBytes - std::min(maxReplyBytes, mReceived.size()))
    {
        mReplyTooLarge = true;
        return false;
    }
    mReceived.append(data, length);
    return true;
}

std::size_t CurlRequest::readBody(char* buffer, std::size_t length)
{
    if (mBody == nullptr)
        return 0;
    const int wanted = static_cast<int>(std::min<std::size_t>(length, INT_MAX));
    const int read = mBody->read(buffer, wanted);
    return read > 0 ? static_cast<std::size_t>(read) : 0;
}
