#pragma once
// Image textures: the image records their pixels become (shared between nodes that show the same
// pixels the same way), the links from entries to records, and the entries of the RGB, alpha and
// greyscale image textures. Any edit of an image node rebuilds all records and links.

#include <cstdint>

class Node;
class ShaderSystem;
struct ShaderImage;
struct ShaderInfo;
struct UpdateBinding;

// Width and height of an image must fit the 16-bit size words of its entry.
constexpr int32_t largestImageSide = 65535;

class ImageTextureCompilers
{
public:
    // The node's image record (found or appended) with its position and the entry code; null, with
    // both outputs 0xFFFE, when the node's pixels cannot make one. The pointer is valid until
    // the image array is next written.
    static const ShaderImage* addImage(ShaderSystem& system, Node& node, uint16_t& imageIndex, uint16_t& entryCode);
    // Drops every record and link and makes them again in the order of the image node list,
    // rewriting code and size words of every image texture entry.
    static void relinkImages(ShaderSystem& system, const UpdateBinding& binding);
    static void compileImageTexture(ShaderSystem& system, ShaderInfo& entry);
};

// The entry code of an image texture type with pixels of an image type (shaderCode::rgbImage to
// alphaImageHdr), or 0 for a pair that does not go together.
uint16_t imageEntryCode(int32_t nodeType, int32_t imageType);
