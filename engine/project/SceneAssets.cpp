#include "project/SceneAssets.h"

#include <algorithm>
#include <sstream>

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodePin.h"
#include "nodes/RootNodeGraph.h"
#include "project/FileData.h"
#include "project/FileReference.h"
#include "project/Package.h"
#include "project/RvsWriter.h"

namespace sceneAssetsDetail
{
constexpr int32_t cubeMapCameraMode = 2;

// The reference of an item's first file name, or an empty one.
FileReference fileReferenceOf(const NodeItem& item)
{
    const AttributeContainer& values = item.attributes();
    for (uint32_t i = 0; i < values.count(); ++i)
    {
        const AttributeValue& value = values.at(i);
        if (value.info->type != AT_FILENAME || value.info->fileAttributeId != 0)
            continue;
        const char* file = value.info->isArray ? nullptr : value.getString();
        if (file == nullptr || *file == '\0')
            return FileReference();
        FileName package;
        if (value.info->packageAttributeId != 0)
            if (const AttributeValue* packageValue = values.find(value.info->packageAttributeId))
                package = FileName(packageValue->getString());
        return FileReference(FileName(file), package);
    }
    return FileReference();
}

// Whether the item holds the file as file data it loaded itself.
bool loadedAsFileData(const NodeItem& item, const FileReference& reference)
{
    const auto* data = dynamic_cast<const FileData*>(item.fileData().get());
    return data != nullptr && data->isValid() && data->reference() == reference;
}

void collectItemAsset(std::vector<std::shared_ptr<Asset>>& assets, NodeItem& item)
{
    const FileReference reference = fileReferenceOf(item);
    if (reference.file.isEmpty() || !loadedAsFileData(item, reference) || !reference.existsAsFile())
        return;
    const std::string name = reference.toString(false);
    for (const std::shared_ptr<Asset>& asset : assets)
        if (asset->name() == name)
        {
            asset->users().push_back(&item);
            return;
        }
    std::unique_ptr<juce::InputStream> stream;
    if (reference.hasPackage())
    {
        RefPtr<Package> package = Package::open(reference.package, Package::READ, false);
        std::unique_ptr<std::istream> entry = package ? package->openInputStream(reference.file) : nullptr;
        // A packaged file that gives no stream now cannot be uploaded: left out.
        if (!entry)
            return;
        stream = std::make_unique<StdIStreamWrapper>(std::move(entry), package);
    }
    assets.push_back(std::make_shared<Asset>(name, &item, std::move(stream)));
}

RenderTargetInfo describeRenderTarget(Node& target)
{
    RenderTargetInfo info;
    info.name = target.name();
    if (NodePin* cameraPin = target.findPin(P_CAMERA))
        if (Node* camera = cameraPin->inputNode(); camera != nullptr && camera->type() == NT_CAM_PANORAMIC)
            if (NodePin* mode = camera->findPin(P_CAMERA_MODE))
                info.cubemap = mode->readInt() == cubeMapCameraMode;
    if (NodePin* kernelPin = target.findPin(P_KERNEL))
        if (Node* kernel = kernelPin->inputNode())
            if (NodePin* samples = kernel->findPin(P_MAX_SAMPLES))
                info.samples = uint64_t(std::max<int32_t>(0, samples->readInt()));
    if (NodePin* resolutionPin = target.findPin(P_RESOLUTION))
        if (Node* resolution = resolutionPin->inputNode())
            if (const AttributeValue* size = resolution->attributes().find(A_VALUE))
            {
                const Zizuza::Vec2<int> value = size->getInt2();
                info.width = uint64_t(std::max(0, value.x));
                info.height = uint64_t(std::max(0, value.y));
            }
    return info;
}
} // namespace sceneAssetsDetail

