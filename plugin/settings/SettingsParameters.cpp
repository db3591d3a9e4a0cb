// Single values of the model by group and four-character key or by group and name, the pass
// rows by their key id, and the transfer of the model into the settings dialog's gadgets.
#include "Settings.h"

#include <algorithm>
#include <cmath>

#include "core/Logging.h"
#include "core/ResponseTable.h"
#include "core/PluginState.h"
#include "settings/SettingsDialog.h"
#include "settings/SettingsDialogRows.h"

namespace {

// The bytes of the key, most significant first, are its four characters.
constexpr UInt32 fourCC(const char (&k)[5])
{
    return UInt32(uint8_t(k[0])) << 24 | UInt32(uint8_t(k[1])) << 16 | UInt32(uint8_t(k[2])) << 8 | UInt32(uint8_t(k[3]));
}

struct KeyName
{
    const char* group;
    UInt32 key;  // 0: the group has no key for it
    const char* name;  // null: no name
    Int32 setting;
};

// The kernel type ("Krn") takes any key and any name; it is not listed.
const KeyName kKeysAndNames[] = {
    {"", fourCC("LCKR"), "lockRes", SETTING_LOCK_RESOLUTION},
    {"", fourCC("STLG"), "setlog", SETTING_LOGOUT},
    {"", fourCC("RNTX"), "rndTexEnable", SETTING_SHADER_TO_TEXTURE},
    {"", fourCC("RNTH"), "rndTexHdr", SETTING_SHADER_TEXTURE_HDR},
    {"", fourCC("RTHD"), "rndTexHdrDisp", SETTING_SHADER_TEXTURE_HDR_DISPLACEMENT},
    {"", fourCC("SHTS"), "shdTextSize", SETTING_SHADER_TEXTURE_SIZE},

    {"DL", fourCC("MAXS"), "maxsamples", 3003},
    {"DL", fourCC("GMOD"), "gimod", 3012},
    {"DL", fourCC("DDPT"), "difdepth", 3005},
    {"DL", fourCC("GLSD"), "glosdepth", 3006},
    {"DL", fourCC("SPCD"), "specdepth", 3007},
    {"DL", fourCC("AODS"), "aodist", 3002},
    {"DL", fourCC("FSIZ"), "fsize", 3008},
    {"DL", fourCC("REPS"), "rayeps", 3009},
    {"DL", fourCC("PTRM"), "ptermpower", 3014},
    {"DL", fourCC("COHE"), "coherent", 3017},
    {"DL", fourCC("ASHD"), "alphashadow", 3013},
    {"DL", fourCC("ACHN"), "alphachan", 3004},
    {"DL", fourCC("KENV"), "keepenv", 3010},
    {"DL", fourCC("SNOI"), "snoise", 3016},
    {"DL", fourCC("PSMP"), "PSamples", 3019},
    {"DL", fourCC("MTSP"), "mtSamples", 3020},
    {"DL", fourCC("VSTL"), "volsteplen", 3018},
    {"DL", fourCC("MNTR"), nullptr, 3021},

    {"Pt", fourCC("MAXS"), "maxsamples", 3063},
    {"Pt", fourCC("DDPT"), "diffusedepth", 3060},
    {"Pt", fourCC("GLSD"), "glossydepth", 3069},
    {"Pt", fourCC("FSIZ"), "fsize", 3064},
    {"Pt", fourCC("PTRM"), "ptermpower", 3071},
    {"Pt", fourCC("REPS"), "rayeps", 3062},
    {"Pt", fourCC("CBLR"), "caustBlur", 3068},
    {"Pt", fourCC("GICL"), "giclamp", 3070},
    {"Pt", fourCC("COHE"), "coherent", 3074},
    {"Pt", fourCC("ASHD"), "alphashadow", 3065},
    {"Pt", fourCC("ACHN"), "alphachan", 3066},
    {"Pt", fourCC("KENV"), "keepenv", 3067},
    {"Pt", fourCC("SNOI"), "snoise", 3073},
    {"Pt", fourCC("PSMP"), "PSamples", 3076},
    {"Pt", fourCC("MTSP"), "mtSamples", 3077},
    {"Pt", fourCC("VSTL"), "volsteplen", 3075},
    {"Pt", fourCC("MNTR"), nullptr, 3078},

    {"Pmc", fourCC("MAXS"), "maxsamples", 3086},
    {"Pmc", fourCC("DDPT"), "diffusedepth", 3080},
    {"Pmc", fourCC("GLSD"), "glossydepth", 3093},
    {"Pmc", fourCC("PARA"), "para", 3092},
    {"Pmc", fourCC("MREJ"), "Maxrejects", 3085},
    {"Pmc", fourCC("FSIZ"), "fsize", 3087},
    {"Pmc", fourCC("PTRM"), "ptermpower", 3095},
    {"Pmc", fourCC("REPS"), "rayeps", 3082},
    {"Pmc", fourCC("CBLR"), "caustBlur", 3091},
    {"Pmc", fourCC("GICL"), "giclamp", 3094},
    {"Pmc", fourCC("EXST"), "expStrength", 3083},
    {"Pmc", fourCC("DIMP"), "DlImportance", 3084},
    {"Pmc", fourCC("ASHD"), "alphashadow", 3088},
    {"Pmc", fourCC("ACHN"), "alphachan", 3089},
    {"Pmc", fourCC("KENV"), "keepenv", 3090},
    {"Pmc", fourCC("WCHS"), nullptr, 3097},
    {"Pmc", fourCC("VSTL"), nullptr, 3096},

    {"Ic", fourCC("TYPE"), "type", 3025},
    {"Ic", fourCC("MAXS"), "maxsamples", 3024},
    {"Ic", fourCC("AODS"), "aodist", 3034},
    {"Ic", fourCC("FSIZ"), "fsize", 3030},
    {"Ic", fourCC("UVMX"), "uvmax", 3028},
    {"Ic", fourCC("UVST"), "uvset", 3037},
    {"Ic", fourCC("REPS"), "rayeps", 3027},
    {"Ic", fourCC("OPTR"), nullptr, 3121},
    {"Ic", fourCC("ZDPT"), "zdepth", 3029},
    {"Ic", fourCC("MSPD"), "maxspd", 3035},
    {"Ic", fourCC("ACHN"), "achannel", 3026},
    {"Ic", fourCC("RAYD"), "enraydist", 3031},
    {"Ic", fourCC("WRBL"), "wirebacklght", 3033},
    {"Ic", fourCC("AOSH"), "aoshdw", 3036},
    {"Ic", fourCC("BMNR"), "bumpnormal", 3032},
    {"Ic", fourCC("PSMP"), "PSamples", 3038},
    {"Ic", fourCC("MTSP"), "mtSamples", 3039},
    {"Ic", fourCC("MNTR"), nullptr, 3120},

    {"Ci", 0, "exposure", 3041},
    {"Ci", 0, "fstop", 3043},
    {"Ci", 0, "iso", 3042},
    {"Ci", 0, "gamma", 3044},
    {"Ci", 0, "hcomp", 3054},
    {"Ci", 0, "response", 3045},
    {"Ci", 0, "vignetting", 3046},
    {"Ci", 0, "natResp", 3055},
    {"Ci", 0, "saturation", 3047},
    {"Ci", 0, "hotpixel", 3048},
    {"Ci", 0, "premAlpha", 3049},
    {"Ci", 0, "minDSamples", 3050},
    {"Ci", 0, "dither", 3051},
    {"Ci", 0, "wSaturation", 3052},

    {"Post", 0, "enable", 3101},
    {"Post", 0, "bloompower", 3100},
    {"Post", 0, "glrpower", 3104},
    {"Post", 0, "rayamnt", 3105},
    {"Post", 0, "glrangle", 3102},
    {"Post", 0, "glrblur", 3103},
    {"Post", 0, "specint", 3106},
    {"Post", 0, "specshft", 3107},

    {"pass", fourCC("ENRL"), "rndLyr", 3400},
    {"pass", fourCC("RLID"), "RndLyrId", 3401},
    {"pass", fourCC("INRL"), "invRndLyr", 3402},
    {"pass", fourCC("DSPT"), "distr", 3350},
    {"pass", fourCC("STAF"), "sAfterBty", 3360},
    {"pass", fourCC("RTRS"), "rougTresh", 3351},
    {"pass", fourCC("MAXS"), "pInfoMaxSmpl", 3356},
    {"pass", fourCC("ZMAX"), "rpZmax", 3352},
    {"pass", fourCC("MOTM"), "rpMotMax", 3358},
    {"pass", fourCC("AODS"), "AOdist", 3354},
    {"pass", fourCC("ASHD"), "AOashd", 3357},
    {"pass", fourCC("TONE"), "infoTonemap", 3361},
    {"pass", fourCC("UVMX"), "uvmax", 3339},
    {"pass", fourCC("FSIZ"), "fsize", 3347},
    {"pass", fourCC("AOSM"), "aosmpl", 3353},
};

enum class Gadget : uint8_t { Integer, CheckBox, Slider, LogOutput, TextureSize, Response, Colour, KernelPage };

struct GadgetSetting
{
    Int32 gadget;
    Int32 setting;
    Gadget kind;
};

constexpr Gadget Num = Gadget::Integer;
constexpr Gadget Chk = Gadget::CheckBox;
constexpr Gadget Sld = Gadget::Slider;

// The settings dialog's gadgets in the order they are written.
const GadgetSetting kGadgets[] = {
    {10265, SETTING_LOGOUT, Gadget::LogOutput},
    {12074, SETTING_SHADER_TO_TEXTURE, Chk},
    {12072, SETTING_SHADER_TEXTURE_HDR, Chk},
    {12073, SETTING_SHADER_TEXTURE_HDR_DISPLACEMENT, Chk},
    {12071, SETTING_SHADER_TEXTURE_SIZE, Gadget::TextureSize},
    {12240, 3025, Num}, {12242, 3024, Num}, {12254, 3034, Sld}, {12243, 3030, Sld}, {12244, 3029, Sld},
    {12245, 3026, Chk}, {12246, 3027, Sld}, {12248, 3028, Sld}, {12250, 3035, Sld}, {12241, 3031, Chk},
    {12249, 3037, Sld}, {12252, 3032, Chk}, {12253, 3033, Chk}, {12255, 3036, Chk},
    {12181, 3007, Sld}, {12182, 3006, Sld}, {12183, 3002, Sld}, {12184, 3009, Sld}, {12185, 3003, Sld},
    {12186, 3008, Sld}, {12180, 3005, Sld}, {12190, 3014, Sld}, {12192, 3017, Sld}, {12191, 3012, Num},
    {12187, 3004, Chk}, {12189, 3013, Chk}, {12188, 3010, Chk}, {12194, 3016, Chk},
    {12200, 3060, Sld}, {12201, 3069, Sld}, {12203, 3071, Sld}, {12204, 3062, Sld}, {12205, 3063, Sld},
    {12206, 3064, Sld}, {12211, 3070, Sld}, {12210, 3068, Sld}, {12212, 3074, Sld}, {12208, 3066, Chk},
    {12209, 3067, Chk}, {12207, 3065, Chk}, {12213, 3073, Chk},
    {12220, 3080, Sld}, {12221, 3093, Sld}, {12222, 3095, Sld}, {12223, 3082, Sld}, {12224, 3083, Sld},
    {12225, 3084, Sld}, {12226, 3085, Sld}, {12227, 3086, Sld}, {12228, 3087, Sld}, {12230, 3089, Chk},
    {12231, 3090, Chk}, {12229, 3088, Chk}, {12232, 3091, Sld}, {12237, 3094, Sld}, {12233, 3092, Sld},
    {12170, 3101, Chk}, {12171, 3100, Sld}, {12172, 3104, Sld}, {12173, 3105, Sld}, {12174, 3102, Sld},
    {12175, 3103, Sld}, {12176, 3106, Sld}, {12177, 3107, Sld},
    {12153, 3041, Sld}, {12156, 3044, Sld}, {12157, 3054, Sld}, {12158, 3045, Gadget::Response},
    {12160, 3046, Sld}, {12161, 3047, Sld}, {12162, 3048, Sld}, {12163, 3049, Chk}, {12164, 3050, Sld},
    {12165, 3051, Chk}, {12166, 3052, Sld}, {12167, SETTING_WHITE_BALANCE, Gadget::Colour},
    {12047, SETTING_KERNEL_TYPE, Gadget::KernelPage},
};

// The dialog's page of each kernel type.
constexpr Int32 kKernelPages[] = {12049, 12048, 12050, 12051};

// Values come as doubles and are narrowed to a float first.
Int32 truncatedFloat(double v)
{
    return saturatingInt(float(v));
}

const KeyName* findByKey(const String& group, UInt32 key)
{
    for (const KeyName& k : kKeysAndNames)
        if (k.key != 0 && k.key == key && group == String(k.group))
            return &k;
    return nullptr;
}

const KeyName* findByName(const String& group, const String& name)
{
    for (const KeyName& k : kKeysAndNames)
        if (k.name != nullptr && name == String(k.name) && group == String(k.group))
            return &k;
    return nullptr;
}

bool useCamera(const std::atomic<Int32>& flag)
{
    return flag.load() != 0;
}

// A value that is no number would reach the engine's pins and the integer conversions: it is
// refused with one log line, and the model keeps what it had.
bool refusedAsNoNumber(const String& group, const String& what, double v)
{
    if (std::isfinite(v))
        return false;
    info(String("Setting ") + group + String(" ") + what + String(" refused: not a finite number"));
    return true;
}

String keyText(UInt32 key)
{
    const char chars[5] = {char(key >> 24), char(key >> 16), char(key >> 8), char(key), 0};
    return String(chars);
}

// The range the settings dialog gives a setting's gadget: a slider's limits, a combo's entries,
// the kernel pages; false for a setting without such a gadget.
bool dialogRange(const GadgetSetting& g, double& lo, double& hi)
{
    if (g.kind == Gadget::KernelPage)
    {
        lo = KERNEL_INFO_CHANNELS, hi = KERNEL_PMC;
        return true;
    }
    // Check boxes take any number; the response combo's entries come from its table.
    if (g.kind != Gadget::Integer && g.kind != Gadget::Slider)
        return false;
    const settingsrows::LayoutRow* row = renderSettingRow(g.gadget);
    if (row == nullptr)
        return false;
    if (row->kind == settingsrows::RowKind::Slider)
    {
        lo = row->minimum, hi = row->maximum;
        return true;
    }
    if (row->kind == settingsrows::RowKind::Combo && row->entryCount > 0)
    {
        lo = 0, hi = row->entryCount - 1;
        return true;
    }
    return false;
}

} // namespace

