/*
 * Keeps the render settings as numbers in memory and moves them to and from a document's settings
 * container. values_ runs parallel to kSettingDefs, and reading or writing a group walks that
 * table; kernel type, white balance and pass flags have members of their own, while a few shader
 * texture values and LOGOUT are atomics shared by the whole process. A scene read fetches the
 * container, lets checkVersion convert it if a check is pending, then fills the model. Methods
 * call each other with mutex_ held, so the lock has to be recursive.
 */
#include "Settings.h"

#include <cmath>
#include <limits>

#include "core/Logging.h"
#include "core/MaterialHousekeeping.h"
#include "VersionConversion.h"
#include "core/PluginState.h"

// These four belong to the process, not to a Settings object: reading the general part of any
// container replaces them for every object, while copying or resetting a Settings leaves them
// alone.
std::atomic<bool> SHADERTOTEXTURE {true};
std::atomic<bool> SHDTXT_HDR {false};
std::atomic<bool> SHDTXT_HDRDISP {true};
std::atomic<Int32> shdTextSize {128};

namespace {

// Scene versions are compared as whole numbers, 2.16 being 2160000.
constexpr Int32 kVersionOfTwoSixteen = 2160000;
// A scene stamped with this version or a later one needs no further check.
constexpr Int32 kVersionOfLastDisplacementChange = 2221004;
constexpr const char* kLegacyObjectName = "myZizuzaSettings";
constexpr Int32 kCommandDeleteActiveObject = 12109;

// The constant part of a pass row. buildPassRows joins it with a flag of the owning object to make
// a PassPer, where keyId becomes dialogId.
struct PassRowDef
{
    Int32 keyId;
    Int32 containerId;
    PinId pin;
    RenderPassId pass;
    const char* name;
};

// Rows 1 to 16 are the beauty, render layer and lighting passes, the eight light passes
// follow (made in buildPassRows), then the info passes. "SSS" comes before "Transmission".
const PassRowDef kLeadingPasses[] = {
    {12261, 3301, P_RENDER_PASS_EMIT, RENDER_PASS_EMIT, "Emit"},
    {12262, 3302, P_RENDER_PASS_ENVIRONMENT, RENDER_PASS_ENVIRONMENT, "Environment"},
    {12265, 3303, P_RENDER_PASS_DIFFUSE_DIRECT, RENDER_PASS_DIFFUSE_DIRECT, "Diffuse direct"},
    {12266, 3304, P_RENDER_PASS_DIFFUSE_INDIRECT, RENDER_PASS_DIFFUSE_INDIRECT, "Diffuse indirect"},
    {12268, 3305, P_RENDER_PASS_REFLECTION_DIRECT, RENDER_PASS_REFLECTION_DIRECT, "Reflection direct"},
    {12269, 3306, P_RENDER_PASS_REFLECTION_INDIRECT, RENDER_PASS_REFLECTION_INDIRECT, "Reflection indirect"},
    {12271, 3307, P_RENDER_PASS_REFRACTION, RENDER_PASS_REFRACTION, "Refraction"},
    {12274, 3309, P_RENDER_PASS_SSS, RENDER_PASS_SSS, "SSS"},
    {12273, 3308, P_RENDER_PASS_TRANSMISSION, RENDER_PASS_TRANSMISSION, "Transmission"},
    {12277, 3310, P_RENDER_PASS_POST_PROCESSING, RENDER_PASS_POST_PROC, "Postpro"},
    {12279, 3311, P_RENDER_PASS_LAYER_SHADOWS, RENDER_PASS_LAYER_SHADOWS, "Shadow"},
    {12280, 3312, P_RENDER_PASS_LAYER_BLACK_SHADOWS, RENDER_PASS_LAYER_BLACK_SHADOWS, "Black shadows"},
    {12281, 3313, P_RENDER_PASS_LAYER_COLOR_SHADOWS, RENDER_PASS_LAYER_COLOR_SHADOWS, "Colored shadows"},
    {12282, 3314, P_RENDER_PASS_LAYER_REFLECTIONS, RENDER_PASS_LAYER_REFLECTIONS, "Layer reflections"},
    {12319, 3315, P_RENDER_PASS_AMBIENT_LIGHT, RENDER_PASS_AMBIENT_LIGHT, "Ambient light"},
    {12320, 3316, P_RENDER_PASS_SUNLIGHT, RENDER_PASS_SUNLIGHT, "Sun light"},
};
// The ids, pins and passes of the light passes must be consecutive, as they are computed from the
// first one.
constexpr Int32 kLightPassCount = 8;
const PassRowDef kInfoPasses[] = {
    {12288, 3331, P_RENDER_PASS_GEOMETRIC_NORMAL, RENDER_PASS_GEOMETRIC_NORMAL, "Geo. normals"},
    {12289, 3332, P_RENDER_PASS_SHADING_NORMAL, RENDER_PASS_SHADING_NORMAL, "Shading normals"},
    {12290, 3333, P_RENDER_PASS_VERTEX_NORMAL, RENDER_PASS_VERTEX_NORMAL, "Vertex normals"},
    {12291, 3334, P_RENDER_PASS_POSITION, RENDER_PASS_POSITION, "Position"},
    {12292, 3335, P_RENDER_PASS_Z_DEPTH, RENDER_PASS_Z_DEPTH, "Z-Depth"},
    {12293, 3337, P_RENDER_PASS_MATERIAL_ID, RENDER_PASS_MATERIAL_ID, "MatID"},
    {12294, 3338, P_RENDER_PASS_UV_COORD, RENDER_PASS_UV_COORD, "UV"},
    {12297, 3340, P_RENDER_PASS_TANGENT_U, RENDER_PASS_TANGENT_U, "Tangent vector"},
    {12298, 3341, P_RENDER_PASS_WIREFRAME, RENDER_PASS_WIREFRAME, "Wireframe"},
    {12299, 3342, P_RENDER_PASS_OBJECT_ID, RENDER_PASS_OBJECT_ID, "Object id"},
    {12301, 3343, P_RENDER_PASS_AMBIENT_OCCLUSION, RENDER_PASS_AMBIENT_OCCLUSION, "AO"},
    {12302, 3344, P_RENDER_PASS_MOTION_VECTOR, RENDER_PASS_MOTION_VECTOR, "Motion vector"},
    {12304, 3345, P_RENDER_PASS_RENDER_LAYER_ID, RENDER_PASS_RENDER_LAYER_ID, "Render layer ID"},
    {12305, 3346, P_RENDER_PASS_RENDER_LAYER_MASK, RENDER_PASS_RENDER_LAYER_MASK, "Render layer mask"},
    {12300, 3348, P_RENDER_PASS_LIGHT_PASS_ID, RENDER_PASS_LIGHT_PASS_ID, "Light pass ID"},
};

// The 39 rows in their order, the light passes made from their first.
const std::vector<PassRowDef>& passTable()
{
    // Built once, on the first call, and constant afterwards, so it can be read without the
    // settings lock. The order gives 16 + 8 + 15 = 39 rows, and a row's position is also its index
    // in passFlags_.
    static const std::vector<PassRowDef> rows = [] {
        std::vector<PassRowDef> all(std::begin(kLeadingPasses), std::end(kLeadingPasses));
        static const char* const lightNames[kLightPassCount] = {"Light pass 1", "Light pass 2", "Light pass 3", "Light pass 4",
                                                                "Light pass 5", "Light pass 6", "Light pass 7", "Light pass 8"};
        // For i = 7 this makes dialog key 12328 and container id 3324, named "Light pass 8".
        for (Int32 i = 0; i < kLightPassCount; ++i)
            all.push_back({12321 + i, 3317 + i, PinId(P_RENDER_PASS_LIGHT_1 + i), RenderPassId(RENDER_PASS_LIGHT_1 + i), lightNames[i]});
        all.insert(all.end(), std::begin(kInfoPasses), std::end(kInfoPasses));
        return all;
    }();
    return rows;
}

// A value as the model keeps its kind: floats in 32 bits, integers whole, bools 0 or 1.
double kept(const SettingDef& def, double v)
{
    switch (def.kind)
    {
    case SettingKind::Int:
        return saturatingInt(v);
    case SettingKind::Float:
        // Rounding here gives a default the same precision as a value read by readGroup; 0.1, for
        // example, becomes the nearest 32-bit float.
        return float(v);
    case SettingKind::Bool:
        return v != 0.0 ? 1.0 : 0.0;
    }
    return 0.0;
}

void writeValue(BaseContainer& bc, const SettingDef& def, double v, SettingStore store)
{
    // The kind decides first: a bool is stored as a bool whatever the store says, while an integer
    // goes into a float entry if its store is Float. readGroup makes the same choice when reading,
    // so the two must change together.
    if (def.kind == SettingKind::Bool)
        bc.SetBool(def.id, v != 0.0);
    else if (def.kind == SettingKind::Float || store == SettingStore::Float)
        bc.SetFloat(def.id, v);
    else
        bc.SetInt32(def.id, Int32(v));
}

bool isLegacyObject(BaseObject* op)
{
    // The name alone decides, not the object's type.
    return op->GetName() == String(kLegacyObjectName);
}

} // namespace

