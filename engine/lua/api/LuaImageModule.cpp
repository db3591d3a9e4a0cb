// The module "image": script images (a counted reference to an ImageBuffer in a userdata),
// created empty, loaded from files or Base64 text, read and written pixel by pixel, and saved
// as PNG (LDR types) or EXR (HDR types).
#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Base64.h"
#include "base/FileName.h"
#include "image/ImageBuffer.h"
#include "image/ImageSaveJob.h"
#include "image/ImageSaveQueue.h"
#include "lua/LuaApiContext.h"
#include "lua/LuaApiRegistry.h"
#include "lua/LuaCArray.h"
#include "lua/LuaChecks.h"
#include "lua/LuaImageProperties.h"
#include "lua/LuaValueConversion.h"
#include "lua/LuaPathAccess.h"
#include "lua/api/LuaModuleDeclaration.h"

namespace luaImageModule
{
constexpr const char* moduleName = "image";
constexpr const char* imageMetatable = "zizuza.image";

// The property reader keeps the low 32 bits of an integer, so a side of 2^32 + 1 would come
// back as 1: sides are checked on the script's numbers first.
bool sizeEntriesFitInt32(lua_State* L, int index)
{
    // A non-table is not judged here: create calls luaReadProperties first, and that has already
    // raised "Expecting a table with properties."
    if (!lua_istable(L, index))
        return true;
    // The key pushed here moves the stack top, so index has to count from the bottom; -1 would
    // name the string instead of the table.
    lua_pushliteral(L, "size");
    lua_rawget(L, index);
    bool fit = true;
    if (lua_istable(L, -1))
        for (int entry = 1; entry <= 2; ++entry)
        {
            lua_rawgeti(L, -1, entry);
            if (lua_type(L, -1) == LUA_TNUMBER)
            {
                const lua_Number side = lua_tonumber(L, -1);
                // The bounds lie one outside int32_t, computed as lua_Number to avoid integer
                // overflow, so 2147483647 passes and 4294967297 does not. A NaN fails the
                // comparisons and so does not fit. Zero and negative sides pass here and are
                // refused when the image is made.
                fit = fit && side > lua_Number(INT32_MIN) - 1 && side < lua_Number(INT32_MAX) + 1;
            }
            lua_pop(L, 1);
        }
    lua_pop(L, 1);
    return fit;
}

// The pixel bytes an image of the properties takes; 0 for properties no image is made from.
uint64_t pixelBytesOf(const LuaProperties& properties)
{
    const LuaValueArray& size = properties.get("size").arrayValue();
    const int64_t width = size.size() > 0 ? size.at(0).getInt() : 0;
    const int64_t height = size.size() > 1 ? size.at(1).getInt() : 0;
    // Read as unsigned, a negative type becomes a huge number, so the one comparison with
    // HDR_MONO, the highest type, refuses -1 as well as 4 before imageTypeInfo is asked about it.
    const uint32_t type = uint32_t(properties.get("type").value().getInt());
    if (width < 1 || height < 1 || type > HDR_MONO)
        return 0;
    // Multiplied in 64 bits: 65536 x 65536 pixels are 4294967296, which 32 bits would turn into 0,
    // and the budget would be asked for nothing.
    return uint64_t(width) * uint64_t(height) * imageTypeInfo(ImageType(type)).bytesPerPixel;
}

// A scene script's images count against its budget: a new one before its pixels are made, a
// decoded one before the script gets it.
void reserveImage(lua_State* L, uint64_t bytes)
{
    if (LuaApiContext* context = LuaApiContext::get(L))
        context->reserveImageBytes(L, bytes);
}

int create(lua_State* L)
{
    // This set has no image behind it and supplies the defaults: a table with only `size` gives an
    // image of type 0, LDR_RGBA.
    LuaImageProperties properties{RefPtr<ImageBuffer>()};
    luaReadProperties(L, 1, properties);
    RefPtr<ImageBuffer> image;
    // Sides that do not fit leave image null and end in the same error as properties
    // createImageFromProperties refuses. For size {0, 10} the reservation is 0 bytes and the
    // refusal comes from the creation.
    if (sizeEntriesFitInt32(L, 1))
    {
        reserveImage(L, pixelBytesOf(properties));
        image = createImageFromProperties(properties);
    }
    if (!image)
        luaL_error(L, "failed to create image");
    luaPushImage(L, image);
    return 1;
}

// The number is cast without a range check. An unknown value such as 4 makes the loaders return
// null, so the script sees an ordinary load failure.
ImageChannels checkChannels(lua_State* L, int index)
{
    return ImageChannels(luaCheckInt(L, index));
}

int load(lua_State* L)
{
    const char* path = luaCheckString(L, 1);
    const ImageChannels channels = checkChannels(L, 2);
    luaCheckPathAccess(L, path, LuaPathAccess::READ_WHOLE);
    RefPtr<ImageBuffer> image = ImageBuffer::loadFromFile(FileName(path), channels);
    if (!image)
        luaL_error(L, "failed to load image \"%s\"", path);
    reserveImage(L, image->pixelByteCount());
    luaPushImage(L, image);
    return 1;
}

int fromBase64(lua_State* L)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const ImageChannels channels = checkChannels(L, 2);
    const std::string bytes = base64Decode(text, length);
    // Text that is not Base64 gets no error of its own: whatever decoding leaves is no image, so
    // '!!!!' ends in the load error below.
    RefPtr<ImageBuffer> image = ImageBuffer::loadFromMemory(bytes.data(), bytes.size(), channels);
    if (!image)
        luaL_error(L, "failed to load image from string");
    reserveImage(L, image->pixelByteCount());
    luaPushImage(L, image);
    return 1;
}

