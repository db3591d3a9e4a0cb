#include "nodetypes/ImageTextureNode.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "base/FileBrowser.h"
#include "image/ImageTypeInfo.h"
#include "nodes/AttributeContainer.h"
#include "nodes/DataAttributeInfos.h"
#include "nodes/NodeConversion.h"
#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/StoredPinLookup.h"
#include "project/FileImage.h"

namespace imageTextureNodeDetail
{

constexpr uint32_t logarithmicSlider = RANGE_LOGARITHMIC_ALLOWED | RANGE_LOGARITHMIC_DEFAULT;
constexpr uint32_t since = imageTextureTransformSince;

const EnumEntry borderModes[] = {
    {0, "Wrap around"}, {4, "Mirror"}, {1, "Black color"}, {2, "White color"}, {3, "Clamp value"},
};

const NodePinInfo pins[] = {
    NodePinInfo::makeTexturePin(P_POWER, "Power", "Power/brightness", true, TexturePinDefault(false, 1.0f)),
    NodePinInfo::makeFloatPin(P_GAMMA, "Gamma", "Gamma correction coefficient", NT_FLOAT,
                              FloatRangeInfo().setScalar(logarithmicSlider, 2.2f, 0.1f, 8.0f, 0.1f, 8.0f, 0.001f)),
    NodePinInfo::makeBoolPin(P_INVERT, "Invert", "Invert image", NT_BOOL, false),
    NodePinInfo::makeTransformPin(P_TRANSFORM, "UV transform", "UV coordinate transformation", NT_TRANSFORM_VALUE,
                                  ValueRangeDefaults(2), since),
    NodePinInfo(P_PROJECTION, PT_PROJECTION, "Projection", "Projection type to use for this texture", NT_PROJ_UVW,
                since),
    NodePinInfo::makeEnumPin(P_BORDER_MODE, "Border mode",
                             "Determines the texture lookup behavior when the texture-coords fall outside [0,1]",
                             NT_ENUM, EnumPinInfo(borderModes, uint32_t(std::size(borderModes)), 0), since),
    NodePinInfo::makeFloatPin(P_SCALE, "Scale", "(deprecated) Scale", NT_FLOAT,
                              FloatRangeInfo().setVec2(logarithmicSlider, 1.0f, 0.0f, 0.001f, 1000.0f, 0.001f, 1000.0f),
                              0, since),
};

std::vector<AttributeInfo> attributeTable()
{
    std::vector<AttributeInfo> table = {
        AttributeInfo::makeFilename(
            A_PACKAGE,
            "Stores the file path of the package from which the file defined in A_FILENAME should be loaded. If left "
            "empty the data is not loaded from a package, but directly from a file.",
            AttributeId(0)),
        AttributeInfo::makeFilename(A_FILENAME, "Stores the filename of the texture image.", A_PACKAGE),
        AttributeInfo::makeBool(A_RELOAD,
                                "TRUE if the file needs a reload. After evaluation the attribute will be false again.",
                                false),
    };
    const AttributeInfoSet& image = imageAttributeInfos();
    table.insert(table.end(), image.data(), image.data() + image.count());
    return table;
}

const std::vector<AttributeInfo> attributes = attributeTable();

// Registered in this order: RGB, greyscale, alpha.
const NodeInfo rgbInfo(NT_TEX_IMAGE, PT_TEXTURE, "|Textures|RGB image", "RGB image", 4, 0, &ImageTextureNode::create,
                       pins, uint32_t(std::size(pins)), attributes.data(), uint32_t(attributes.size()));
const NodeInfo greyInfo(NT_TEX_FLOATIMAGE, PT_TEXTURE, "|Textures|Greyscale image", "Greyscale image", 5, 0,
                        &ImageTextureNode::create, pins, uint32_t(std::size(pins)), attributes.data(),
                        uint32_t(attributes.size()));
const NodeInfo alphaInfo(NT_TEX_ALPHAIMAGE, PT_TEXTURE, "|Textures|Alpha image", "Alpha image", 12, 0,
                         &ImageTextureNode::create, pins, uint32_t(std::size(pins)), attributes.data(),
                         uint32_t(attributes.size()));

const char* filePatterns(NodeType type)
{
    switch (type)
    {
    case NT_TEX_IMAGE:
    case NT_TEX_FLOATIMAGE:
        return "*.jpg;*.bmp;*.ico;*.jpg;*.jpeg;*.jng;*.lbm;*.mng;*.pbm;*.pbm;*.pcd;*.pcx;*.pgm;*.png;*.ppm;*.ras;*.tga;"
               "*.targa;*.tif;*.tiff;*.wbmp;*.psd;*.cut;*.xbm;*.xpm;*.dds;*.gif;*.hdr;*.sgi;*.exr;*.j2k;*.jp2;*.pfm;"
               "*.pic;*.pict;*.raw;*.ies";
    case NT_TEX_ALPHAIMAGE: return "*.png;*.tif;*.tiff;*.exr";
    default: return "";
    }
}

bool isImageAttribute(AttributeId id)
{
    return imageAttributeInfos().findInfo(id) != nullptr;
}

FileReference referenceOf(AttributeContainer& attributes)
{
    return FileReference(FileName(attributes.valueById(A_FILENAME).getString()),
                         FileName(attributes.valueById(A_PACKAGE).getString()));
}

void setText(AttributeContainer& attributes, AttributeId id, const std::string& text)
{
    AttributeValue& value = attributes.valueById(id);
    value.setString(text.c_str());
    attributes.noteWrite(value);
}

bool usableScale(float s)
{
    return std::isfinite(s) && std::isfinite(1.0f / s);
}

} // namespace imageTextureNodeDetail

