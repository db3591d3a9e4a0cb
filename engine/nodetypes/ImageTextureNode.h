#pragma once
// Image textures: an image file (on disk or inside a package) decoded through the shared file
// data cache and copied into the node's image attributes. One class serves the RGB, alpha and
// greyscale image types; the greyscale image reads its file as one channel.

#include <string>

#include "base/ApiRecords.h"
#include "nodes/ItemFileData.h"
#include "nodes/Node.h"

class FileImage;

// Items stored before this version had a deprecated two-component scale in place of the UV
// transform, projection and border mode pins.
constexpr uint32_t imageTextureTransformSince = 1210000;

class ImageTextureNode : public Node
{
public:
    ImageTextureNode(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool configurePins,
                     Vec2f position);

    // With interactive set the user chooses the file first; no node results when the choice is
    // cancelled or the file cannot be loaded.
    static Node* create(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool interactive,
                        bool configurePins, Vec2f position);

    FileName chooseFile(const std::string& titleSuffix) override;
    void releaseFileData() override;
    bool isAttributeVisible(AttributeId id) const override;
    bool onEvaluate() override;
    bool needsFileData() const override;
    RefPtr<ItemFileData> createFileData(std::string& name) override;
    void configureEmptyPins(EvaluationMode mode) override;
    void upgradeFromVersion(int32_t oldVersion, const AttributeContainer* oldAttributes, const NodePinArray* oldPins,
                            ConversionContext& context) override;
    bool followsFileData() const override { return true; }
    void fileDataReplaced(const RefPtr<ItemFileData>& oldItem, const RefPtr<ItemFileData>& newItem) override;

    // The file data the node uses, or null.
    const FileImage* image() const;

private:
    bool wantsSphericalProjection() const;
    void giveSphericalProjection();
    void useImage(const RefPtr<FileImage>& image);
};

// The scale a deprecated scale pin stands for: a Y of 0 means the X; components that are 0 or
// whose reciprocal is not finite count as 1, so the upgrade never writes an infinite matrix.
Zizuza::Vec2<float> upgradedImageScale(Zizuza::Vec2<float> stored);
// The UV transform of a deprecated scale: a scaling by 1/s about the point (-0.5, -0.5).
Zizuza::Matrix<float> imageScaleTransform(Zizuza::Vec2<float> scale);