// Needs no Settings object. A pass without a row gives P_UNKNOWN.
PinId passPinOf(RenderPassId id)
{
    for (const PassRowDef& row : passTable())
        if (row.pass == id)
            return row.pin;
    return P_UNKNOWN;
}

Settings::Settings() : values_(kSettingCount, 0.0)
{
    buildPassRows();
    reset();
}

Settings::Settings(const Settings& other) : values_(kSettingCount, 0.0)
{
    // The rows are built anew instead of copied, because copied ones would point at the other
    // object's flags.
    buildPassRows();
    *this = other;
}

Settings& Settings::operator=(const Settings& other)
{
    if (this == &other)
        return *this;
    // Takes both mutexes without risk of deadlock when two threads assign a = b and b = a at once.
    // Self-assignment has already returned, so the two are different mutexes.
    std::scoped_lock lock(mutex_, other.mutex_);
    values_ = other.values_;
    kernelType_ = other.kernelType_;
    whiteBalance_ = other.whiteBalance_;
    renderPassesOn_ = other.renderPassesOn_;
    // Only the flags are copied. passRows_ is left out on purpose: its rows already point at this
    // object's flags and show the new values at once.
    passFlags_ = other.passFlags_;
    alpha_ = other.alpha_;
    sceneVersion_ = other.sceneVersion_;
    engineAvailable_ = other.engineAvailable_;
    versionCheckPending_ = other.versionCheckPending_;
    document_ = other.document_;
    renderTarget_ = other.renderTarget_;
    kernels_ = other.kernels_;
    imager_ = other.imager_;
    post_ = other.post_;
    return *this;
}