void Settings::store(Int32 id, double v)
{
    switch (id)
    {
    case SETTING_KERNEL_TYPE:
        kernelType_ = truncatedFloat(v);
        return;
    case SETTING_LOCK_RESOLUTION:
        slot(id) = truncatedFloat(v) != 0 ? 1.0 : 0.0;
        return;
    case SETTING_LOGOUT:
        LOGOUT.store(truncatedFloat(v));
        return;
    case SETTING_SHADER_TO_TEXTURE:
        SHADERTOTEXTURE.store(truncatedFloat(v) != 0);
        return;
    case SETTING_SHADER_TEXTURE_HDR:
        SHDTXT_HDR.store(truncatedFloat(v) != 0);
        return;
    case SETTING_SHADER_TEXTURE_HDR_DISPLACEMENT:
        SHDTXT_HDRDISP.store(truncatedFloat(v) != 0);
        return;
    case SETTING_SHADER_TEXTURE_SIZE:
        shdTextSize.store(truncatedFloat(v));
        return;
    case 3045:
        // The response id comes as a double and is truncated as one.
        slot(id) = saturatingInt(v);
        return;
    default:
        break;
    }
    const int row = settingRow(id);
    if (row < 0)
        return;
    const SettingDef& def = kSettingDefs[row];
    switch (def.kind)
    {
    case SettingKind::Int:
        values_[size_t(row)] = truncatedFloat(v);
        break;
    case SettingKind::Float:
        values_[size_t(row)] = float(v);
        break;
    case SettingKind::Bool:
        values_[size_t(row)] = float(v) != 0.0f ? 1.0 : 0.0;
        break;
    }
}