// The name the image is written to: the suffix of its format replaces the one given. Scene
// scripts may write it only inside their project's folder.
FileName saveName(lua_State* L, const ImageBuffer& image, int index)
{
    FileName name(luaCheckString(L, index));
    // The suffix is set before the access check, so the path checked is the one later written:
    // "a.jpg" becomes "a.png" for an LDR image and "a.exr" for an HDR one.
    name.setSuffix(imageTypeInfo(image.type()).isHdr ? ".exr" : ".png");
    luaCheckPathAccess(L, name.toString(), LuaPathAccess::WRITE);
    return name;
}

int save(lua_State* L)
{
    const RefPtr<const ImageBuffer> image = luaCheckConstImage(L, 1);
    const FileName name = saveName(L, *image, 2);
    // The charge comes before the write and counts uncompressed pixels, not the file's size: 4 x 3
    // HDR_RGBA pixels count 12 * 16 = 192 bytes.
    if (LuaApiContext* context = LuaApiContext::get(L))
        context->chargeFileBytes(L, image->pixelByteCount());
    if (!image->saveToFile(name))
        luaL_error(L, "failed to save image to \"%s\"", name.toString().c_str());
    return 0;
}

int saveAsync(lua_State* L)
{
    const RefPtr<const ImageBuffer> image = luaCheckConstImage(L, 1);
    const FileName name = saveName(L, *image, 2);
    // A relative name is refused as `save` refuses it; a save job would write it wherever the
    // process's working folder happens to be.
    if (!name.isAbsolute())
        return 0;
    // Each queued save holds a copy of the pixels until it is written.
    if (LuaApiContext* context = LuaApiContext::get(L))
    {
        // The copy counts as engine memory and the file as written bytes; save, which queues no
        // copy, charges only the second.
        context->chargeEngineBytes(L, image->pixelByteCount());
        context->chargeFileBytes(L, image->pixelByteCount());
    }
    queueImageSave(image->createSaveJob(name, -1));
    return 0;
}

// Only a userdata of this module is released, and only once: the slot is cleared, so a second
// call (a script may call __gc itself) and the collector's later call find nothing to release.
int gc(lua_State* L)
{
    // luaL_testudata returns null for a value that is no image userdata, where luaL_checkudata
    // would raise; __gc(5) therefore does nothing.
    auto** slot = static_cast<ImageBuffer**>(luaL_testudata(L, 1, imageMetatable));
    // The slot's content is read only after the userdata has proved to be just one pointer in
    // size.
    if (slot == nullptr || lua_objlen(L, 1) != sizeof(ImageBuffer*) || *slot == nullptr)
        return 0;
    ImageBuffer* image = *slot;
    *slot = nullptr;
    // The context's record is a reference of its own and is dropped too. It goes first, while the
    // userdata's reference still keeps the image alive for the call.
    if (LuaApiContext* context = LuaApiContext::get(L))
        context->untrackImage(image);
    image->release();
    return 0;
}