StdIStreamWrapper::StdIStreamWrapper(std::unique_ptr<std::istream> wrapped, RefPtr<Package> package)
    : stream(std::move(wrapped)), package(std::move(package))
{
    const std::istream::pos_type start = stream->tellg();
    stream->seekg(0, std::ios::end);
    totalLength = juce::int64(stream->tellg());
    stream->seekg(start);
    stream->seekg(0, std::ios::beg);
}

StdIStreamWrapper::~StdIStreamWrapper() = default;

int StdIStreamWrapper::read(void* buffer, int byteCount)
{
    if (byteCount <= 0 || stream->eof() || stream->fail() || stream->bad())
        return 0;
    stream->read(static_cast<char*>(buffer), byteCount);
    return int(stream->gcount());
}

juce::int64 StdIStreamWrapper::getPosition()
{
    return juce::int64(stream->tellg());
}

bool StdIStreamWrapper::setPosition(juce::int64 position)
{
    if (!stream->good())
        stream->clear();
    stream->seekg(std::streamoff(position), std::ios::beg);
    return stream->good();
}

void collectGraphAssets(std::vector<std::shared_ptr<Asset>>& assets, NodeGraph& graph)
{
    sceneAssetsDetail::collectItemAsset(assets, graph);
    for (const auto& entry : graph.ownedItems())
    {
        if (!graph.isItemSaved(entry.first))
            continue;
        if (entry.first->isNode())
            collectNodeAssets(assets, static_cast<Node&>(*entry.first));
        else
            collectGraphAssets(assets, static_cast<NodeGraph&>(*entry.first));
    }
}

void collectNodeAssets(std::vector<std::shared_ptr<Asset>>& assets, Node& node)
{
    sceneAssetsDetail::collectItemAsset(assets, node);
    for (uint32_t i = 0; i < node.pinCount(); ++i)
        collectPinAssets(assets, *node.pinByIndex(i));
}

void collectPinAssets(std::vector<std::shared_ptr<Asset>>& assets, NodePin& pin)
{
    NodeItem* owned = pin.ownedItem();
    if (owned == nullptr)
        return;
    if (owned->isNode())
        collectNodeAssets(assets, static_cast<Node&>(*owned));
    else
        collectGraphAssets(assets, static_cast<NodeGraph&>(*owned));
}

bool assetSizeGreater(const std::shared_ptr<Asset>& a, const std::shared_ptr<Asset>& b)
{
    return a->sourceSize() > b->sourceSize();
}

void orderAssetsForUpload(std::vector<std::shared_ptr<Asset>>& assets)
{
    std::sort(assets.begin(), assets.end(), assetSizeGreater);
    const size_t count = assets.size();
    for (size_t i = 1; i < count / 2; i += 2)
        std::swap(assets[i], assets[count - i]);
}

void collectSceneAssets(const SceneAssetRequest& request, std::vector<std::shared_ptr<Asset>>& assets,
                        std::shared_ptr<SceneAsset>& out)
{
    if (request.rootGraph == nullptr)
        return;
    RootNodeGraph& root = *request.rootGraph;
    std::ostringstream text;
    // Kept until the end: it holds the file data it stored for items that had data only in memory.
    const FileName temporary(juce::File::getSpecialLocation(juce::File::tempDirectory).getFullPathName().toStdString());
    const auto writer = std::make_unique<RvsWriter>(root, text, temporary, false, nullptr, nullptr);
    // A scene too deep for a scene file has no text to upload (the writer said why).
    if (!writer->written())
        return;
    collectGraphAssets(assets, root);
    std::vector<RenderTargetInfo> targets;
    std::vector<Node*> renderTargets;
    root.findNodes(NT_RENDERTARGET, renderTargets, true);
    for (Node* target : renderTargets)
        targets.push_back(sceneAssetsDetail::describeRenderTarget(*target));
    out = std::make_shared<SceneAsset>(request.name ? request.name : "", text.str(),
                                       request.animation ? *request.animation : AnimationInfo(),
                                       request.guids ? *request.guids : SceneGuids(), std::move(targets), assets, &root);
    assets.push_back(out);
    orderAssetsForUpload(assets);
}