void Settings::buildPassRows()
{
    passRows_.clear();
    const std::vector<PassRowDef>& table = passTable();
    // Row i is tied to passFlags_[i] by address, so the flags must stay in place for as long as
    // the rows exist.
    for (size_t i = 0; i < table.size(); ++i)
        passRows_.emplace_back(table[i].keyId, table[i].containerId, table[i].pin, table[i].pass, String(table[i].name),
                               &passFlags_[i], NT_BOOL);
}

// For ids known to be in the table only: settingRow gives a negative row for others, and there is
// no check here. The reference is to be used with the lock held.
double& Settings::slot(Int32 id)
{
    return values_[size_t(settingRow(id))];
}

Int32 Settings::intValue(Int32 id) const
{
    // The fraction is cut off, not rounded: 2.7 gives 2.
    return Int32(value(id));
}

float Settings::floatValue(Int32 id) const
{
    return float(value(id));
}

bool Settings::boolValue(Int32 id) const
{
    return value(id) != 0.0;
}

// Ids with a home of their own, in a member or an atomic, are answered before the table is
// searched, so those sources win over a table row. An unknown id gives 0, which a caller can't
// tell from a stored 0.
double Settings::value(Int32 id) const
{
    Lock lock(mutex_);
    if (id == SETTING_KERNEL_TYPE)
        return kernelType_;
    if (id == SETTING_RENDER_PASSES_ON)
        return renderPassesOn_ ? 1.0 : 0.0;
    switch (id)
    {
    case SETTING_LOGOUT:
        return LOGOUT.load();
    case SETTING_SHADER_TO_TEXTURE:
        return SHADERTOTEXTURE.load() ? 1.0 : 0.0;
    case SETTING_SHADER_TEXTURE_HDR:
        return SHDTXT_HDR.load() ? 1.0 : 0.0;
    case SETTING_SHADER_TEXTURE_HDR_DISPLACEMENT:
        return SHDTXT_HDRDISP.load() ? 1.0 : 0.0;
    case SETTING_SHADER_TEXTURE_SIZE:
        return shdTextSize.load();
    default:
        break;
    }
    const int row = settingRow(id);
    return row < 0 ? 0.0 : values_[size_t(row)];
}

