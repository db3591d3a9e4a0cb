#include "net/RenderCloudClient.h"

#include "base/Log.h"
#include "base/Utf8Text.h"
#include "net/NetSettings.h"
#include "net/PeerJson.h"
#include "net/SystemBrowser.h"
#include "project/Asset.h"
#include "project/SceneAsset.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

namespace renderCloudClientDetail
{
constexpr const char* sourceName = "Zizuza Standalone";
constexpr const char* sourceVersion = "2.25";

struct Origin
{
    std::string scheme;
    std::string host;
    std::string port;

    bool operator==(const Origin& other) const
    {
        return scheme == other.scheme && host == other.host && port == other.port;
    }
};

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Scheme, host and port of an absolute address; none when it has no authority or carries
// user information (whose "@" would let a peer disguise the host).
std::optional<Origin> originOf(const std::string& address)
{
    const size_t schemeEnd = address.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0)
        return std::nullopt;
    const size_t authorityStart = schemeEnd + 3;
    const size_t authorityEnd = address.find_first_of("/?#", authorityStart);
    const std::string authority = address.substr(authorityStart, authorityEnd == std::string::npos
                                                                     ? std::string::npos
                                                                     : authorityEnd - authorityStart);
    if (authority.empty() || authority.find('@') != std::string::npos ||
        authority.find_first_of(" \t\r\n\\") != std::string::npos)
        return std::nullopt;
    Origin origin;
    origin.scheme = lowerCase(address.substr(0, schemeEnd));
    const size_t colon = authority.rfind(':');
    const bool bracketed = authority.find(']') != std::string::npos;
    if (colon != std::string::npos && (!bracketed || colon > authority.find(']')))
    {
        origin.host = lowerCase(authority.substr(0, colon));
        origin.port = authority.substr(colon + 1);
    }
    else
        origin.host = lowerCase(authority);
    if (origin.port.empty())
        origin.port = origin.scheme == "https" ? "443" : origin.scheme == "http" ? "80" : "";
    if (origin.host.empty() || !std::all_of(origin.port.begin(), origin.port.end(), ::isdigit))
        return std::nullopt;
    return origin;
}

bool isTokenCharacter(unsigned char c)
{
    return std::isalnum(c) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

std::string textMember(const juce::var& object, const char* name)
{
    const juce::var value = object.getProperty(name, juce::var());
    return value.isString() ? value.toString().toStdString() : std::string();
}

int64_t integerMember(const juce::var& object, const char* name)
{
    const juce::var value = object.getProperty(name, juce::var());
    if (value.isInt() || value.isInt64())
        return juce::int64(value);
    if (value.isDouble())
    {
        // Saturating, so that a huge number cannot overflow the conversion.
        const double number = double(value);
        if (!(number == number))
            return 0;
        return number >= 9.2e18 ? INT64_MAX : number <= -9.2e18 ? INT64_MIN : int64_t(number);
    }
    return 0;
}

void logRequestFailure(const char* format, const HttpRequest& request)
{
    Log::error(format, int(request.httpCode), clippedPeerText(request.errorMessage()).c_str());
}

int transferProgress(void* data, double, double, double, double uploadNow)
{
    // The client reports a floating count; negative or not-a-number counts read as nothing sent.
    const uint64_t bytes = uploadNow > 0.0 ? uint64_t(uploadNow) : 0;
    return static_cast<NIMAssetUpload*>(data)->onProgress(bytes) ? 1 : 0;
}

// The hook of the requests around the transfer (lookup, completion, scene creation): they report
// no progress, but a stop asked while one waits on the service ends it as a stop ends the
// transfer. libcurl calls it at least once a second while a transfer stalls.
int stopProgress(void* data, double, double, double, double)
{
    return static_cast<RenderCloudClient::UpdateListener*>(data)->stopRequested() ? 1 : 0;
}

bool sendStoppable(HttpRequest& request, RenderCloudClient::UpdateListener* listener)
{
    return listener != nullptr ? sendWithRetries(request, stopProgress, listener) : sendWithRetries(request);
}

// The peer's headers for the transfer; none when one is unsafe to send.
std::optional<std::map<std::string, std::string>> transferHeaders(const juce::var& headers)
{
    std::map<std::string, std::string> result;
    juce::DynamicObject* object = headers.getDynamicObject();
    if (object == nullptr)
        return result;
    for (const juce::NamedValueSet::NamedValue& entry : object->getProperties())
    {
        const std::string name = entry.name.toString().toStdString();
        const std::string value = entry.value.toString().toStdString();
        if (!isValidHeader(name, value))
            return std::nullopt;
        result[name] = value;
    }
    return result;
}
} // namespace renderCloudClientDetail

