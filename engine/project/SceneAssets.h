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
#include "project/Asset.h"
#include "project/Package.h"
#include "project/SceneAsset.h"

class Node;
class NodeGraph;
class NodeItem;
class NodePin;
class RootNodeGraph;

struct SceneAssetRequest
{
    const char* name = nullptr;
    RootNodeGraph* rootGraph = nullptr;
    const AnimationInfo* animation = nullptr;
    // The version identifiers of the previous upload; none reads as three empty texts.
    const SceneGuids* guids = nullptr;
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