Vector64 Settings::whiteBalance() const
{
    Lock lock(mutex_);
    return whiteBalance_;
}

// Resets the model in memory only; the document, its container and the process-wide atomics keep
// their values.
void Settings::reset()
{
    Lock lock(mutex_);
    for (size_t i = 0; i < kSettingCount; ++i)
        values_[i] = kept(kSettingDefs[i], kSettingDefs[i].resetValue);
    passFlags_.fill(false);
    renderPassesOn_ = false;
    kernelType_ = KERNEL_DIRECT_LIGHTING;
    whiteBalance_ = Vector64(1.0, 1.0, 1.0);
    engineAvailable_ = false;
}

void Settings::factoryReset()
{
    Lock lock(mutex_);
    deleteParameterObject();
    createSceneStorage();
    readParametersFromScene(1);
}

void Settings::setDocs(BaseDocument* doc, bool engineAvailable)
{
    Lock lock(mutex_);
    // A null document is logged and the previous one stays set, together with its engine flag.
    if (doc == nullptr)
    {
        info(String("Settings's doc is NULL"));
        return;
    }
    document_ = doc;
    engineAvailable_ = engineAvailable;
}

BaseDocument* Settings::document() const
{
    Lock lock(mutex_);
    return document_;
}

void Settings::requestVersionCheck()
{
    Lock lock(mutex_);
    // Nothing is checked yet: the check happens when the scene storage is next fetched or created,
    // and the request stays open until checkVersion clears it.
    versionCheckPending_ = true;
}

bool Settings::versionCheckPending() const
{
    Lock lock(mutex_);
    return versionCheckPending_;
}

// Gives the live container inside the document, so writes through it change the scene. Null
// without a document or before storage was created. Takes no lock itself; the callers hold it.
BaseContainer* Settings::sceneContainer() const
{
    BaseContainer* data = document_ != nullptr ? document_->GetDataInstance() : nullptr;
    return data != nullptr ? data->GetContainerInstance(ID_SETTINGS_CONTAINER) : nullptr;
}

BaseContainer* Settings::getSceneStorage()
{
    Lock lock(mutex_);
    BaseContainer* storage = sceneContainer();
    // Fetching can therefore change the scene: a pending check converts old values and writes a
    // new version stamp before the caller sees the container.
    if (storage != nullptr)
        checkVersion(storage);
    return storage;
}