using namespace renderCloudClientDetail;

std::string RenderCloudClient::apiBaseUrl()
{
    return netSettings().renderCloudBaseUrl + "/api";
}

std::string clippedPeerText(const std::string& text)
{
    return text.size() <= RenderCloudClient::maxLoggedPeerText ? text
                                                               : text.substr(0, RenderCloudClient::maxLoggedPeerText);
}

bool isHttpsAddress(const std::string& address)
{
    const std::optional<Origin> origin = originOf(address);
    return origin && origin->scheme == "https";
}

bool isRenderCloudOrigin(const std::string& address)
{
    const std::optional<Origin> origin = originOf(address);
    const std::optional<Origin> cloud = originOf(netSettings().renderCloudBaseUrl);
    return origin && cloud && origin->scheme == "https" && *origin == *cloud;
}

bool isValidHeader(const std::string& name, const std::string& value)
{
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return isTokenCharacter((unsigned char)c); }))
        return false;
    return value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

bool sendWithRetries(HttpRequest& request, CurlProgressFunction progress, void* progressData)
{
    for (int attempt = 0; attempt < RenderCloudClient::maxAttempts; ++attempt)
    {
        // A retry sends the body again from its start.
        if (request.body() != nullptr)
            request.body()->setPosition(0);
        const bool ok = request.send(request, progress, progressData);
        request.cancelled = request.status() == CANCELLED;
        if (ok)
            return true;
        if (request.cancelled)
            return false;
    }
    return false;
}

NIMAssetLookup::NIMAssetLookup()
    : HttpRequest(juce::URL(utf8ToJuceString((RenderCloudClient::apiBaseUrl() + "/assets").c_str())), POST,
                  nullptr, {}, RenderCloudClient::requestTimeoutSeconds, true)
{
}

void NIMAssetLookup::prepare(const std::string& accessToken, Asset& asset)
{
    const uint64_t size = asset.uploadSize();
    const bool gzipped = asset.isCompressed();
    const std::string name = asset.name().empty() ? "project" : asset.name();
    const std::string md5 = asset.md5();
    const std::string sha256 = asset.sha256();
    addParameter("gzipped", gzipped ? "true" : "false");
    addParameter("md5_hash", md5.c_str());
    addParameter("original_name", name.c_str());
    addParameter("sha256_hash", sha256.c_str());
    addParameter("size_in_bytes", std::to_string(size).c_str());
    addHeader("Authorization", ("Bearer " + accessToken).c_str());
}

NIMAssetUpload::NIMAssetUpload(const std::string& uploadAddress, const juce::var& headers, Asset& asset,
                               RenderCloudClient::UpdateListener* listener)
    : HttpRequest(uploadAddress, PUT, asset.uploadStream(), transferHeaders(headers).value_or(
                                                                std::map<std::string, std::string>()),
                  0, true),
      asset(&asset), listener(listener)
{
    // An empty value keeps the header out, so that the body goes with its length, unchunked.
    addHeader("Transfer-Encoding", "");
}

bool NIMAssetUpload::send()
{
    return sendWithRetries(*this, transferProgress, this);
}