int getProperties(lua_State* L)
{
    luaPushProperties(L, LuaImageProperties(luaCheckImage(L, 1)));
    return 1;
}

int index(lua_State* L)
{
    luaL_checkudata(L, 1, imageMetatable);
    lua_getmetatable(L, 1);
    lua_pushvalue(L, 2);
    // Functions win over properties of the same name, and the lookup does not touch the image:
    // img.getPixel still resolves after a release, while img.size raises in luaCheckImage. The raw
    // read keeps the metatable's own metamethods out of it.
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1))
        return 1;
    const char* key = luaL_checkstring(L, 2);
    const LuaImageProperties properties(luaCheckImage(L, 1));
    if (!properties.has(key))
    {
        lua_pushnil(L);
        return 1;
    }
    const LuaProperties::Property& property = properties.get(key);
    if (property.isArray())
        luaPushValueArray(L, property.arrayValue());
    else
        luaPushValue(L, property.value());
    return 1;
}

// The first channel of pixel (x, y), counted in elements of the type: (1, 1) is the top-left
// pixel and the first stored row is the bottom one.
size_t checkPixelElement(lua_State* L, const ImageBuffer& image)
{
    // Kept as lua_Integer until compared with the size: cut to 32 bits, 2^33 + 1 would become 1
    // and pass as a valid column.
    const lua_Integer x = luaL_checkinteger(L, 2);
    const lua_Integer y = luaL_checkinteger(L, 3);
    if (x < 1 || y < 1 || x > lua_Integer(image.width()) || y > lua_Integer(image.height()))
        luaL_error(L, "invalid pixel coordinates (%s, %s)", std::to_string(x).c_str(), std::to_string(y).c_str());
    // Within the checked range this cannot go below zero: y == height gives row 0 and y == 1 gives
    // row height - 1.
    const size_t row = size_t(image.height()) - size_t(y);
    // In a 3 x 2 HDR_RGBA image pixel (2, 1) has row 1 and starts at (1 * 3 + 1) * 4 = 16.
    // Elements, not bytes, are counted, so one number serves both the byte and the float view.
    return (row * image.width() + size_t(x - 1)) * imageTypeInfo(image.type()).channels;
}

int setPixel(lua_State* L)
{
    const RefPtr<ImageBuffer> image = luaCheckImage(L, 1);
    const size_t element = checkPixelElement(L, *image);
    unsigned char* bytes = image->pixels();
    auto* floats = reinterpret_cast<float*>(bytes);
    // Each branch converts the whole value before it stores anything, so a refused value leaves
    // the pixel as it was.
    switch (image->type())
    {
    case LDR_MONO:
        bytes[element] = luaCheckByte(L, 4);
        break;
    case LDR_RGBA:
    {
        // std::copy writes as many bytes as the vector has, so luaCheckByte4 must yield exactly
        // four; a table of three raises there.
        const std::vector<unsigned char> value = luaCheckByte4(L, 4);
        std::copy(value.begin(), value.end(), bytes + element);
        break;
    }
    case HDR_MONO:
        floats[element] = luaCheckFloat(L, 4);
        break;
    case HDR_RGBA:
    {
        const Zizuza::Vec4<float> value = luaCheckFloat4(L, 4);
        floats[element] = value.x;
        floats[element + 1] = value.y;
        floats[element + 2] = value.z;
        floats[element + 3] = value.w;
        break;
    }
    }
    return 0;
}

int getPixel(lua_State* L)
{
    const RefPtr<const ImageBuffer> image = luaCheckConstImage(L, 1);
    const size_t element = checkPixelElement(L, *image);
    const unsigned char* bytes = image->pixels();
    const auto* floats = reinterpret_cast<const float*>(bytes);
    switch (image->type())
    {
    case LDR_MONO:
        lua_pushinteger(L, bytes[element]);
        break;
    case LDR_RGBA:
        luaPushInt4(L, {bytes[element], bytes[element + 1], bytes[element + 2], bytes[element + 3]});
        break;
    case HDR_MONO:
        lua_pushnumber(L, floats[element]);
        break;
    case HDR_RGBA:
        luaPushFloat4(L, {floats[element], floats[element + 1], floats[element + 2], floats[element + 3]});
        break;
    }
    return 1;
}

