#include "project/SceneAsset.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "base/FileName.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/NodeItem.h"
#include "nodes/RootNodeGraph.h"
#include "project/RvsWriter.h"

namespace sceneAssetDetail
{
constexpr double frameEpsilon = 0.0001;

// A frame count that is not a number counts one frame; beyond the range it saturates.
int32_t saturatedFrameCount(float frames)
{
    if (std::isnan(frames))
        return 1;
    if (frames >= float(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (frames <= float(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(frames);
}

void pointAtPlainFile(NodeItem& item, const std::string& path)
{
    AttributeContainer& values = item.attributes();
    if (AttributeValue* file = values.find(A_FILENAME))
    {
        file->setString(path.c_str());
        values.noteWrite(*file);
    }
    if (AttributeValue* package = values.find(A_PACKAGE))
    {
        package->setString("");
        values.noteWrite(*package);
    }
}
} // namespace sceneAssetDetail

AnimationInfo::AnimationInfo(int32_t alignment, float shutter, float fps, float startTime, float endTime)
    : alignment(alignment), shutter(shutter), fps(fps), startTime(startTime), endTime(endTime)
{
    if (startTime == endTime)
    {
        numFrames = 1;
        return;
    }
    const float span = (endTime - startTime) * fps;
    const float lowered = float(double(span) - sceneAssetDetail::frameEpsilon);
    numFrames = sceneAssetDetail::saturatedFrameCount(std::ceil(lowered) + 1.0f);
}

SceneAsset::SceneAsset(const std::string& fileName, const std::string& sceneText, const AnimationInfo& animation,
                       const SceneGuids& guids, std::vector<RenderTargetInfo> renderTargets,
                       std::vector<std::shared_ptr<Asset>> assets, RootNodeGraph* graph)
    : sceneFileName(fileName), sceneAnimation(animation), targets(std::move(renderTargets)),
      fileAssets(std::move(assets)), rootGraph(graph), totalSize(sceneText.size()), text(sceneText), guids(guids)
{
    for (const std::shared_ptr<Asset>& asset : fileAssets)
        totalSize += asset->sourceSize();
}

std::shared_ptr<juce::InputStream> SceneAsset::sourceStream()
{
    if (!source)
        generateSceneText();
    return source;
}

void SceneAsset::generateSceneText()
{
    const FileName baseDirectory(
        juce::File::getSpecialLocation(juce::File::tempDirectory).getFullPathName().toStdString());
    for (const std::shared_ptr<Asset>& asset : fileAssets)
    {
        const std::string path = FileName(baseDirectory, FileName(asset->contentAddressedName())).toString();
        for (NodeItem* user : asset->users())
            if (user != nullptr)
                sceneAssetDetail::pointAtPlainFile(*user, path);
    }
    std::ostringstream out;
    if (rootGraph != nullptr)
        RvsWriter writer(*rootGraph, out, baseDirectory, true, nullptr, nullptr);
    text = out.str();
    source = std::make_shared<juce::MemoryInputStream>(text.data(), text.size(), true);
}