void Settings::prepareSceneStorage()
{
    // The container is made before a value is stored: made after, its version check would read
    // the new container back into the model over the new value.
    if (document_ != nullptr && getSceneStorage() == nullptr)
    {
        kernelType_ = KERNEL_DIRECT_LIGHTING;
        createSceneStorage();
    }
}

void Settings::applyGroup(const String& group)
{
    if (group == String("Ci"))
        applyCameraImagerParams();
    else if (group == String("Post"))
        applyPostProcParams();
    else if (group == String("pass"))
        applyRenderPassParams(0);
    else
        setKernelParameters();
}

void Settings::setParameterL(const String& group, UInt32 key, double v, Int32 apply)
{
    if (refusedAsNoNumber(group, keyText(key), v))
        return;
    Lock lock(mutex_);
    if (LOGOUT.load() == LOGOUT_ALL)
        info(group + String(" param:") + String::UIntToString(key) + String(" val:") + String::IntToString(truncatedFloat(v)));
    prepareSceneStorage();
    if (group == String("Krn"))
        store(SETTING_KERNEL_TYPE, v);
    else if (const KeyName* k = findByKey(group, key))
        store(k->setting, v);
    writeParametersToScene(1, 1, 1, 1);
    if (apply != 0)
        applyGroup(group);
}

