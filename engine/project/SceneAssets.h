#pragma once
// Everything a render-cloud upload of a scene needs in one call: the scene as RVS text and every
// file it uses, each once with its users, ordered for upload.
//
// Only files that an item actually loaded as its own file data (an image an image node decoded,
// a mesh a mesh node read) are listed: a scene that merely names a file in some file-name
// attribute cannot put that file (a key, a password file) into an upload.

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include <juce_core/juce_core.h>

#include "nodes/RefCounter.h"
#include "project/Package.h"

class Node;
class NodeGraph;
class NodeItem;
class NodePin;
class RootNodeGraph;

// The upload's animation settings, passed through unchanged.
struct SceneAnimation
{
    int32_t alignment = 0;
    float shutter = 0.0f;
    float framesPerSecond = 0.0f;
    float startTime = 0.0f;
    float endTime = 0.0f;
    int32_t frameCount = 0;
};

struct SceneAssetRequest
{
    const char* name = nullptr;
    RootNodeGraph* rootGraph = nullptr;
    const SceneAnimation* animation = nullptr;
    // Three identifier texts of the upload, passed through unchanged.
    const std::string* texts = nullptr;
};

struct RenderTargetInfo
{
    std::string name;
    bool cubeMap = false;
    int32_t samples = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// A standard input stream as a JUCE one; a packaged entry's package may ride along, so that a
// legacy package outlives the stream over its bytes.
class StdIStreamWrapper : public juce::InputStream
{
public:
    explicit StdIStreamWrapper(std::unique_ptr<std::istream> stream, RefPtr<Package> package = nullptr);
    ~StdIStreamWrapper() override;

    juce::int64 getTotalLength() override { return totalLength; }
    bool isExhausted() override { return stream->eof(); }
    int read(void* buffer, int byteCount) override;
    juce::int64 getPosition() override;
    bool setPosition(juce::int64 position) override;

private:
    std::unique_ptr<std::istream> stream;
    RefPtr<Package> package;
    juce::int64 totalLength = 0;
};

class Asset
{
public:
    // Without a stream the asset reads the file the name names.
    Asset(const std::string& name, NodeItem* firstUser, std::unique_ptr<juce::InputStream> stream);
    virtual ~Asset();
    Asset(const Asset&) = delete;
    Asset& operator=(const Asset&) = delete;

    const std::string& name() const { return assetName; }
    std::vector<NodeItem*>& users() { return assetUsers; }
    // The raw input's length in bytes; 0 when it cannot be read.
    virtual int64_t size() const;
    juce::InputStream* input() const { return stream.get(); }

private:
    std::string assetName;
    std::vector<NodeItem*> assetUsers;
    std::unique_ptr<juce::InputStream> stream;
};

class SceneAsset : public Asset
{
public:
    SceneAsset(const std::string& name, std::string sceneText, const SceneAnimation* animation,
               const std::string* texts, std::vector<RenderTargetInfo> renderTargets,
               std::vector<std::shared_ptr<Asset>> assets, RootNodeGraph* rootGraph);

    int64_t size() const override { return int64_t(text.size()); }
    const std::string& sceneText() const { return text; }
    const std::vector<RenderTargetInfo>& renderTargets() const { return targets; }
    const std::vector<std::shared_ptr<Asset>>& assets() const { return fileAssets; }
    const SceneAnimation* animation() const { return sceneAnimation; }
    const std::string* texts() const { return uploadTexts; }
    RootNodeGraph* rootGraph() const { return root; }

private:
    std::string text;
    const SceneAnimation* sceneAnimation;
    const std::string* uploadTexts;
    std::vector<RenderTargetInfo> targets;
    std::vector<std::shared_ptr<Asset>> fileAssets;
    RootNodeGraph* root;
};

// Writes the scene, lists its files and render targets and orders everything for upload.
void collectSceneAssets(const SceneAssetRequest& request, std::vector<std::shared_ptr<Asset>>& assets,
                        std::shared_ptr<SceneAsset>& out);
void collectGraphAssets(std::vector<std::shared_ptr<Asset>>& assets, NodeGraph& graph);
void collectNodeAssets(std::vector<std::shared_ptr<Asset>>& assets, Node& node);
void collectPinAssets(std::vector<std::shared_ptr<Asset>>& assets, NodePin& pin);
bool assetSizeGreater(const std::shared_ptr<Asset>& a, const std::shared_ptr<Asset>& b);
// Largest first, then every second entry of the first half swapped with its mirror, so that
// large and small files alternate over the upload.
void orderAssetsForUpload(std::vector<std::shared_ptr<Asset>>& assets);
