/*
 * Loads images from disk or from a package into attributes, and encodes attributes back to an
 * image file. FileImage::get answers from the cache or constructs an item, whose loadContent reads
 * the bytes, decodes them and stores the result through storeImageAttributes. For saving,
 * createForSave makes an item without a reference, the pixels are put into its attributes, and
 * saveContent encodes them. Success of a load is judged by isValid, that is, by a buffer that is
 * not empty.
 */
#include "project/FileImage.h"

#include <ostream>

#include "base/Log.h"
#include "base/RegularFile.h"
#include "image/ImageBuffer.h"
#include "nodes/AttributeContainer.h"
#include "nodes/DataAttributeInfos.h"
#include "nodes/NodeItem.h"
#include "nodes/NullObjects.h"
#include "project/Package.h"

namespace fileImageDetail
{
const NodeItem& itemOrNull(const NodeItem* item)
{
    if (item)
        return *item;
    Log::error("Tried to access null node");
    return NullNode::instance();
}
} // namespace fileImageDetail

void storeImageAttributes(AttributeContainer& attributes, ImageBuffer& image)
{
    // Attributes the container lacks are skipped, so containers with only some of the image
    // attributes work too. Each write is followed by noteWrite to tell the container of the
    // change.
    const auto set = [&attributes](AttributeId id, const auto& write) {
        if (AttributeValue* value = attributes.find(id))
        {
            write(*value);
            attributes.noteWrite(*value);
        }
    };
    set(A_SIZE, [&](AttributeValue& v) { v.setInt2(Zizuza::Vec2<int>{int(image.width()), int(image.height())}); });
    set(A_TYPE, [&](AttributeValue& v) { v.setInt(image.type()); });
    set(A_SOURCE_INFO, [&](AttributeValue& v) { v.setString(image.sourceInfo().c_str()); });
    set(A_CAN_WRAP_X, [&](AttributeValue& v) { v.setBool(image.canWrapX()); });
    set(A_CAN_WRAP_Y, [&](AttributeValue& v) { v.setBool(image.canWrapY()); });
    set(A_BUFFER, [&](AttributeValue& v) { v.setByteArray(image.takePixels()); });
}

void setImageFromMemory(NodeItem* node, const void* data, size_t size)
{
    // Decoding comes first: data that cannot be decoded leaves the node's attributes as they were.
    RefPtr<ImageBuffer> image = ImageBuffer::loadFromMemory(data, size, COLOUR);
    if (!image)
        return;
    NodeItem& target = node ? *node : static_cast<NodeItem&>(NullNode::instance());
    if (!node)
        Log::error("Tried to access null node");
    storeImageAttributes(target.attributes(), *image);
}

RefPtr<FileImage> FileImage::get(const FileReference& reference, int32_t channels, const AttributeContainer* settings,
                                 const NodeItem* requester)
{
    // The permission check precedes the cache lookup, so a requester who may not read the file
    // does not get an already cached copy either.
    if (!mayRead(reference, requester))
        return nullptr;
    // Settings can change the outcome of a load, so a cached item is used only without them. A
    // cached item of another class fails the cast and falls through to a fresh load.
    if (!settings)
        if (RefPtr<FileData> cached = findCached(reference, channelsVariant(channels)))
            if (auto* image = dynamic_cast<FileImage*>(cached.get()))
                return RefPtr<FileImage>(image);
    RefPtr<FileImage> created(new FileImage(reference, channels));
    if (settings)
        created->attributes().assignMatching(*settings);
    return created->loadAndCache() ? created : nullptr;
}

RefPtr<FileImage> FileImage::createForSave(const NodeItem* node, std::string& fileName)
{
    const NodeItem& item = fileImageDetail::itemOrNull(node);
    const AttributeValue* typeValue = item.attributes().find(A_TYPE);
    // A node without a type attribute is treated as LDR_RGBA and gets a .png name; the two HDR
    // types get .exr.
    const auto type = ImageType(typeValue ? typeValue->getInt() : LDR_RGBA);
    const bool hdr = type == HDR_RGBA || type == HDR_MONO;
    fileName = makeFileSafeName(item.name()) + (hdr ? ".exr" : ".png");
    return RefPtr<FileImage>(new FileImage(FileReference(), channelsForImageType(type)));
}