int getRawPixels(lua_State* L)
{
    luaPushRawPixels(L, luaCheckImage(L, 1));
    return 1;
}

int registerModule()
{
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    registry.addModule(moduleName, "Provides functionality to create and manipulate images.");
    luaDeclareConstantTables(
        moduleName,
        {
            {"type",
             "Supported image types.",
             {{"LDR_RGBA", LDR_RGBA}, {"LDR_MONO", LDR_MONO}, {"HDR_RGBA", HDR_RGBA}, {"HDR_MONO", HDR_MONO}}},
            {"channels", "Describes how an image should be loaded.", {{"COLOUR", COLOUR}, {"MONOCHROME", MONOCHROME}}},
        });
    registry.addProperties(moduleName, "PROPS_IMAGE", "Properties of an image.",
                           new LuaImageProperties(RefPtr<ImageBuffer>()));
    const LuaArgDoc image{"image", "image", "The image."};
    const LuaArgDoc path{"path", "string", "Absolute path of the image file."};
    const LuaArgDoc channels{"channels", "number", "How the image is loaded, zizuza.image.channels."};
    const LuaArgDoc x{"x", "number", "Column of the pixel, from 1 (left) to the width."};
    const LuaArgDoc y{"y", "number", "Row of the pixel, from 1 (top) to the height."};
    // The parameters are listed in the order of the stack slots the functions read: for setPixel
    // image is 1, x 2, y 3 and the value 4. The texts do not enforce it, so both have to change
    // together.
    luaDeclareFunctions(
        moduleName,
        {
            {"create",
             create,
             "Creates an image with all pixels set to 0.",
             {{"PROPS_IMAGE", "table",
               "Size and type of the image. Images hold at most 2^28 pixels and less than 2 GiB of pixel data."}},
             {{"image", "image", "The new image."}}},
            {"load", load, "Loads an image from a file.", {path, channels}, {{"image", "image", "The loaded image."}}},
            {"fromBase64",
             fromBase64,
             "Loads an image from an image file encoded as Base64 text.",
             {{"path", "string", "The Base64 text of the image file."}, channels},
             {{"image", "image", "The loaded image."}}},
            {"save",
             save,
             "Saves an image to disk. HDR images are saves as exr, LDR images are saved as png. The correct "
             "extension is added to the path (if it didn't exist yet).",
             {image, path},
             {}},
            {"saveAsync",
             saveAsync,
             "Saves an image to disk in the background, as save does. Failures are not reported.",
             {image, path},
             {}},
            {"__gc", gc, "Garbage collection metamethod.", {{"image", "udata", "The image."}}, {}},
            {"getProperties",
             getProperties,
             "Returns the properties of an image.",
             {image},
             {{"PROPS_IMAGE", "table", "The image's properties."}}},
            {"__index",
             index,
             "Index metamethod: the module's functions and the properties of the image.",
             {image, {"name", "string", "Name of a function or property."}},
             {{"value", "multi", "The function or the property's value; nil for other names."}}},
            {"setPixel",
             setPixel,
             "Sets one pixel: a number for mono images, a table of 4 numbers for RGBA images.",
             {image, x, y, {"value", "multi", "The pixel's value."}},
             {}},
            {"getPixel",
             getPixel,
             "Returns one pixel: a number for mono images, a table of 4 numbers for RGBA images.",
             {image, x, y},
             {{"value", "multi", "The pixel's value."}}},
            {"getRawPixels",
             getRawPixels,
             "Returns the pixels of this image as a C-array. This is only a raw byte array and it's up to the "
             "called how to interpret these bytes based on the image type. This array is valid until the image is "
             "garbage collected.",
             {image},
             {{"pixels", "zizuza.util.PROPS_C_ARRAY", "The pixel storage as bytes."}}},
        });
    return 0;
}

// Initialising this constant runs the registration during static initialisation, so nothing has to
// call it, but the object file must be linked in for the module to exist.
const int registered = registerModule();
} // namespace luaImageModule