void Settings::createSceneStorage()
{
    Lock lock(mutex_);
    BaseContainer* data = document_ != nullptr ? document_->GetDataInstance() : nullptr;
    // Existing storage is never replaced here.
    if (data == nullptr || data->GetContainerInstance(ID_SETTINGS_CONTAINER) != nullptr)
        return;
    BaseContainer storage;
    // Values from a legacy settings object take precedence over defaults, limited to the range of
    // stored ids.
    if (BaseObject* legacy = getParameterObject())
        copyBaseContainer(legacy->GetDataInstance(), &storage, SETTING_FIRST_STORED, SETTING_LAST_STORED);
    else
        assignDefaultValues(&storage);
    // Has to come before the stamp below, which would overwrite the version the check compares.
    checkVersion(&storage);
    storage.SetInt32(SETTING_PLUGIN_VERSION, PLUGIN_SCENE_VERSION);
    data->SetContainer(ID_SETTINGS_CONTAINER, storage);
}

void Settings::readParametersFromScene(Int32 create)
{
    Lock lock(mutex_);
    if (document_ == nullptr)
        return;
    BaseContainer* storage = getSceneStorage();
    if (storage == nullptr && create != 0)
    {
        // The new storage was put together in a local container, so the one in the document must
        // be fetched again. With create 0 and no storage, the model keeps its values.
        createSceneStorage();
        storage = getSceneStorage();
    }
    if (storage != nullptr)
        readParamsFromBC(storage, 1, 1, 1, 1, 1);
}

void Settings::readGroup(const BaseContainer& bc, SettingGroup group)
{
    for (size_t i = 0; i < kSettingCount; ++i)
    {
        const SettingDef& def = kSettingDefs[i];
        if (def.group != group)
            continue;
        // An integer whose store is Float is read as a float and then brought into integer range;
        // other integers are read directly. A missing entry gives readDefault, not the value the
        // model held before.
        double v = 0.0;
        if (def.kind == SettingKind::Bool)
            v = bc.GetBool(def.id, def.readDefault != 0.0) ? 1.0 : 0.0;
        else if (def.kind == SettingKind::Float)
            v = float(bc.GetFloat(def.id, def.readDefault));
        else if (def.store == SettingStore::Float)
            v = saturatingInt(bc.GetFloat(def.id, def.readDefault));
        else
            v = bc.GetInt32(def.id, Int32(def.readDefault));
        // A stored value that is no number (or beyond a float) reads as the setting's default.
        values_[i] = std::isfinite(v) ? v : def.readDefault;
    }
}

void Settings::writeGroup(BaseContainer& bc, SettingGroup group) const
{
    for (size_t i = 0; i < kSettingCount; ++i)
        if (kSettingDefs[i].group == group)
            writeValue(bc, kSettingDefs[i], values_[i], kSettingDefs[i].store);
}

