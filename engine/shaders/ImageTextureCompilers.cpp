/*
 * Turns the pixels of image nodes into shared image records, and the nodes into entries linked to
 * them. For each entry linkImage asks addImage for a record, which checks the pixels, looks up the
 * code and then shares a matching record or appends one. The image array, the link array and the
 * image node list belong to the ShaderSystem: compileImageTexture adds to them, and relinkImages
 * drops the first two and refills them from the third. A node without usable pixels still gets an
 * entry, with noImageCode and size 0.
 */
#include "shaders/ImageTextureCompilers.h"

#include <utility>

#include "base/Log.h"
#include "contract/ShaderCodes.h"
#include "contract/ShaderWords.h"
#include "image/ImageTypeInfo.h"
#include "nodes/AttributeContainer.h"
#include "nodes/IdNameRegistry.h"
#include "nodes/Node.h"
#include "project/FileImage.h"
#include "shaders/ProjectionCompilers.h"
#include "shaders/ShaderSystem.h"

namespace imageTextureCompilersDetail
{
// The code an entry gets when no image can be made; its size words are 0.
constexpr uint16_t noImageCode = shaderCode::rgbImageHdr;

struct CodeRow
{
    NodeType nodeType;
    ImageType imageType;
    uint16_t code;
};

// A pair without a row has no code: LDR_RGBA pixels on NT_TEX_FLOATIMAGE give 0, and addImage then
// refuses the image.
const CodeRow codeRows[] = {
    {NT_TEX_IMAGE, LDR_RGBA, shaderCode::rgbImage},
    {NT_TEX_IMAGE, HDR_RGBA, shaderCode::rgbImageHdr},
    {NT_TEX_FLOATIMAGE, LDR_MONO, shaderCode::greyImage},
    {NT_TEX_FLOATIMAGE, HDR_MONO, shaderCode::greyImageHdr},
    {NT_TEX_ALPHAIMAGE, LDR_RGBA, shaderCode::alphaImage},
    {NT_TEX_ALPHAIMAGE, HDR_RGBA, shaderCode::alphaImageHdr},
};

// Buffers are compared by address, so equal bytes in two buffers make two records. Wrap flags and
// file are left out: a shared record keeps those of the node that made it, apart from flags
// cleared later.
bool sameImage(const ShaderImage& a, const ShaderImage& b)
{
    return a.pixels.get() == b.pixels.get() && a.type == b.type && a.size.x == b.size.x && a.size.y == b.size.y;
}

ShaderImage candidateOf(Node& node)
{
    // Compilers read under the edit lock beside the editing thread: the const view makes no value.
    const AttributeContainer& attributes = std::as_const(node).attributes();
    ShaderImage image;
    image.pixels = attributes.valueById(A_BUFFER).getByteArray();
    image.size = attributes.valueById(A_SIZE).getInt2();
    image.type = attributes.valueById(A_TYPE).getInt();
    image.wrapX = attributes.valueById(A_CAN_WRAP_X).getBool();
    image.wrapY = attributes.valueById(A_CAN_WRAP_Y).getBool();
    // Null when the node's file data is of another kind or there is none.
    image.file = RefPtr<FileImage>(dynamic_cast<FileImage*>(node.fileData().get()));
    return image;
}

bool validSide(int32_t side)
{
    return side > 0 && side <= largestImageSide;
}

// Null with an error line when the pixels cannot hold an image of the record's size and type.
bool fitsItsPixels(const ShaderImage& image, const Node& node)
{
    if (!validSide(image.size.x) || !validSide(image.size.y))
    {
        Log::error("Image size %d x %d of %s is outside 1 to %d pixels", image.size.x, image.size.y,
                   describeItem(&node).c_str(), int(largestImageSide));
        return false;
    }
    // Sides below 2^16 and at most 16 bytes a pixel: the product stays far inside 64 bits.
    const uint64_t needed = uint64_t(image.size.x) * uint64_t(image.size.y) *
                            imageTypeInfo(ImageType(image.type)).bytesPerPixel;
    // Spare bytes are accepted, a shortage is not: 2 x 3 pixels of 4 bytes need 24, so 25 pass and
    // 23 fail.
    if (image.pixels->size() < needed)
    {
        reportError("Image type and image size don't match image buffer size");
        return false;
    }
    return true;
}

// Clears the wrap flags a border or a spherical projection rules out; never sets one.
void applyWrapRules(ShaderImage& image, Node& node)
{
    if (node.pin(P_BORDER_MODE).readInt() != 0)
    {
        image.wrapX = false;
        image.wrapY = false;
    }
    Node* projection = node.pin(P_PROJECTION).inputNode();
    if (projection && projection->type() == NT_PROJ_SPHERICAL)
    {
        // The second row alone yields y, and 0 1 0 0 passes it through unchanged. The other rows
        // may scale or shift x and z without effect here, while a row of 0 1 0 0.5 keeps the flag.
        const Zizuza::Vec4<float> row = projection->pin(P_TRANSFORM).readMatrix().m[1];
        if (row.x == 0.0f && row.y == 1.0f && row.z == 0.0f && row.w == 0.0f)
            image.wrapY = false;
    }
}

// The casts lose nothing: a size that comes from a record has passed validSide, and the only other
// one is 0 x 0. The texture index stays noneOperand because the link, not this word, leads to the
// image.
void writeImageWords(ShaderSystem& system, uint16_t entry, uint16_t code, Zizuza::Vec2<int> size)
{
    system.setWord(entry, imageWord::code, code);
    system.setWord(entry, imageWord::textureIndex, noneOperand);
    system.setWord(entry, imageWord::width, uint16_t(size.x));
    system.setWord(entry, imageWord::height, uint16_t(size.y));
}

// The entry's code and image size, with its link when a record could be made.
void linkImage(ShaderSystem& system, Node& node, uint16_t entry, uint16_t& code, Zizuza::Vec2<int>& size)
{
    uint16_t imageIndex = noneOperand;
    const ShaderImage* record = ImageTextureCompilers::addImage(system, node, imageIndex, code);
    if (!record)
    {
        // addImage leaves noneOperand in code when it fails; this replaces it, so the entry's code
        // word gets a real code.
        code = noImageCode;
        size = {0, 0};
        return;
    }
    size = record->size;
    system.imageLinkArray().write().push_back(ImageLink{entry, imageIndex});
}
} // namespace imageTextureCompilersDetail