void Settings::setParameter(const String& group, const String& name, double v, Int32 apply)
{
    if (refusedAsNoNumber(group, name, v))
        return;
    Lock lock(mutex_);
    if (LOGOUT.load() == LOGOUT_ALL)
        info(group + String(" param:") + name + String(" val:") + String::IntToString(truncatedFloat(v)));
    if (group == String("Ci") && useCamera(useCameraImager))
        return;
    if (group == String("Post"))
    {
        const bool enable = name == String("enable");
        if (useCamera(useCameraPost))
        {
            // The camera's own post-processing stands; the switch is kept in memory only.
            if (enable)
                store(3101, v);
            return;
        }
        prepareSceneStorage();
        if (enable)
            store(3101, v);
        else if (const KeyName* k = findByName(group, name))
            store(k->setting, v);
    }
    else
    {
        prepareSceneStorage();
        if (group == String("Krn"))
            store(SETTING_KERNEL_TYPE, v);
        else if (const KeyName* k = findByName(group, name))
            store(k->setting, v);
    }
    writeParametersToScene(1, 1, 1, 1);
    if (apply != 0)
        applyGroup(group);
}

void Settings::setParameter(const String& group, Int32 keyId, double v, Int32 apply)
{
    if (refusedAsNoNumber(group, String::IntToString(keyId), v))
        return;
    Lock lock(mutex_);
    const bool passGroup = group == String("pass");
    prepareSceneStorage();
    if (passGroup)
        for (PassPer& row : passRows_)
            if (row.dialogId == keyId && row.isSwitch())
                row.setFlag(v != 0.0);
    writeParametersToScene(1, 1, 1, 1);
    if (apply != 0 && passGroup)
        applyRenderPassParams(0);
}