// Each flag selects one part, and parts with 0 stay as they are. The general part also sets the
// process-wide atomics, so it affects more than this object.
void Settings::readParamsFromBC(const BaseContainer* bc, Int32 general, Int32 kernels, Int32 imager, Int32 post, Int32 passes)
{
    if (bc == nullptr)
        return;
    Lock lock(mutex_);
    if (general != 0)
    {
        sceneVersion_ = bc->GetInt32(SETTING_PLUGIN_VERSION, 0);
        LOGOUT.store(bc->GetInt32(SETTING_LOGOUT, 0));
        SHADERTOTEXTURE.store(bc->GetBool(SETTING_SHADER_TO_TEXTURE, true));
        SHDTXT_HDR.store(bc->GetBool(SETTING_SHADER_TEXTURE_HDR, false));
        SHDTXT_HDRDISP.store(bc->GetBool(SETTING_SHADER_TEXTURE_HDR_DISPLACEMENT, true));
        shdTextSize.store(bc->GetInt32(SETTING_SHADER_TEXTURE_SIZE, 128));
        readGroup(*bc, SettingGroup::General);
        readGroup(*bc, SettingGroup::StoredFlags);
    }
    if (kernels != 0)
    {
        kernelType_ = bc->GetInt32(SETTING_KERNEL_TYPE, 0);
        for (SettingGroup g : {SettingGroup::DirectLighting, SettingGroup::PathTracing, SettingGroup::Pmc, SettingGroup::InfoChannel})
            readGroup(*bc, g);
    }
    if (imager != 0)
    {
        readGroup(*bc, SettingGroup::Imager);
        const Vector64 balance = bc->GetVector(SETTING_WHITE_BALANCE, Vector64(1.0, 1.0, 1.0));
        const bool finite = std::isfinite(balance.x) && std::isfinite(balance.y) && std::isfinite(balance.z);
        // One bad component discards the whole vector: (0.9, NaN, 1.1) becomes (1, 1, 1), not a
        // mix.
        whiteBalance_ = finite ? balance : Vector64(1.0, 1.0, 1.0);
    }
    if (post != 0)
        readGroup(*bc, SettingGroup::Post);
    if (passes != 0)
    {
        renderPassesOn_ = bc->GetBool(SETTING_RENDER_PASSES_ON, false);
        // setFlag writes through the row's pointer into passFlags_.
        for (PassPer& row : passRows_)
            if (row.isSwitch())
                row.setFlag(bc->GetBool(row.containerId, false));
        readGroup(*bc, SettingGroup::Passes);
    }
}

void Settings::writeParamsToBC(BaseContainer& bc, Int32 kernels, Int32 imager, Int32 post, Int32 passes) const
{
    Lock lock(mutex_);
    // There is no flag for the general part as there is in readParamsFromBC: general settings and
    // the shared atomics are written together with the kernels.
    if (kernels != 0)
    {
        bc.SetInt32(SETTING_KERNEL_TYPE, kernelType_);
        // The mask as an integer: a bool entry would keep only whether it is 0.
        bc.SetInt32(SETTING_LOGOUT, LOGOUT.load());
        writeGroup(bc, SettingGroup::General);
        bc.SetBool(SETTING_SHADER_TO_TEXTURE, SHADERTOTEXTURE.load());
        bc.SetBool(SETTING_SHADER_TEXTURE_HDR, SHDTXT_HDR.load());
        bc.SetBool(SETTING_SHADER_TEXTURE_HDR_DISPLACEMENT, SHDTXT_HDRDISP.load());
        bc.SetInt32(SETTING_SHADER_TEXTURE_SIZE, shdTextSize.load());
        for (SettingGroup g : {SettingGroup::InfoChannel, SettingGroup::DirectLighting, SettingGroup::PathTracing, SettingGroup::Pmc})
            writeGroup(bc, g);
    }
    if (imager != 0)
    {
        writeGroup(bc, SettingGroup::Imager);
        bc.SetVector(SETTING_WHITE_BALANCE, whiteBalance_);
    }
    if (post != 0)
        writeGroup(bc, SettingGroup::Post);
    if (passes != 0)
    {
        for (const PassPer& row : passRows_)
            if (row.isSwitch())
                bc.SetBool(row.containerId, row.flag());
        bc.SetBool(SETTING_RENDER_PASSES_ON, renderPassesOn_);
        writeGroup(bc, SettingGroup::Passes);
    }
    // Written on every call, even with all four flags 0.
    writeGroup(bc, SettingGroup::StoredFlags);
}

void Settings::writeParametersToScene(Int32 kernels, Int32 imager, Int32 post, Int32 passes)
{
    Lock lock(mutex_);
    if (document_ == nullptr)
        return;
    BaseContainer* storage = getSceneStorage();
    if (storage == nullptr)
    {
        // A scene without storage starts with direct lighting, as assignDefaultValues does,
        // whatever kernel the model held.
        kernelType_ = KERNEL_DIRECT_LIGHTING;
        createSceneStorage();
        storage = getSceneStorage();
        if (storage == nullptr)
            return;
    }
    writeParamsToBC(*storage, kernels, imager, post, passes);
}