uint16_t imageEntryCode(int32_t nodeType, int32_t imageType)
{
    for (const imageTextureCompilersDetail::CodeRow& row : imageTextureCompilersDetail::codeRows)
        if (row.nodeType == nodeType && row.imageType == imageType)
            return row.code;
    return 0;
}

// Both outputs are set to noneOperand first, so each early return leaves them that way. The checks
// come before the search, so a refused image never adds a record.
const ShaderImage* ImageTextureCompilers::addImage(ShaderSystem& system, Node& node, uint16_t& imageIndex,
                                                   uint16_t& entryCode)
{
    using namespace imageTextureCompilersDetail;
    imageIndex = noneOperand;
    entryCode = noneOperand;
    const ShaderImage candidate = candidateOf(node);
    // No pixels: an empty texture, nothing to report.
    if (candidate.pixels->empty() || !fitsItsPixels(candidate, node))
        return nullptr;
    RefVector<ShaderImage>& images = system.imageArray().write();
    const uint16_t code = imageEntryCode(node.type(), candidate.type);
    if (code == 0)
    {
        reportError("Invalid image type %d for node type %s", candidate.type,
                    IdNameRegistry::instance().nodeTypeName(node.type()));
        return nullptr;
    }
    size_t index = 0;
    while (index < images.size() && !sameImage(images[index], candidate))
        ++index;
    if (index == images.size())
    {
        // Checked before the append, so the list never outgrows what an operand can name. Nodes
        // that match an existing record still get it when the list is full.
        if (index > largestOperand)
        {
            Log::error("Shader images full: %s gets no image", describeItem(&node).c_str());
            return nullptr;
        }
        images.push_back(candidate);
    }
    // Runs for a found record too, so a border on one node clears the flags for all that share it.
    // As nothing here sets a flag again, only a rebuild from the nodes' attributes can bring it
    // back.
    applyWrapRules(images[index], node);
    imageIndex = uint16_t(index);
    entryCode = code;
    return &images[index];
}

void ImageTextureCompilers::relinkImages(ShaderSystem& system, const UpdateBinding&)
{
    // The reference is dropped instead of the list being emptied, so a snapshot taken earlier
    // keeps its records and links.
    system.imageArray().data = nullptr;
    system.imageArray().stamp();
    system.imageLinkArray().data = nullptr;
    system.imageLinkArray().stamp();
    // A copy: the list does not change here, but the walk must not depend on that.
    const std::vector<Node*> nodes = system.imageNodeList();
    for (Node* node : nodes)
    {
        const ShaderInfo* info = system.findInfo(node);
        if (!info)
            continue;
        uint16_t code = noneOperand;
        Zizuza::Vec2<int> size{0, 0};
        imageTextureCompilersDetail::linkImage(system, *node, info->index, code, size);
        // Only code, texture index and size are rewritten; the power, gamma, projection and border
        // words keep what the compile and their own bindings gave them.
        imageTextureCompilersDetail::writeImageWords(system, info->index, code, size);
    }
}

void ImageTextureCompilers::compileImageTexture(ShaderSystem& system, ShaderInfo& entry)
{
    using namespace imageTextureCompilersDetail;
    Node& node = *entry.node;
    uint16_t code = noneOperand;
    Zizuza::Vec2<int> size{0, 0};
    linkImage(system, node, entry.index, code, size);
    // Listed even when no image could be made: relinkImages walks this list, so a later edit that
    // brings usable pixels still reaches the entry.
    system.imageNodeList().push_back(&node);
    writeImageWords(system, entry.index, code, size);
    system.setWord(entry.index, imageWord::power,
                   system.compileTexture(heldItem(node, P_POWER), system.defaults().texture));
    system.setWord(entry.index, imageWord::gamma,
                   system.compileFloatValue(heldItem(node, P_GAMMA), system.defaults().gamma));
    system.setWord(entry.index, imageWord::projection,
                   ProjectionCompilers::compileProjection(system, entry, P_PROJECTION, coordinateSource::uvSet1));
    // Two pins share this word, each bound to its own bits, so it starts at 0. Invert on with
    // border mode 2 gives 0x0102.
    system.setWord(entry.index, imageWord::border, 0);
    system.bindPinValue(entry, imageWord::border, P_INVERT, imageWord::borderInvert);
    system.bindPinValue(entry, imageWord::border, P_BORDER_MODE, imageWord::borderModeBits);
    // The callback ignores its binding and rebuilds everything, so an edit of one image node also
    // updates the indices of the others.
    UpdateBinding relink;
    relink.callback = &ImageTextureCompilers::relinkImages;
    relink.target = &entry;
    entry.bindings.push_back(relink);
}
