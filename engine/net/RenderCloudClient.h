#pragma once
// The render cloud's REST interface: one asset's lookup, transfer and completion, the scene
// description, and the page for a new render job. The bearer token goes only to the render
// cloud's own origin; the transfer goes to the storage address the lookup named, with its
// headers and without the token. Every request is tried up to three times at once, except
// after an abort through its progress hook.

#include "net/HttpRequest.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <string>

class Asset;
class SceneAsset;
class SystemBrowser;

class RenderCloudClient
{
public:
    class UpdateListener
    {
    public:
        // True stops the transfer. delta is the bytes since the previous report.
        virtual bool progress(Asset& asset, uint64_t bytes, uint64_t delta) = 0;
        virtual ~UpdateListener() = default;
        // Asked at every transfer callback that reports nothing new, and while the lookup, the
        // completion or the scene creation waits on the service, so that a stop is seen while a
        // request stalls.
        virtual bool stopRequested() { return false; }
    };

    static constexpr uint64_t requestTimeoutSeconds = 30;
    static constexpr int maxAttempts = 3;
    // Texts from the peer are cut to this many bytes before they reach a log line.
    static constexpr size_t maxLoggedPeerText = 1000;

    // The service base address of the settings followed by "/api".
    static std::string apiBaseUrl();
};

class NIMAssetLookup : public HttpRequest
{
public:
    NIMAssetLookup();
    void prepare(const std::string& accessToken, Asset& asset);
};

class NIMAssetUpload : public HttpRequest
{
public:
    NIMAssetUpload(const std::string& uploadAddress, const juce::var& headers, Asset& asset,
                   RenderCloudClient::UpdateListener* listener);
    bool send();
    // The progress hook: true stops the transfer.
    bool onProgress(uint64_t bytesSoFar);

private:
    Asset* asset;
    RenderCloudClient::UpdateListener* listener;
    uint64_t lastReported = 0;
};

class NIMAssetComplete : public HttpRequest
{
public:
    NIMAssetComplete(const std::string& completionAddress, const std::string& accessToken);
};

class NIMSceneUpload : public HttpRequest
{
public:
    NIMSceneUpload(SceneAsset& scene, const std::string& accessToken);

private:
    NIMSceneUpload(std::shared_ptr<std::string> json, const std::string& accessToken);
    std::shared_ptr<std::string> jsonText;
};

// What the asset lookup's reply says: the asset's identifier (0 when it names none), whether the
// cloud holds the asset already, and else where its bytes go, with which headers, and where its
// upload is completed. A reply that is no JSON says nothing.
struct AssetLookupReply
{
    int64_t id = 0;
    bool ready = false;
    std::string uploadAddress;
    juce::var uploadHeaders;
    std::string completionAddress;

    static AssetLookupReply parse(const std::string& body);
};

// The scene creation reply's version identifiers, empty where it has none.
struct SceneReply
{
    std::string guid;
    std::string parentGuid;
    std::string rootGuid;

    static SceneReply parse(const std::string& body);
};

std::string buildSceneJson(SceneAsset& scene);
// True when the render cloud holds the asset and its identifier is set. The listener (or null)
// hears the transfer's progress, and its stop ends the lookup and the completion as well.
bool uploadAsset(const std::string& accessToken, Asset& asset, RenderCloudClient::UpdateListener* listener);
// True when the scene was created and its three version identifiers are stored in it; a stop the
// listener (or null) asks for ends the request, silently.
bool uploadScene(const std::string& accessToken, SceneAsset& scene,
                 RenderCloudClient::UpdateListener* listener = nullptr);
bool openNewJobPage(const std::string& sceneGuid, SystemBrowser& browser);

// Sends under the retry rule; true on success.
bool sendWithRetries(HttpRequest& request, CurlProgressFunction progress = nullptr, void* progressData = nullptr);
// At most maxLoggedPeerText bytes of a text that came from the peer.
std::string clippedPeerText(const std::string& text);
// Whether the address is https and has the render cloud's scheme, host and port.
bool isRenderCloudOrigin(const std::string& address);
bool isHttpsAddress(const std::string& address);
// An HTTP header name of token characters only, and a value without CR, LF or NUL.
bool isValidHeader(const std::string& name, const std::string& value);
