#pragma once
// The ids of the render passes, their groups and blending modes, and the record a client reads
// for each pass; the catalogue that describes them is image/RenderPassCatalogue.h.

#include <cstddef>
#include <cstdint>

#include "nodes/PinIds.h"

// Light contributions have small ids; info passes start at RENDER_PASS_INFO_OFFSET, and an info
// pass id minus that offset is the info channel the info kernel renders.
enum RenderPassId : int32_t
{
    RENDER_PASS_BEAUTY = 0,
    RENDER_PASS_EMIT = 1,
    RENDER_PASS_ENVIRONMENT = 2,
    RENDER_PASS_DIFFUSE_DIRECT = 3,
    RENDER_PASS_DIFFUSE_INDIRECT = 4,
    RENDER_PASS_REFLECTION_DIRECT = 5,
    RENDER_PASS_REFLECTION_INDIRECT = 6,
    RENDER_PASS_REFRACTION = 7,
    RENDER_PASS_TRANSMISSION = 8,
    RENDER_PASS_SSS = 9,
    RENDER_PASS_POST_PROC = 10,
    RENDER_PASS_LAYER_SHADOWS = 11,
    RENDER_PASS_LAYER_BLACK_SHADOWS = 12,
    RENDER_PASS_LAYER_COLOR_SHADOWS = 13,
    RENDER_PASS_LAYER_REFLECTIONS = 14,
    RENDER_PASS_AMBIENT_LIGHT = 15,
    RENDER_PASS_SUNLIGHT = 16,
    RENDER_PASS_LIGHT_1 = 17,
    RENDER_PASS_LIGHT_2 = 18,
    RENDER_PASS_LIGHT_3 = 19,
    RENDER_PASS_LIGHT_4 = 20,
    RENDER_PASS_LIGHT_5 = 21,
    RENDER_PASS_LIGHT_6 = 22,
    RENDER_PASS_LIGHT_7 = 23,
    RENDER_PASS_LIGHT_8 = 24,
    RENDER_PASS_INFO_OFFSET = 100000,
    RENDER_PASS_GEOMETRIC_NORMAL = 100000,
    RENDER_PASS_SHADING_NORMAL = 100001,
    RENDER_PASS_POSITION = 100002,
    RENDER_PASS_Z_DEPTH = 100003,
    RENDER_PASS_MATERIAL_ID = 100004,
    RENDER_PASS_UV_COORD = 100005,
    RENDER_PASS_TANGENT_U = 100006,
    RENDER_PASS_WIREFRAME = 100007,
    RENDER_PASS_VERTEX_NORMAL = 100008,
    RENDER_PASS_OBJECT_ID = 100009,
    RENDER_PASS_AMBIENT_OCCLUSION = 100010,
    RENDER_PASS_MOTION_VECTOR = 100011,
    RENDER_PASS_RENDER_LAYER_ID = 100012,
    RENDER_PASS_RENDER_LAYER_MASK = 100013,
    RENDER_PASS_LIGHT_PASS_ID = 100014,
    // Filter passes: ids of the info kernel's channels without a catalogue entry.
    RENDER_PASS_DIFFUSE_FILTER = 100015,
    RENDER_PASS_REFLECTION_FILTER = 100016,
    RENDER_PASS_REFRACTION_FILTER = 100017,
    RENDER_PASS_TRANSMISSION_FILTER = 100018,
};

enum RenderPassGroupId : int32_t
{
    RENDER_PASS_GROUP_NONE = 0,
    RENDER_PASS_GROUP_BEAUTY = 1,
    RENDER_PASS_GROUP_LAYER = 2,
    RENDER_PASS_GROUP_POST_PROC = 3,
    RENDER_PASS_GROUP_LIGHT = 4,
    RENDER_PASS_GROUP_INFO = 5,
};

enum BlendingModeId : int32_t
{
    BLENDING_MODE_NONE = 0,
    BLENDING_MODE_ALPHA = 1,
    BLENDING_MODE_ADD = 2,
    BLENDING_MODE_MULTIPLY = 3,
};

namespace Zizuza
{

// Clients receive the catalogue's records by reference: field order and widths are fixed.
struct ApiRenderPassInfo
{
    RenderPassId id;
    PinId pinId; // P_UNKNOWN for the beauty pass, which is always on
    const char* name;
    const char* shortName; // at most four characters
    const char* description;
    bool isInfo;
    BlendingModeId blendingMode;
    RenderPassGroupId group;
    const char* blendingModeName;
    const char* groupName;
};

static_assert(offsetof(ApiRenderPassInfo, name) == 8 && offsetof(ApiRenderPassInfo, isInfo) == 32 &&
                  offsetof(ApiRenderPassInfo, blendingMode) == 36 && offsetof(ApiRenderPassInfo, group) == 40 &&
                  offsetof(ApiRenderPassInfo, blendingModeName) == 48 && sizeof(ApiRenderPassInfo) == 64,
              "clients read the render pass info in this exact form");

} // namespace Zizuza