bool NIMAssetUpload::onProgress(uint64_t bytesSoFar)
{
    if (listener == nullptr)
        return false;
    if (lastReported == 0 || bytesSoFar > lastReported)
    {
        const uint64_t delta = bytesSoFar - std::min(bytesSoFar, lastReported);
        lastReported = bytesSoFar;
        return listener->progress(*asset, bytesSoFar, delta);
    }
    // A retry starts its count again below the last report: only new bytes count.
    return listener->stopRequested();
}

NIMAssetComplete::NIMAssetComplete(const std::string& completionAddress, const std::string& accessToken)
    : HttpRequest(completionAddress, PUT, nullptr, {{"Authorization", "Bearer " + accessToken}},
                  RenderCloudClient::requestTimeoutSeconds, true)
{
}

NIMSceneUpload::NIMSceneUpload(SceneAsset& scene, const std::string& accessToken)
    : NIMSceneUpload(std::make_shared<std::string>(buildSceneJson(scene)), accessToken)
{
}

NIMSceneUpload::NIMSceneUpload(std::shared_ptr<std::string> json, const std::string& accessToken)
    : HttpRequest(juce::URL(utf8ToJuceString((RenderCloudClient::apiBaseUrl() + "/scenes").c_str())), POST,
                  std::make_shared<juce::MemoryInputStream>(json->data(), json->size(), false),
                  {{"Authorization", "Bearer " + accessToken}, {"content-type", "application/json"}},
                  RenderCloudClient::requestTimeoutSeconds, true),
      jsonText(std::move(json))
{
}

AssetLookupReply AssetLookupReply::parse(const std::string& body)
{
    const juce::var json = parsePeerJson(body);
    AssetLookupReply reply;
    reply.id = integerMember(json, "id");
    reply.ready = juce::String(textMember(json, "state")).equalsIgnoreCase("ready");
    const juce::var uploadInfo = json.getProperty("upload_info", juce::var());
    reply.uploadAddress = textMember(uploadInfo, "url");
    reply.uploadHeaders = uploadInfo.getProperty("headers", juce::var());
    reply.completionAddress = textMember(json, "upload_complete_url");
    return reply;
}

SceneReply SceneReply::parse(const std::string& body)
{
    const juce::var json = parsePeerJson(body);
    return {textMember(json, "guid"), textMember(json, "parent_guid"), textMember(json, "root_guid")};
}

std::string buildSceneJson(SceneAsset& scene)
{
    auto root = std::make_unique<juce::DynamicObject>();
    root->setProperty("source", sourceName);
    root->setProperty("source_version", sourceVersion);
    root->setProperty("filename", utf8ToJuceString(scene.fileName().c_str()));
    root->setProperty("filesize", juce::int64(scene.fileSize()));
    root->setProperty("description_asset", juce::int64(scene.id()));
    if (!scene.guid().empty())
        root->setProperty("parent_guid", utf8ToJuceString(scene.guid().c_str()));
    if (!scene.rootGuid().empty())
        root->setProperty("root_guid", utf8ToJuceString(scene.rootGuid().c_str()));

    auto targets = std::make_unique<juce::DynamicObject>();
    const std::vector<RenderTargetInfo>& renderTargets = scene.renderTargets();
    for (size_t index = 0; index < renderTargets.size(); ++index)
    {
        const RenderTargetInfo& info = renderTargets[index];
        auto target = std::make_unique<juce::DynamicObject>();
        target->setProperty("id", juce::int64(index));
        target->setProperty("name", utf8ToJuceString(info.name.c_str()));
        target->setProperty("cubemap", info.cubemap);
        target->setProperty("samples", juce::int64(info.samples));
        target->setProperty("width", juce::int64(info.width));
        target->setProperty("height", juce::int64(info.height));
        targets->setProperty(juce::Identifier(juce::String(juce::int64(index))), juce::var(target.release()));
    }
    root->setProperty("targets", juce::var(targets.release()));

    juce::Array<juce::var> assets;
    for (const std::shared_ptr<Asset>& asset : scene.assets())
        assets.add(juce::int64(asset->id()));
    root->setProperty("assets", assets);

    const AnimationInfo& animation = scene.animation();
    auto animationObject = std::make_unique<juce::DynamicObject>();
    animationObject->setProperty("num_frames", animation.numFrames);
    animationObject->setProperty("start_time", double(animation.startTime));
    animationObject->setProperty("end_time", double(animation.endTime));
    animationObject->setProperty("shutter", double(animation.shutter));
    animationObject->setProperty("fps", double(animation.fps));
    animationObject->setProperty("alignment", animation.alignment);
    root->setProperty("animation", juce::var(animationObject.release()));

    return juce::JSON::toString(juce::var(root.release()), false).toStdString();
}