// Fills a container for a new scene and leaves the model unchanged. The fill column decides per
// setting: Natural goes by kind and ignores the store, AsInt and AsFloat fix the entry's type,
// None writes no entry.
void Settings::assignDefaultValues(BaseContainer* bc) const
{
    if (bc == nullptr)
        return;
    Lock lock(mutex_);
    bc->SetInt32(SETTING_KERNEL_TYPE, KERNEL_DIRECT_LIGHTING);
    for (size_t i = 0; i < kSettingCount; ++i)
    {
        const SettingDef& def = kSettingDefs[i];
        switch (def.fill)
        {
        case SettingFill::None:
            break;
        case SettingFill::Natural:
            writeValue(*bc, def, def.newValue, SettingStore::Natural);
            break;
        case SettingFill::AsInt:
            bc->SetInt32(def.id, Int32(def.newValue));
            break;
        case SettingFill::AsFloat:
            bc->SetFloat(def.id, def.newValue);
            break;
        case SettingFill::Current:
            // The one case that takes the model's present value instead of a table constant, so
            // the result depends on the state of this object.
            writeValue(*bc, def, values_[i], def.store);
            break;
        }
    }
    for (const PassPer& row : passRows_)
        if (row.isSwitch())
            bc->SetBool(row.containerId, false);
}

void Settings::checkVersion(BaseContainer* sceneStorage)
{
    Lock lock(mutex_);
    // Cheap when nothing is pending, so each fetch of the storage can call it.
    if (!versionCheckPending_ || sceneStorage == nullptr)
        return;
    // A missing stamp gives -1. Neither conversion below accepts it, but the v < 1 case still
    // reads the container and stamps it.
    const Int32 v = sceneStorage->GetInt32(SETTING_PLUGIN_VERSION, -1);
    sceneVersion_ = v;
    if (v < PLUGIN_SCENE_VERSION)
        info(String("Scene created in plugin version ") + String::IntToString(v));
    bool converted = false;
    // For example, 2150000 takes this branch and 2160000 the next one. The text shown differs, and
    // only this range gets its exposure recalculated further down.
    if (v > 0 && v < kVersionOfTwoSixteen)
    {
        info(String("Scene plugin version is older than 2.16.\n Plugin will convert the some parameters of Daylight/Camera tags to "
                    "keep compatibility.\n Animated attributes should be changed by manually!"));
        doVersionConvertion(document_, v);
        converted = true;
    }
    else if (v >= kVersionOfTwoSixteen && v < PLUGIN_SCENE_VERSION)
    {
        // 2.16 itself converts like the versions after it: left out, it would never be stamped
        // and its line would come again with every read.
        info(String("Scene plugin version is older than version:") + String(kPluginVersionText) +
             String("\n Plugin will convert the parameters of displacement texture.\n Animated attributes should be changed by manually!"));
        doVersionConvertion(document_, v);
        converted = true;
    }
    if (converted || v < 1)
    {
        // The model must hold the scene's f-stop, ISO and exposure before convertedExposure uses
        // them. This call also sets sceneVersion_ back to the old stamp, so it is assigned again
        // below.
        readParamsFromBC(sceneStorage, 1, 1, 1, 1, 1);
        if (v > 0 && v < kVersionOfTwoSixteen)
        {
            const float exposure = convertedExposure();
            // Model and container both get the new exposure; with the container left out, the next
            // read would bring the old one back.
            slot(SETTING_EXPOSURE) = exposure;
            sceneStorage->SetFloat(SETTING_EXPOSURE, exposure);
        }
        sceneStorage->SetInt32(SETTING_PLUGIN_VERSION, PLUGIN_SCENE_VERSION);
        sceneVersion_ = PLUGIN_SCENE_VERSION;
        versionCheckPending_ = false;
    }
    // Ends the check for scenes that needed no conversion and so kept their stamp.
    if (sceneVersion_ >= kVersionOfLastDisplacementChange)
        versionCheckPending_ = false;
}

