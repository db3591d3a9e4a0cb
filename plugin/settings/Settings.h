// The render settings of one host document: the kernel the engine renders with and the values
// of the four kernels, the camera imager, the post-processing and the render passes. The model
// keeps them in memory, stores them in the document's settings container 1029499, gives new
// scenes their defaults, converts scenes of older plug-in versions and pushes the values into
// the engine's nodes. Every operation takes the model's lock: the main thread, the send thread
// and the host's render thread use the model.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include "api/zizuza.h"
#include "c4d.h"
#include "core/KeptItem.h"
#include "settings/PassPer.h"
#include "settings/SettingsTable.h"

class MyPrefs;
class SettingsDialog;

// Process-wide values stored with the scene settings (the log mask LOGOUT is the fifth).
extern std::atomic<bool> SHADERTOTEXTURE;
extern std::atomic<bool> SHDTXT_HDR;
extern std::atomic<bool> SHDTXT_HDRDISP;
extern std::atomic<Int32> shdTextSize;

enum : Int32 {
    PLUGIN_SCENE_VERSION = 2250002,
    PASS_ROW_COUNT = 39,
};

// Kernel types.
enum : Int32 { KERNEL_INFO_CHANNELS = 0, KERNEL_DIRECT_LIGHTING = 1, KERNEL_PATH_TRACING = 2, KERNEL_PMC = 3 };

// The pin of the render pass's switch on the render passes node; P_UNKNOWN for a pass without
// a row.
Zizuza::PinId passPinOf(Zizuza::RenderPassId id);

class Settings
{
public:
    Settings();
    ~Settings() = default;
    // A copy owns its pass flags: its rows point at its own flags, never at the source's.
    Settings(const Settings& other);
    Settings& operator=(const Settings& other);

    // Every member setting to its reset value, kernel type 1, the engine-available flag off.
    void reset();
    // Removes the legacy objects, creates the scene container when missing and reads it.
    void factoryReset();
    // A null document logs "Settings's doc is NULL" and keeps the previous one.
    void setDocs(BaseDocument* doc, bool engineAvailable);
    BaseDocument* document() const;
    // The live controller asks for the version check again when the active document changes.
    void requestVersionCheck();
    bool versionCheckPending() const;

    // The document's sub-container 1029499 after the version check ran on it; null without it.
    BaseContainer* getSceneStorage();
    void createSceneStorage();
    void readParametersFromScene(Int32 create);
    void readParamsFromBC(const BaseContainer* bc, Int32 general, Int32 kernels, Int32 imager, Int32 post, Int32 passes);
    void writeParametersToScene(Int32 kernels, Int32 imager, Int32 post, Int32 passes);
    // Also the final render's own container: the same ids, the same values.
    void writeParamsToBC(BaseContainer& bc, Int32 kernels, Int32 imager, Int32 post, Int32 passes) const;
    void assignDefaultValues(BaseContainer* bc) const;
    void checkVersion(BaseContainer* sceneStorage);
    void deleteParameterObject();
    BaseObject* getParameterObject();

    void setKernelType(Int32 type);
    Int32 getKernelType() const;
    bool hasAlpha() const;
    bool postProcEnabled() const;
    bool lockResolution() const;
    Int32 scenePluginVersion() const;
    // The first pass row of the render pass; null when none has it (the beauty pass).
    const PassPer* getPassDef(Zizuza::RenderPassId id) const;
    std::vector<PassPer> passRows() const;

    // A setting of the tables by its container id, as the model holds it (0 for an unknown id).
    double value(Int32 id) const;
    Vector64 whiteBalance() const;

    // The engine side. Nothing happens without a render target.
    void init(Zizuza::ApiNode* renderTarget, MyPrefs* prefs);
    Zizuza::ApiNode* getRT() const;
    void createKernels();
    void setKernelParameters();
    void applyOutOfCoreParams(const MyPrefs* prefs);
    void applyRenderPassParams(Int32 update);
    void applyCameraImagerParams();
    void applyPostProcParams();
    void enableAllPassPins(Int32 on);
    // The render layer mask pass of one layer; flushes and waits (bounded) for its image.
    void activateRenderLayerMask(Int32 enable, Int32 layerId, Int32 invert, Int32 extra);

    // One value by group and four-character key, by group and name, a pass row by its key id,
    // and the white balance; each writes the model into the scene and applies it when asked.
    void setParameterL(const String& group, UInt32 key, double value, Int32 apply);
    void setParameter(const String& group, const String& name, double value, Int32 apply);
    void setParameter(const String& group, Int32 keyId, double value, Int32 apply);
    void setParameter(const String& group, const String& name, const Vector64& value, Int32 apply);
    void assignParametersToGUI(SettingsDialog* dialog) const;
    // The one gadget shows the value the model keeps (after a typed value the model refused or
    // clamped); nothing for a gadget of no setting.
    void assignParameterToGUI(SettingsDialog* dialog, Int32 gadget) const;
    // A preset before it reaches the scene: values beyond the settings dialog's ranges are
    // clamped to them and values that are no number are taken out, so the scene keeps its own.
    // Returns how many values were mended.
    static Int32 keepWithinDialogRanges(BaseContainer& preset);
    // A value typed into the gadget, within the gadget's range (a slider's limits, a combo's
    // entries); a gadget without one, and a value that is no number, unchanged.
    static double withinDialogRange(Int32 gadget, double value);

private:
    using Lock = std::lock_guard<std::recursive_mutex>;

    void buildPassRows();
    double& slot(Int32 id);
    Int32 intValue(Int32 id) const;
    float floatValue(Int32 id) const;
    bool boolValue(Int32 id) const;
    void readGroup(const BaseContainer& bc, SettingGroup group);
    void writeGroup(BaseContainer& bc, SettingGroup group) const;
    BaseContainer* sceneContainer() const;
    // Stores one value by its container id (or one of the process-wide ids) with the key and
    // name conversions.
    void store(Int32 id, double value);
    void prepareSceneStorage();
    void applyGroup(const String& group);

    Zizuza::ApiNode* findOrCreateKernel(Int32 type);
    void assingKernel();
    void createCameraImager();
    bool applyKernelValues(Zizuza::ApiNode* kernel, Int32 type);
    bool applyRPNodeParams(Zizuza::ApiNode* passes);
    float convertedExposure() const;

    mutable std::recursive_mutex mutex_;
    std::vector<double> values_;
    Int32 kernelType_ = KERNEL_DIRECT_LIGHTING;
    Vector64 whiteBalance_ {1.0, 1.0, 1.0};
    bool renderPassesOn_ = false;
    std::array<bool, PASS_ROW_COUNT> passFlags_ {};
    std::vector<PassPer> passRows_;
    bool alpha_ = false;
    Int32 sceneVersion_ = 0;
    bool engineAvailable_ = false;
    bool versionCheckPending_ = true;
    BaseDocument* document_ = nullptr;
    KeptNode renderTarget_;
    std::array<Zizuza::ApiNode*, 4> kernels_ {};
    Zizuza::ApiNode* imager_ = nullptr;
    Zizuza::ApiNode* post_ = nullptr;
};