bool uploadAsset(const std::string& accessToken, Asset& asset, RenderCloudClient::UpdateListener* listener)
{
    if (!asset.isReadable())
    {
        Log::error("Could not open the asset file %s", asset.name().c_str());
        return false;
    }
    NIMAssetLookup lookup;
    lookup.prepare(accessToken, asset);
    if (!sendStoppable(lookup, listener))
    {
        if (!lookup.cancelled)
            logRequestFailure("Error starting asset upload (HTTP Code %d): %s", lookup);
        return false;
    }
    const AssetLookupReply reply = AssetLookupReply::parse(lookup.replyBody());
    const int64_t id = reply.id;
    if (id == 0)
    {
        Log::error("Invalid response while uploading asset");
        return false;
    }
    if (reply.ready)
    {
        asset.setId(uint64_t(id));
        const uint64_t size = asset.uploadSize();
        return listener == nullptr || !listener->progress(asset, size, size);
    }

    const std::string& uploadAddress = reply.uploadAddress;
    const juce::var& headers = reply.uploadHeaders;
    const std::string& completionAddress = reply.completionAddress;
    if (!isHttpsAddress(uploadAddress) || !transferHeaders(headers))
    {
        Log::error("Unsafe upload address or header in the render cloud's reply for asset %s",
                   clippedPeerText(asset.name()).c_str());
        return false;
    }
    if (!isRenderCloudOrigin(completionAddress))
    {
        // The completion carries the bearer token: it goes nowhere but the render cloud.
        Log::error("Completion address outside the render cloud for asset %s: %s",
                   clippedPeerText(asset.name()).c_str(), clippedPeerText(completionAddress).c_str());
        return false;
    }

    NIMAssetUpload transfer(uploadAddress, headers, asset, listener);
    if (!transfer.send())
    {
        if (!transfer.cancelled)
            logRequestFailure("Error uploading asset (HTTP Code %d): %s", transfer);
        return false;
    }
    NIMAssetComplete completion(completionAddress, accessToken);
    if (!sendStoppable(completion, listener))
    {
        if (!completion.cancelled)
            logRequestFailure("Error finalizing asset upload (HTTP Code %d): %s", completion);
        return false;
    }
    asset.setId(uint64_t(id));
    return true;
}

bool uploadScene(const std::string& accessToken, SceneAsset& scene, RenderCloudClient::UpdateListener* listener)
{
    NIMSceneUpload request(scene, accessToken);
    if (!sendStoppable(request, listener))
    {
        if (!request.cancelled)
            logRequestFailure("Error finalizing scene upload (HTTP Code %d): %s", request);
        return false;
    }
    const SceneReply reply = SceneReply::parse(request.replyBody());
    if (reply.guid.empty())
    {
        Log::error("Invalid scene upload response");
        return false;
    }
    scene.setGuid(reply.guid);
    if (reply.parentGuid.empty() || reply.rootGuid.empty())
        return false;
    scene.setParentGuid(reply.parentGuid);
    scene.setRootGuid(reply.rootGuid);
    return true;
}

bool openNewJobPage(const std::string& sceneGuid, SystemBrowser& browser)
{
    // The GUID is escaped: whatever a peer stored there stays one query value.
    std::string address = netSettings().renderCloudBaseUrl + "/jobs/new?scene=";
    CurlRequest::appendUrlEncoded(address, sceneGuid);
    return browser.open(juce::URL::createWithoutParsing(utf8ToJuceString(address.c_str())));
}
