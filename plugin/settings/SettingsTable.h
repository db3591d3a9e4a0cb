// The render settings a host document stores: every container id with its kind, its group and
// the three values a setting takes (a new scene's, the reader's for a missing id, the reset's).
#pragma once

#include <cstddef>
#include <cstdint>

#include "c4d.h"

enum class SettingKind : uint8_t { Int, Float, Bool };

// Groups are read and written together. StoredFlags are read with the general group and
// written with every write.
enum class SettingGroup : uint8_t { General, StoredFlags, DirectLighting, PathTracing, Pmc, InfoChannel, Imager, Post, Passes };

// How a value reaches the container: as its kind, or (Float) a whole number kept as a float.
enum class SettingStore : uint8_t { Natural, Float };

// What the new-scene fill writes: nothing, the value as its kind, as an integer, as a float, or
// the model's value at that moment.
enum class SettingFill : uint8_t { None, Natural, AsInt, AsFloat, Current };

struct SettingDef
{
    Int32 id;
    SettingKind kind;
    SettingGroup group;
    SettingStore store;
    SettingFill fill;
    double newValue;
    double readDefault;
    double resetValue;
};

extern const SettingDef kSettingDefs[];
extern const size_t kSettingCount;

// Float to integer without undefined behaviour: NaN gives 0, the range's ends clamp.
Int32 saturatingInt(double v);

// The row of the id in kSettingDefs, -1 when no setting has it.
int settingRow(Int32 id);

// Ids with a meaning of their own beside the table.
enum : Int32 {
    ID_SETTINGS_CONTAINER = 1029499,
    SETTING_KERNEL_TYPE = 3001,
    SETTING_LOGOUT = 3215,
    SETTING_SHADER_TO_TEXTURE = 3216,
    SETTING_SHADER_TEXTURE_SIZE = 3217,
    SETTING_SHADER_TEXTURE_HDR = 3223,
    SETTING_SHADER_TEXTURE_HDR_DISPLACEMENT = 3224,
    SETTING_PLUGIN_VERSION = 3225,
    SETTING_LOCK_RESOLUTION = 3226,
    SETTING_WHITE_BALANCE = 3053,
    // The camera imager's exposure, film speed, aperture and response curve.
    SETTING_EXPOSURE = 3041,
    SETTING_ISO = 3042,
    SETTING_FSTOP = 3043,
    SETTING_RESPONSE = 3045,
    SETTING_POST_ENABLE = 3101,
    SETTING_INFO_AFTER_BEAUTY = 3360,
    // The render layer: its switch, the layer's id and the inversion.
    SETTING_RENDER_LAYER_ON = 3400,
    SETTING_RENDER_LAYER_ID = 3401,
    SETTING_RENDER_LAYER_INVERT = 3402,
    SETTING_RENDER_PASSES_ON = 3280,
    SETTING_FIRST_STORED = 1000,
    SETTING_LAST_STORED = 4000,
};
