#pragma once
// What the kernel module declares for the engine to bind: the data textures (by slot, as the
// render thread uploads them and the device binds them), the film textures of the image
// kernels, the image texture slots and the module globals. Every name the module declares is
// spelled here once; the render thread, the device layer, the driver stand-in and the kernels
// all take the names from these tables.

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "contract/BvhNode.h"
#include "contract/CameraBlock.h"
#include "contract/EnvironmentBlock.h"
#include "contract/GeometryTypes.h"
#include "contract/ImagerBlock.h"
#include "contract/LaunchParams.h"
#include "contract/PassRunParams.h"
#include "contract/ShaderNode.h"
#include "contract/SpectralTableLayout.h"
#include "contract/SunSkyBlock.h"

// A texture reference as the module declares it: its slot in its table, its name, the label
// messages print, its texel type (CUDA's vector type names), its dimensions and, for a data
// texture, the bytes of one of its elements (0 for the film textures, which hold texels only).
struct TextureDeclaration
{
    int slot;
    const char* name;
    const char* label;
    const char* texelType;
    int dimensions;
    std::size_t elementBytes = 0;
};

// Whether each row of a table stands at its own slot.
template <typename Row, std::size_t count>
constexpr bool rowsAtTheirSlots(const Row (&rows)[count])
{
    for (std::size_t i = 0; i < count; ++i)
        if (std::size_t(rows[i].slot) != i)
            return false;
    return true;
}

// One entry of the image pointer table (imageptr_tex), as the kernels read it.
struct ImagePointerRecord
{
    std::uint64_t address = 0; // device memory, or the device address of page-locked host memory
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t wrapX = 0;
    std::uint8_t wrapY = 0;
    std::uint8_t reserved[2] = {0, 0};
};

static_assert(sizeof(ImagePointerRecord) == 16, "the kernels read 16-byte pointer records");

namespace dataTexture {

// The slots of the data textures, each kept per data context.
enum Slot : int
{
    noisePermutation,
    bvhNodes,
    bvhIndices,
    instanceMatrices,
    primitives,
    uvData,
    displacementIndex,
    displacementHeights,
    emissionCdf,
    emitterVertices,
    emitterMaterials,
    shaderNodes,
    materialIndices,
    objectIndices,
    rgbData,
    floatData,
    matrixData,
    gradientData,
    materialOrder,
    objectOrder,
    imagePointers,
    skyCdf,
    responseRed,
    responseGreen,
    responseBlue,
    count
};

// The names of the texel types of one scalar by channel count, as the module declares them.
template <typename Scalar>
struct TexelNames;
template <>
struct TexelNames<std::int32_t>
{
    static constexpr const char* byChannels[5] = {nullptr, "int", "int2", nullptr, "int4"};
};
template <>
struct TexelNames<std::uint32_t>
{
    static constexpr const char* byChannels[5] = {nullptr, "uint", "uint2", nullptr, "uint4"};
};
template <>
struct TexelNames<std::uint16_t>
{
    static constexpr const char* byChannels[5] = {nullptr, "ushort", "ushort2", nullptr, "ushort4"};
};
template <>
struct TexelNames<float>
{
    static constexpr const char* byChannels[5] = {nullptr, "float", "float2", nullptr, "float4"};
};

// A data texture as it is declared once: the element the render thread uploads and the kernels
// read (ElementType), made of whole texels of `channelCount` values of Scalar each. The texel type
// the module declares, the format and channel count a read checks and the element size an upload
// counts in all follow from these two types.
template <typename ElementType, typename Scalar, int channelCount>
struct Row
{
    using Element = ElementType;
    using TexelScalar = Scalar;
    static constexpr int channels = channelCount;
    static constexpr std::size_t texelBytes = sizeof(Scalar) * channelCount;
    static_assert(channelCount == 1 || channelCount == 2 || channelCount == 4, "texels of 1, 2 or 4 channels");
    static_assert(sizeof(ElementType) % texelBytes == 0, "an element is a whole number of texels");

    Slot slot;
    const char* name;
    const char* label;
    int dimensions;