Zizuza::Vec2<float> upgradedImageScale(Zizuza::Vec2<float> stored)
{
    using imageTextureNodeDetail::usableScale;
    Zizuza::Vec2<float> scale = stored;
    if (!usableScale(scale.x))
        scale.x = 1.0f;
    if (scale.y == 0.0f)
        scale.y = scale.x;
    if (!usableScale(scale.y))
        scale.y = 1.0f;
    return scale;
}

Zizuza::Matrix<float> imageScaleTransform(Zizuza::Vec2<float> scale)
{
    const float ix = 1.0f / scale.x;
    const float iy = 1.0f / scale.y;
    Zizuza::Matrix<float> m;
    m.m[0] = {ix, 0.0f, 0.0f, (ix - 1.0f) / 2.0f};
    m.m[1] = {0.0f, iy, 0.0f, (iy - 1.0f) / 2.0f};
    m.m[2] = {0.0f, 0.0f, 1.0f, 0.0f};
    return m;
}

ImageTextureNode::ImageTextureNode(const NodeInfo& info, NodeItemOwner* owner, const std::string& name,
                                   bool configurePins, Vec2f position)
    : Node(info, owner, name, configurePins, position)
{
    // The pins got their defaults while the node was built; environments and emitters look up
    // images by direction.
    if (configurePins && wantsSphericalProjection())
        giveSphericalProjection();
}

Node* ImageTextureNode::create(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool interactive,
                               bool configurePins, Vec2f position)
{
    auto node = std::make_unique<ImageTextureNode>(info, owner, name, configurePins, position);
    if (!interactive)
        return node.release();
    const FileName chosen = node->chooseFile("");
    if (chosen.isEmpty())
        return nullptr;
    imageTextureNodeDetail::setText(node->attributes(), A_FILENAME, chosen.toString());
    node->evaluate(false);
    const FileImage* image = node->image();
    if (!image)
        return nullptr;
    node->setName(image->reference().file.fileName());
    const AttributeValue& type = node->attributes().valueById(A_TYPE);
    if (imageTypeInfo(ImageType(type.getInt())).isHdr)
        node->pin(P_GAMMA).writeFloat(1.0f, 3);
    if (chosen.suffix(true) == ".ies")
        node->giveSphericalProjection();
    return node.release();
}

FileName ImageTextureNode::chooseFile(const std::string& titleSuffix)
{
    FileBrowseRequest request;
    request.title = "Choose new image file" + (titleSuffix.empty() ? std::string() : ": " + titleSuffix);
    request.patterns = imageTextureNodeDetail::filePatterns(type());
    request.open = true;
    request.directoryPreference = A_LAST_IMAGE_DIRECTORY;
    request.initialFile = FileName(attributes().valueById(A_FILENAME).getString());
    return browseForFile(request);
}

void ImageTextureNode::releaseFileData()
{
    setFileData(nullptr);
}

bool ImageTextureNode::isAttributeVisible(AttributeId id) const
{
    return id != A_RELOAD && !imageTextureNodeDetail::isImageAttribute(id);
}

const FileImage* ImageTextureNode::image() const
{
    return dynamic_cast<const FileImage*>(fileData().get());
}

void ImageTextureNode::useImage(const RefPtr<FileImage>& image)
{
    if (image.get() == this->image())
        return;
    setFileData(image);
    copyAttrsFrom(image->attributes(), 0);
}