// Exposure over the f-stop squared times the ISO in single precision, the rest in double.
float Settings::convertedExposure() const
{
    // With exposure 1, f-stop 2 and ISO 100: 1 / 4 * 100 = 25, then 25 * 0.1 * 118 / 255 gives
    // about 1.157.
    const float fstop = floatValue(SETTING_FSTOP);
    const float scaled = floatValue(SETTING_EXPOSURE) / (fstop * fstop) * floatValue(SETTING_ISO);
    return float(double(scaled) * 0.1 * 118.0 / 255.0);
}

void Settings::deleteParameterObject()
{
    Lock lock(mutex_);
    if (document_ == nullptr)
        return;
    for (BaseObject* op = document_->GetFirstObject(); op != nullptr;)
    {
        // The successor is read first, because op may be freed before the loop moves on. Only
        // top-level objects are visited, not their children.
        BaseObject* next = op->GetNext();
        if (isLegacyObject(op))
        {
            op->Remove();
            BaseObject::Free(op);
        }
        op = next;
    }
    EventAdd();
}

// Finds the legacy object and also thins out duplicates. The last one in document order is kept:
// of A, B and C, C is returned and the other two are deleted. Null if there is none.
BaseObject* Settings::getParameterObject()
{
    Lock lock(mutex_);
    if (document_ == nullptr)
        return nullptr;
    Int32 count = 0;
    BaseObject* kept = nullptr;
    for (BaseObject* op = document_->GetFirstObject(); op != nullptr; op = op->GetNext())
        if (isLegacyObject(op))
        {
            ++count;
            kept = op;
        }
    if (count < 2)
        return kept;
    // The host's delete command works on the active document from the main thread; other
    // documents and threads lose their duplicates directly.
    const bool byCommand = GeIsMainThread() && document_ == GetActiveDocument();
    for (BaseObject* op = document_->GetFirstObject(); op != nullptr;)
    {
        BaseObject* next = op->GetNext();
        if (op != kept && isLegacyObject(op))
        {
            if (byCommand)
            {
                // The delete command acts on the selection, so op must be the only selected object
                // when it runs.
                document_->SetActiveObject(op, SELECTION_NEW);
                CallCommand(kCommandDeleteActiveObject);
            }
            else
                BaseObject::Free(op);
        }
        op = next;
    }
    return kept;
}

void Settings::setKernelType(Int32 type)
{
    Lock lock(mutex_);
    // The scene is updated at once if it has storage; none is created. Using sceneContainer
    // instead of getSceneStorage keeps a pending version check from running here.
    if (BaseContainer* storage = sceneContainer())
        storage->SetInt32(SETTING_KERNEL_TYPE, type);
    kernelType_ = type;
}

Int32 Settings::getKernelType() const
{
    Lock lock(mutex_);
    return kernelType_;
}

bool Settings::hasAlpha() const
{
    Lock lock(mutex_);
    return alpha_;
}

bool Settings::postProcEnabled() const
{
    return boolValue(SETTING_POST_ENABLE);
}

bool Settings::lockResolution() const
{
    return boolValue(SETTING_LOCK_RESOLUTION);
}

Int32 Settings::scenePluginVersion() const
{
    Lock lock(mutex_);
    return sceneVersion_;
}

// The pointer leads into this object's own rows and must not outlive it. Null for a pass without a
// row.
const PassPer* Settings::getPassDef(RenderPassId id) const
{
    Lock lock(mutex_);
    for (const PassPer& row : passRows_)
        if (row.passId == id)
            return &row;
    return nullptr;
}

std::vector<PassPer> Settings::passRows() const
{
    Lock lock(mutex_);
    // The copies still refer to this object's flags: setFlag on one changes these settings, and
    // none may be used after the object is gone.
    return passRows_;
}