void Settings::setParameter(const String& group, const String& name, const Vector64& v, Int32 apply)
{
    if (refusedAsNoNumber(group, name, v.x) || refusedAsNoNumber(group, name, v.y) || refusedAsNoNumber(group, name, v.z))
        return;
    Lock lock(mutex_);
    const bool imagerGroup = group == String("Ci");
    prepareSceneStorage();
    if (imagerGroup && name == String("wBalance"))
        whiteBalance_ = v;
    writeParametersToScene(1, 1, 1, 1);
    if (apply == 0)
        return;
    if (imagerGroup)
        applyCameraImagerParams();
    else
        setKernelParameters();
}

namespace {

// One gadget of the dialog showing the model's value v (the white balance and kernel type for
// their gadgets).
void showGadget(SettingsDialog* dialog, const GadgetSetting& g, double v, const Vector64& whiteBalance, Int32 kernelType)
{
    switch (g.kind)
    {
    case Gadget::Integer:
    case Gadget::LogOutput:
        dialog->SetInt32(g.gadget, Int32(v));
        break;
    case Gadget::CheckBox:
        dialog->SetBool(g.gadget, v != 0.0);
        break;
    case Gadget::Slider:
        sendReal(dialog, g.gadget, v, 0.0, 0.0, 0.0);
        break;
    case Gadget::TextureSize:
        for (Int i = 0; i < dialog->renderSizes.GetCount() && dialog->renderSizes[i] != 0; ++i)
            if (dialog->renderSizes[i] == Int32(v))
            {
                dialog->SetInt32(g.gadget, Int32(i));
                break;
            }
        break;
    case Gadget::Response:
    {
        const Int32 index = getResponseGuiIndex(Int32(v));
        if (index >= 0)
            dialog->SetInt32(g.gadget, index);
        break;
    }
    case Gadget::Colour:
        dialog->SetColorField(g.gadget, whiteBalance, 1.0, 1.0, 0);
        break;
    case Gadget::KernelPage:
        if (kernelType >= KERNEL_INFO_CHANNELS && kernelType <= KERNEL_PMC)
            dialog->SetInt32(g.gadget, kKernelPages[kernelType]);
        break;
    }
}

} // namespace