bool ImageTextureNode::onEvaluate()
{
    using namespace imageTextureNodeDetail;
    AttributeContainer& values = attributes();
    const FileReference wanted = referenceOf(values);
    AttributeValue& reloadValue = values.valueById(A_RELOAD);
    const bool reload = reloadValue.getBool();
    reloadValue.setBool(false);
    values.noteWrite(reloadValue);

    if (wanted.file.isEmpty())
    {
        // The image attributes stay as they are: the node keeps showing what it last loaded.
        releaseFileData();
        return true;
    }
    const int32_t channels = type() == NT_TEX_FLOATIMAGE ? MONOCHROME : COLOUR;
    const FileImage* held = image();
    RefPtr<FileImage> loaded;
    if (reload && held && held->reference() == wanted)
        loaded = FileImage::get(wanted, channels, &held->attributes(), this);
    else if (!held || held->reference() != wanted)
        loaded = FileImage::get(wanted, channels, nullptr, this);

    if (loaded)
    {
        useImage(loaded);
        return true;
    }
    // Unchanged, or the file could not be loaded: back to what the held data says.
    values.resetAll();
    if (const FileImage* kept = image())
    {
        setText(values, A_PACKAGE, kept->reference().package.toString());
        setText(values, A_FILENAME, kept->reference().file.toString());
        copyAttrsFrom(kept->attributes(), 0);
    }
    return true;
}

bool ImageTextureNode::needsFileData() const
{
    const AttributeValue* buffer = attributes().find(A_BUFFER);
    return buffer && !buffer->getByteArray()->empty();
}

RefPtr<ItemFileData> ImageTextureNode::createFileData(std::string& name)
{
    // The saved file is named after the node, made safe to name one file.
    return FileImage::createForSave(this, name);
}

bool ImageTextureNode::wantsSphericalProjection() const
{
    if (uint32_t(version()) <= imageTextureTransformSince || !owner() || !owner()->isPin)
        return false;
    const NodePin& owningPin = *static_cast<const NodePin*>(owner());
    const Node* reader = owningPin.node();
    return reader->type() == NT_ENV_TEXTURE || (owningPin.id() == P_DISTRIBUTION && reader->outType() == PT_EMISSION);
}

void ImageTextureNode::giveSphericalProjection()
{
    NodePin& projection = pin(P_PROJECTION);
    if (NodeItem* previous = projection.ownedItem())
        projection.destroyItem(previous, false);
    else if (projection.connectedItem())
        projection.connectTo(nullptr, 0);
    projection.createNode(NT_PROJ_SPHERICAL, 0, "", false, true, Vec2f{0.0f, 0.0f});
}

void ImageTextureNode::configureEmptyPins(EvaluationMode mode)
{
    if (uint32_t(version()) < imageTextureTransformSince)
        return;
    // Only an empty projection pin is given one: a projection taken over from a replaced node stays.
    NodePin& projection = pin(P_PROJECTION);
    if (!projection.connectedItem() && wantsSphericalProjection())
        projection.createNode(NT_PROJ_SPHERICAL, 0, "", false, true, Vec2f{0.0f, 0.0f});
    Node::configureEmptyPins(mode);
}

void ImageTextureNode::upgradeFromVersion(int32_t oldVersion, const AttributeContainer*, const NodePinArray* oldPins,
                                          ConversionContext& context)
{
    if (uint32_t(oldVersion) >= imageTextureTransformSince)
        return;
    const NodePin* storedScale = findStoredPin(oldPins, P_SCALE);
    if (!storedScale)
        return;
    const Node* scaleSource = storedScale->inputNode();
    Zizuza::Vec2<float> scale{1.0f, 1.0f};
    if (scaleSource)
        if (const AttributeValue* value = scaleSource->attributes().find(A_VALUE))
            scale = upgradedImageScale(value->getFloat2());
    // Image textures that shared one scale value share one transform value afterwards.
    const auto isImageScale = [](const NodePin& reader) {
        const NodeType readerType = reader.node()->type();
        return reader.id() == P_SCALE &&
               (readerType == NT_TEX_IMAGE || readerType == NT_TEX_ALPHAIMAGE || readerType == NT_TEX_FLOATIMAGE);
    };
    retypeInputChain(const_cast<NodePin&>(*storedScale), pin(P_TRANSFORM), PT_TRANSFORM, NT_TRANSFORM_VALUE,
                     isImageScale, context);
    if (scaleSource)
        pin(P_TRANSFORM).writeMatrix(imageScaleTransform(scale), 3);
}

void ImageTextureNode::fileDataReplaced(const RefPtr<ItemFileData>& oldItem, const RefPtr<ItemFileData>& newItem)
{
    if (oldItem != fileData())
        return;
    if (newItem != oldItem)
    {
        setFileData(newItem);
        if (const auto* replacement = dynamic_cast<const FileData*>(newItem.get()))
            copyAttrsFrom(replacement->attributes(), 0);
    }
    evaluate(false);
}
