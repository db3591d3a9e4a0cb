#pragma once
// What the kernel module declares for the engine to bind: the data textures (by slot, as the
// render thread uploads them and the device binds them), the film textures of the image
// kernels, the image texture slots and the module globals. Every name the module declares is
// spelled here once; the render thread, the device layer, the driver stand-in and the kernels
// all take the names from these tables.

#include <cstddef>
#include <cstdint>

#include "contract/CameraBlock.h"
#include "contract/EnvironmentBlock.h"
#include "contract/GeometryTypes.h"
#include "contract/ImagerBlock.h"
#include "contract/LaunchParams.h"
#include "contract/PassRunParams.h"
#include "contract/SpectralTableLayout.h"
#include "contract/SunSkyBlock.h"

// A texture reference as the module declares it: its slot in its table, its name, the label
// messages print, its texel type (CUDA's vector type names) and its dimensions.
struct TextureDeclaration
{
    int slot;
    const char* name;
    const char* label;
    const char* texelType;
    int dimensions;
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

// clang-format off
constexpr TextureDeclaration table[count] = {
    {noisePermutation,    "noiseperm_tex",          "data1",  "int",     1},
    {bvhNodes,            "bvh_tex",                "data2",  "float4",  1},
    {bvhIndices,          "bvh_id_tex",             "data3",  "uint",    1},
    {instanceMatrices,    "instance_mats",          "data4",  "float4",  1},
    {primitives,          "tri_primitive_tex",      "data5",  "float4",  1},
    {uvData,              "tri_extra_data_tex",     "data8",  "float2",  1},
    {displacementIndex,   "tri_displacement_index", "data6",  "uint",    1},
    {displacementHeights, "tri_displacement_tex",   "data7",  "ushort",  2},
    {emissionCdf,         "tri_emission_cdf_tex",   "data9",  "float",   1},
    {emitterVertices,     "tri_v_tex",              "data10", "float2",  1},
    {emitterMaterials,    "emit_matinfo_tex",       "data11", "float2",  1},
    {shaderNodes,         "nodes_tex",              "data12", "ushort4", 1},
    {materialIndices,     "matindex_tex",           "data13", "ushort",  1},
    {objectIndices,       "objindex_tex",           "data14", "ushort",  1},
    {rgbData,             "rgbdata_tex",            "data15", "float4",  1},
    {floatData,           "floatdata_tex",          "data16", "float",   1},
    {matrixData,          "matrixdata_tex",         "data17", "float4",  1},
    {gradientData,        "gradient_tex",           "data18", "float",   1},
    {materialOrder,       "matorder_tex",           "data19", "uint",    1},
    {objectOrder,         "objorder_tex",           "data20", "uint",    1},
    {imagePointers,       "imageptr_tex",           "data21", "uint4",   1},
    {skyCdf,              "sky_cdf_tex",            "data22", "float",   1},
    {responseRed,         "cam_response_R_tex",     "data23", "float",   1},
    {responseGreen,       "cam_response_G_tex",     "data24", "float",   1},
    {responseBlue,        "cam_response_B_tex",     "data25", "float",   1},
};
// clang-format on

static_assert(rowsAtTheirSlots(table), "the data textures stand at their slots");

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