    constexpr TextureDeclaration declaration() const
    {
        return {slot, name, label, TexelNames<Scalar>::byChannels[channelCount], dimensions, sizeof(ElementType)};
    }
};

using Matrix3x4 = Zizuza::Matrix<float>;
static_assert(sizeof(Matrix3x4) == 48, "the kernels read a matrix as three rows of four floats");

// clang-format off
constexpr std::tuple rows{
    Row<std::int32_t,       std::int32_t,  1>{noisePermutation,    "noiseperm_tex",          "data1",  1},
    Row<Bvh::VNode,         float,         4>{bvhNodes,            "bvh_tex",                "data2",  1},
    Row<std::uint32_t,      std::uint32_t, 1>{bvhIndices,          "bvh_id_tex",             "data3",  1},
    Row<Float4,             float,         4>{instanceMatrices,    "instance_mats",          "data4",  1},
    Row<Float4,             float,         4>{primitives,          "tri_primitive_tex",      "data5",  1},
    Row<Float2,             float,         2>{uvData,              "tri_extra_data_tex",     "data8",  1},
    Row<std::uint32_t,      std::uint32_t, 1>{displacementIndex,   "tri_displacement_index", "data6",  1},
    Row<std::uint16_t,      std::uint16_t, 1>{displacementHeights, "tri_displacement_tex",   "data7",  2},
    Row<float,              float,         1>{emissionCdf,         "tri_emission_cdf_tex",   "data9",  1},
    Row<Float2,             float,         2>{emitterVertices,     "tri_v_tex",              "data10", 1},
    Row<Float2,             float,         2>{emitterMaterials,    "emit_matinfo_tex",       "data11", 1},
    Row<ShaderNode,         std::uint16_t, 4>{shaderNodes,         "nodes_tex",              "data12", 1},
    Row<std::uint16_t,      std::uint16_t, 1>{materialIndices,     "matindex_tex",           "data13", 1},
    Row<std::uint16_t,      std::uint16_t, 1>{objectIndices,       "objindex_tex",           "data14", 1},
    Row<Float4,             float,         4>{rgbData,             "rgbdata_tex",            "data15", 1},
    Row<float,              float,         1>{floatData,           "floatdata_tex",          "data16", 1},
    Row<Matrix3x4,          float,         4>{matrixData,          "matrixdata_tex",         "data17", 1},
    Row<float,              float,         1>{gradientData,        "gradient_tex",           "data18", 1},
    Row<std::uint32_t,      std::uint32_t, 1>{materialOrder,       "matorder_tex",           "data19", 1},
    Row<std::uint32_t,      std::uint32_t, 1>{objectOrder,         "objorder_tex",           "data20", 1},
    Row<ImagePointerRecord, std::uint32_t, 4>{imagePointers,       "imageptr_tex",           "data21", 1},
    Row<float,              float,         1>{skyCdf,              "sky_cdf_tex",            "data22", 1},
    Row<float,              float,         1>{responseRed,         "cam_response_R_tex",     "data23", 1},
    Row<float,              float,         1>{responseGreen,       "cam_response_G_tex",     "data24", 1},
    Row<float,              float,         1>{responseBlue,        "cam_response_B_tex",     "data25", 1},
};
// clang-format on

static_assert(std::tuple_size<decltype(rows)>::value == count, "a row for every data texture");

// A slot's row, and the element its uploads and reads take.
template <Slot slot>
using RowOf = std::decay_t<std::tuple_element_t<slot, std::decay_t<decltype(rows)>>>;
template <Slot slot>
using Element = typename RowOf<slot>::Element;

namespace tableDetail {
template <std::size_t... slot>
constexpr bool rowsAtTheirSlots(std::index_sequence<slot...>)
{
    return ((std::get<slot>(rows).slot == Slot(slot)) && ...);
}
template <std::size_t... slot>
constexpr std::array<TextureDeclaration, count> declarations(std::index_sequence<slot...>)
{
    return {{std::get<slot>(rows).declaration()...}};
}
} // namespace tableDetail

static_assert(tableDetail::rowsAtTheirSlots(std::make_index_sequence<count>()),
              "the data textures stand at their slots");

// The declarations the device binds and the module declares, by slot.
constexpr std::array<TextureDeclaration, count> table = tableDetail::declarations(std::make_index_sequence<count>());

constexpr const char* name(Slot slot) { return table[slot].name; }

// The camera response curves of the red, green and blue channels.
constexpr Slot responseCurves[3] = {responseRed, responseGreen, responseBlue};

} // namespace dataTexture