void Settings::assignParametersToGUI(SettingsDialog* dialog) const
{
    if (dialog == nullptr)
        return;
    Lock lock(mutex_);
    for (const GadgetSetting& g : kGadgets)
        showGadget(dialog, g, value(g.setting), whiteBalance_, kernelType_);
    dialog->updatePassControls();
    dialog->callHelp();
}

double Settings::withinDialogRange(Int32 gadget, double v)
{
    double lo = 0.0, hi = 0.0;
    for (const GadgetSetting& g : kGadgets)
        if (g.gadget == gadget && std::isfinite(v) && dialogRange(g, lo, hi))
            return std::clamp(v, lo, hi);
    return v;
}

void Settings::assignParameterToGUI(SettingsDialog* dialog, Int32 gadget) const
{
    if (dialog == nullptr)
        return;
    Lock lock(mutex_);
    for (const GadgetSetting& g : kGadgets)
        if (g.gadget == gadget)
            showGadget(dialog, g, value(g.setting), whiteBalance_, kernelType_);
}

Int32 Settings::keepWithinDialogRanges(BaseContainer& preset)
{
    Int32 mended = 0;
    for (const GadgetSetting& g : kGadgets)
    {
        double lo = 0.0, hi = 0.0;
        const GeData* entry = preset.GetDataPointer(g.setting);
        if (entry == nullptr || !dialogRange(g, lo, hi))
            continue;
        const Int32 type = entry->GetType();
        if (type != GeData::DA_LONG_ID && type != GeData::DA_REAL_ID)
            continue;
        const double v = type == GeData::DA_LONG_ID ? double(entry->GetInt32()) : entry->GetFloat();
        if (!std::isfinite(v))
        {
            preset.RemoveData(g.setting);
            ++mended;
            continue;
        }
        const double clamped = std::clamp(v, lo, hi);
        if (clamped == v)
            continue;
        if (type == GeData::DA_LONG_ID)
            preset.SetInt32(g.setting, saturatingInt(clamped));
        else
            preset.SetFloat(g.setting, clamped);
        ++mended;
    }
    return mended;
}
