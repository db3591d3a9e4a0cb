#pragma once
// The scene of a render-cloud upload as an asset of its own: besides its content (the scene's
// RVS text, in which every file reference becomes the file's content-addressed name) it
// carries what the scene description needs: the upload's file name and total size, the
// animation, the render targets, the file assets and the version identifiers.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "project/Asset.h"

class RootNodeGraph;

struct RenderTargetInfo
{
    RenderTargetInfo() = default;
    RenderTargetInfo(const std::string& name, bool cubemap, uint64_t samples, uint64_t width, uint64_t height)
        : name(name), cubemap(cubemap), samples(samples), width(width), height(height)
    {
    }

    std::string name;
    bool cubemap = false;
    uint64_t samples = 0;
    uint64_t width = 0;
    uint64_t height = 0;
};

struct AnimationInfo
{
    AnimationInfo() = default;
    // Computes numFrames: 1 for an empty span, else the frames that cover the span at fps.
    AnimationInfo(int32_t alignment, float shutter, float fps, float startTime, float endTime);

    int32_t alignment = 0;
    float shutter = 0.0f;
    float fps = 0.0f;
    float startTime = 0.0f;
    float endTime = 0.0f;
    int32_t numFrames = 1;
};

// GUID, parent GUID and root GUID of a scene version.
using SceneGuids = std::array<std::string, 3>;

class SceneAsset : public Asset
{
public:
    SceneAsset(const std::string& fileName, const std::string& sceneText, const AnimationInfo& animation,
               const SceneGuids& guids, std::vector<RenderTargetInfo> renderTargets,
               std::vector<std::shared_ptr<Asset>> assets, RootNodeGraph* graph);

    // Generated on first use: rewrites the file references of the upload's graph copy to
    // content-addressed names and writes the scene text again.
    std::shared_ptr<juce::InputStream> sourceStream() override;
    // The scene text as it currently is (no generation).
    uint64_t sourceSize() override { return uint64_t(text.size()); }

    const std::string& fileName() const { return sceneFileName; }
    const AnimationInfo& animation() const { return sceneAnimation; }
    const std::vector<RenderTargetInfo>& renderTargets() const { return targets; }
    const std::vector<std::shared_ptr<Asset>>& assets() const { return fileAssets; }
    RootNodeGraph* graph() const { return rootGraph; }
    const std::string& sceneText() const { return text; }
    // The text length given at construction plus the file assets' source sizes.
    uint64_t fileSize() const { return totalSize; }

    const std::string& guid() const { return guids[0]; }
    const std::string& parentGuid() const { return guids[1]; }
    const std::string& rootGuid() const { return guids[2]; }
    void setGuid(const std::string& value) { guids[0] = value; }
    void setParentGuid(const std::string& value) { guids[1] = value; }
    void setRootGuid(const std::string& value) { guids[2] = value; }

private:
    void generateSceneText();

    std::string sceneFileName;
    AnimationInfo sceneAnimation;
    std::vector<RenderTargetInfo> targets;
    std::vector<std::shared_ptr<Asset>> fileAssets;
    RootNodeGraph* rootGraph;
    uint64_t totalSize = 0;
    std::string text;
    SceneGuids guids;
};