// The film buffers the image kernels read, bound by the kernel set for each launch.
namespace filmBuffer {

enum Id : int
{
    colour,
    weights,
    alpha,
    count
};

constexpr TextureDeclaration table[count] = {
    {colour, "filmBuffer_tex", "f1", "float4", 2},
    {weights, "weightsBuffer_tex", "f1", "float4", 2},
    {alpha, "alphaBuffer_tex", "f3", "float", 2},
};

static_assert(rowsAtTheirSlots(table), "the film textures stand at their ids");

constexpr const char* name(Id id) { return table[id].name; }

} // namespace filmBuffer

// The image textures: per kind a run of slots, named by the kind's prefix and the slot number.
namespace imageTextureSlot {

// RGBA 8-bit, grey 8-bit, RGBA half, grey half.
constexpr int kindCount = 4;
constexpr const char* namePrefixes[kindCount] = {"image_texture_32RGBA_", "image_texture_8Y_",
                                                 "image_texture_64RGBA_", "image_texture_16Y_"};
constexpr const char* labelPrefixes[kindCount] = {"i32_", "i8_", "i64_", "i16_"};
constexpr int slotCounts[kindCount] = {144, 68, 10, 10};
// Devices below compute model 3.0 declare fewer.
constexpr int slotCountsBelow30[kindCount] = {64, 32, 4, 4};

} // namespace imageTextureSlot

// The module's globals, their labels for messages and their sizes.
namespace kernelGlobal {

enum Id : int
{
    params,
    imagerParams,
    camera,
    environment,
    sunSky,
    sceneBounds,
    transferX,
    transferY,
    transferZ,
    white,
    cyan,
    magenta,
    yellow,
    red,
    green,
    blue,
    droppedSamples,
    passParams,
    count
};

struct Declaration
{
    Id id;
    const char* name;
    const char* label;
    std::size_t bytes;
};

// clang-format off
constexpr Declaration table[count] = {
    {params,          "cuParams",         "kernel data",      kernelParams::blockBytes},
    {imagerParams,    "cuImagerParams",   "imager settings",  sizeof(ImagerBlock)},
    {camera,          "cu_cam",           "camera data",      sizeof(CameraBlock)},
    {environment,     "cu_environment",   "environment data", sizeof(EnvironmentBlock)},
    {sunSky,          "cu_sunsky",        "sun data",         sizeof(SunSkyBlock)},
    // The scene's bounds.
    {sceneBounds,     "cu_aabb",          "global scene data", sizeof(Aabb)},
    {transferX,       "TRANSFER_X",       "color table",      spectralLayout::transferTableBytes},
    {transferY,       "TRANSFER_Y",       "color table",      spectralLayout::transferTableBytes},
    {transferZ,       "TRANSFER_Z",       "color table",      spectralLayout::transferTableBytes},
    {white,           "WHITE",            "white",            spectralLayout::reflectanceTableBytes},
    {cyan,            "CYAN",             "cyan",             spectralLayout::reflectanceTableBytes},
    {magenta,         "MAGENTA",          "magenta",          spectralLayout::reflectanceTableBytes},
    {yellow,          "YELLOW",           "yellow",           spectralLayout::reflectanceTableBytes},
    {red,             "RED",              "red",              spectralLayout::reflectanceTableBytes},
    {green,           "GREEN",            "green",            spectralLayout::reflectanceTableBytes},
    {blue,            "BLUE",             "blue",             spectralLayout::reflectanceTableBytes},
    // The path tracing kernels count the samples they dropped for non-finite values here.
    {droppedSamples,  "cuDroppedSamples", "dropped samples",  8},
    // Several sample passes in one launch.
    {passParams,      "cuPassParams",     "pass runs",        passRunParams::blockBytes},
};
// clang-format on

constexpr bool rowsAtTheirIds()
{
    for (int i = 0; i < count; ++i)
        if (table[i].id != i)
            return false;
    return true;
}
static_assert(rowsAtTheirIds(), "the globals stand at their ids");

constexpr const char* name(Id id) { return table[id].name; }

// The reflectance curves in spectralLayout::ReflectanceCurve order, and the transfer tables.
constexpr Id reflectanceCurves[spectralLayout::reflectanceCurveCount] = {white, cyan,  magenta, yellow,
                                                                         red,   green, blue};
constexpr Id transferTables[3] = {transferX, transferY, transferZ};

} // namespace kernelGlobal