// The channel request is used twice: as the variant it separates the cache entries, and kept as a
// number it steers the decoding in loadContent.
FileImage::FileImage(const FileReference& reference, int32_t channels)
    : FileData(imageAttributeInfos(), reference, channelsVariant(channels)), requestedChannels(channels)
{
}

void FileImage::loadContent(ProgressCallback callback, void* userData)
{
    if (callback)
        callback(userData, -1);
    bool read = false;
    if (reference().hasPackage())
    {
        RefPtr<Package> package = Package::open(reference().package, Package::READ, true);
        read = package && package->readFileData(reference().file, encoded);
    }
    else
    {
        const FileName& file = reference().file;
        // A path that yields the default juce::File is refused before any reading, and files are
        // read only up to maxImageFileBytes.
        read = file.toJuceFile() != juce::File() && readRegularFile(file.toString(), maxImageFileBytes, encoded);
    }
    RefPtr<ImageBuffer> image =
        read ? ImageBuffer::loadFromMemory(encoded.getData(), encoded.getSize(), ImageChannels(requestedChannels),
                                           reference().toString(false))
             : nullptr;
    if (image)
        storeImageAttributes(attributes(), *image);
    else
    {
        // A reload starts from the pixels of the data it replaces: without new ones it must not
        // count as loaded.
        AttributeValue& pixels = attributes().valueById(A_BUFFER);
        pixels.setByteArray(nullptr);
        attributes().noteWrite(pixels);
    }
}

bool FileImage::isValid() const
{
    // The array is dereferenced without a null test, so this relies on getByteArray returning an
    // empty array after loadContent has stored null.
    const AttributeValue* buffer = attributes().find(A_BUFFER);
    return buffer && !buffer->getByteArray()->empty();
}

bool FileImage::saveContent(std::ostream& out, ProgressCallback callback, void* userData)
{
    if (callback)
        callback(userData, -1);
    const RefPtr<ConstRefArray<unsigned char>> pixels = attributes().valueById(A_BUFFER).getByteArray();
    const Zizuza::Vec2<int> size = attributes().valueById(A_SIZE).getInt2();
    const int32_t typeCode = attributes().valueById(A_TYPE).getInt();
    const std::string where = reference().toString(false);
    // Nothing is trusted: the type must be known and the buffer must hold every row.
    const bool known = typeCode >= LDR_RGBA && typeCode <= HDR_MONO && size.x > 0 && size.y > 0;
    // The row size is worked out only for a known type and positive size; otherwise it is 0, and
    // the test of known below stops before dividing by it.
    const size_t rowBytes = known ? size_t(size.x) * imageTypeInfo(ImageType(typeCode)).bytesPerPixel : 0;
    // Dividing the buffer size by the row size avoids the overflow that multiplying row size by
    // height could cause. For 3 by 2 LDR_RGBA a row is 12 bytes; a 20-byte buffer holds 20 / 12 =
    // 1 row, fewer than 2, and is refused.
    if (!known || pixels->size() / rowBytes < size_t(size.y)
        || !ImageBuffer::streamToMemory(pixels->data(), {unsigned(size.x), unsigned(size.y)}, rowBytes,
                                        ImageType(typeCode), true, encoded))
    {
        Log::error("failed to create image file \"%s\"", where.c_str());
        return false;
    }
    // The whole image is encoded in memory first, so a failed encoding writes nothing to the
    // stream.
    out.write(static_cast<const char*>(encoded.getData()), std::streamsize(encoded.getSize()));
    if (out.fail())
    {
        Log::error("failed to stream image file \"%s\"", where.c_str());
        return false;
    }
    return true;
}
