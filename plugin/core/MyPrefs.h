// The plug-in's preferences: one record for as long as the host runs, stored both as the
// host's world plug-in data 1029499 and in "rvl.dat" in the host's preferences folder; and the
// render-settings presets in "presets.dat".
#pragma once

#include <mutex>

#include "c4d.h"

class MyPrefs
{
public:
    static constexpr Int32 kTexturePathCount = 15;
    static constexpr Int32 kFirstTexturePathId = 100;

    MyPrefs();
    void resetNodeColors();

    bool useZizuzaGlPreviews = true;
    bool networkRendering = false;
    bool experimental = false;
    bool showCudaErrors = false;
    bool lvIcons = true;
    bool lvMenu = true;
    bool textureStats = true;
    bool gpuStats = true;
    bool renderStats = true;
    bool syncOnGeometryUpdates = true;
    bool keepStats = true;
    bool sendRenderStats = true;
    bool useViewportSolo = true;
    bool checkGeometry = true;
    bool checkPaintTextures = false;
    bool allMovable = true;
    bool objectMotionBlur = true;
    bool vertexMotionBlur = true;
    bool cameraMotionBlur = true;
    bool outOfCoreTextures = true;
    bool autoBackup = false;
    bool multiCore = false;
    Int32 openglSamples = 32;
    Int32 previewSamples = 64;
    Int32 lvRefreshTime = 50;
    Int32 performanceTimer = 100;
    Int32 infoMode = 0;
    Int32 backupTime = 60;
    Int32 lvShowAlpha = 1;
    Int32 subSampling = 0;
    Int32 cpuCores = 1;
    Int32 sliderMode = 2;
    Int32 colorGuiMode = 1;
    Int32 spareNumber = 128;
    Float texturePower = 1.0;
    Float previewSize = 0.1;
    Float overlayPower = 0.0;
    Float xbitmapGamma = 2.2;
    Float luminanceMult = 1.0;
    Float outOfCoreRamLimit = 4.0;
    Float gpuHeadroom = 512.0;
    Vector64 envColor {0.6, 0.6, 0.6};
    Vector64 nodeBackgroundColor, nodeFillColor, nodeTextColor, buttonFillColor, buttonTextColor, materialsColor, texturesColor,
        generatorsColor, mappingsColor, transProjColor, displacementsColor, emissionsColor, mediumsColor, c4dTexturesColor,
        othersColor;
    Float gridVisibility = 0.08;
    Float buttonSize = 110.0;
    Float buttonFontSize = 11.0;
    bool sideMenu = true;
    bool autoHideMenu = false;
    bool nodePreviews = true;
    bool autoLoadMaterials = false;
    bool editControls = true;
    bool updatePreviewsOnDrag = false;

    // Texts are read and written from several threads: only through these.
    String zizuzaApplication() const;
    void setZizuzaApplication(const String& text);
    String spareText() const;
    void setSpareText(const String& text);
    // Index 0 to 14 (preference ids 100 to 114); empty outside.
    String texturePath(Int32 index) const;
    void setTexturePath(Int32 index, const String& text);
    GeDynamicArray<String> textureSearchDirs() const;
    void setTextureSearchDirs(const GeDynamicArray<String>& dirs);
    GeDynamicArray<String> projectSearchDirs() const;
    void setProjectSearchDirs(const GeDynamicArray<String>& dirs);

    // The record as the stored container, and back (defaults on read for missing ids).
    BaseContainer toContainer() const;
    void fromContainer(const BaseContainer& bc);

private:
    mutable std::mutex textMutex_;
    String zizuzaApplication_ {"zizuza.exe"};
    String spareText_;
    String texturePaths_[kTexturePathCount];
    GeDynamicArray<String> textureSearchDirs_;
    GeDynamicArray<String> projectSearchDirs_;
};

// Copies of preference fields for the custom gadgets, refreshed on every read and write.
extern Int32 SLIDERMODE;
extern Int32 COLORGUIMODE;

// True when the record was stored in the world data and in "rvl.dat"; false for a null record
// or a file that could not be written (then the world data keeps what it held).
bool writeMyPrefs(MyPrefs* prefs);
// True when stored preferences were found (world data first, else "rvl.dat") and read.
bool readMyPrefs(MyPrefs* prefs);
// Empties the list and fills it from "presets.dat" in the preferences folder, else in the
// plug-in folder; true when a file was read.
bool readPresets(GeDynamicArray<BaseContainer>& presets);
// Into the preferences folder; false when the file could not be written.
bool writePresets(GeDynamicArray<BaseContainer>& presets);
