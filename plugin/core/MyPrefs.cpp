/*
 * Keeps the preference record in step with a numbered container, which is what goes to the host's
 * world data and to the preferences file. Tables tie each id to a member and its read default;
 * toContainer walks the write order and looks ids up in them, while fromContainer walks the tables
 * and then corrects values out of range. writeMyPrefs stores the file first and the world data
 * only after that succeeds, and readMyPrefs asks the world data first. Texts go through accessors
 * that share one mutex; the plain members have no lock. The presets are a separate file of
 * containers written one after another.
 */
#include "MyPrefs.h"

#include <algorithm>
#include <optional>

#include "Logging.h"

// Both stay 0 until readMyPrefs succeeds or writeMyPrefs gets a record; setting the members alone
// does not change them.
Int32 SLIDERMODE = 0;
Int32 COLORGUIMODE = 0;

namespace {

constexpr Int32 kPrefsId = 1029499;
constexpr Int32 kFileIdent = 0x74656D70;  // "temp"
const char* const kPrefsFile = "rvl.dat";
const char* const kPresetsFile = "presets.dat";

// One stored field: its id, its member, and the value a stored container that lacks the id
// gives (none: the field keeps its value).
template <typename T>
struct Field
{
    Int32 id;
    T MyPrefs::*member;
    // Used only when reading, and it may differ from the member's initial value: a new record has
    // previewSamples 64, but a container without id 14 gives 128.
    std::optional<T> readDefault;
};


// A new preference needs its id here or in one of the tables below and also in kWriteOrder; with
// the table entry alone it would be read but never written. Ids are shared by all the tables,
// since they end up in one container.
const Field<bool> kBoolFields[] = {
    {16, &MyPrefs::useZizuzaGlPreviews, true}, {34, &MyPrefs::networkRendering, false},
    {35, &MyPrefs::experimental, false},       {42, &MyPrefs::showCudaErrors, true},
    {45, &MyPrefs::lvIcons, true},             {46, &MyPrefs::lvMenu, true},
    {17, &MyPrefs::textureStats, true},        {18, &MyPrefs::gpuStats, true},
    {19, &MyPrefs::renderStats, true},         {36, &MyPrefs::syncOnGeometryUpdates, std::nullopt},
    {41, &MyPrefs::keepStats, true},           {48, &MyPrefs::sendRenderStats, true},
    {82, &MyPrefs::useViewportSolo, true},     {23, &MyPrefs::checkGeometry, false},
    {54, &MyPrefs::checkPaintTextures, false}, {55, &MyPrefs::allMovable, true},
    {37, &MyPrefs::objectMotionBlur, true},    {38, &MyPrefs::vertexMotionBlur, false},
    {39, &MyPrefs::cameraMotionBlur, true},    {51, &MyPrefs::outOfCoreTextures, true},
    {28, &MyPrefs::autoBackup, false},         {81, &MyPrefs::multiCore, false},
    {60, &MyPrefs::sideMenu, std::nullopt},    {61, &MyPrefs::autoHideMenu, std::nullopt},
    {59, &MyPrefs::nodePreviews, std::nullopt}, {58, &MyPrefs::autoLoadMaterials, std::nullopt},
    {80, &MyPrefs::editControls, std::nullopt}, {84, &MyPrefs::updatePreviewsOnDrag, std::nullopt},
};

// These read defaults apply only to a missing id; a stored sample count below 1 is handled
// separately in fromContainer.
const Field<Int32> kIntFields[] = {
    {13, &MyPrefs::openglSamples, 32},  {14, &MyPrefs::previewSamples, 128}, {25, &MyPrefs::lvRefreshTime, 50},
    {57, &MyPrefs::performanceTimer, 50}, {26, &MyPrefs::infoMode, 50},     {27, &MyPrefs::backupTime, 60},
    {47, &MyPrefs::lvShowAlpha, 1},     {31, &MyPrefs::subSampling, 0},      {40, &MyPrefs::cpuCores, 1},
    {49, &MyPrefs::sliderMode, 1},      {83, &MyPrefs::colorGuiMode, 1},     {50, &MyPrefs::spareNumber, 128},
};

const Field<Float> kFloatFields[] = {
    {15, &MyPrefs::texturePower, 1.0},     {22, &MyPrefs::previewSize, 0.1},   {20, &MyPrefs::overlayPower, 0.0},
    {30, &MyPrefs::xbitmapGamma, 2.2},     {44, &MyPrefs::luminanceMult, std::nullopt},
    {52, &MyPrefs::outOfCoreRamLimit, 4.0}, {53, &MyPrefs::gpuHeadroom, 512.0},
    {64, &MyPrefs::gridVisibility, std::nullopt}, {62, &MyPrefs::buttonSize, std::nullopt},
    {63, &MyPrefs::buttonFontSize, std::nullopt},
};

const Field<Vector64> kVectorFields[] = {
    {43, &MyPrefs::envColor, Vector64(0.7, 0.7, 0.7)},
    {65, &MyPrefs::nodeBackgroundColor, std::nullopt}, {66, &MyPrefs::nodeFillColor, std::nullopt},
    {67, &MyPrefs::nodeTextColor, std::nullopt},       {68, &MyPrefs::buttonFillColor, std::nullopt},
    {69, &MyPrefs::buttonTextColor, std::nullopt},     {70, &MyPrefs::materialsColor, std::nullopt},
    {71, &MyPrefs::texturesColor, std::nullopt},       {72, &MyPrefs::generatorsColor, std::nullopt},
    {73, &MyPrefs::mappingsColor, std::nullopt},       {74, &MyPrefs::transProjColor, std::nullopt},
    {77, &MyPrefs::displacementsColor, std::nullopt},  {75, &MyPrefs::emissionsColor, std::nullopt},
    {76, &MyPrefs::mediumsColor, std::nullopt},        {78, &MyPrefs::c4dTexturesColor, std::nullopt},
    {79, &MyPrefs::othersColor, std::nullopt},
};

// The two texts have no table entry because they are reached through locking accessors and not
// through a member pointer.
constexpr Int32 kZizuzaApplicationId = 32;
constexpr Int32 kSpareTextId = 29;

// The order in which the stored container holds the ids; the texture paths 100 to 114 follow.
const Int32 kWriteOrder[] = {13, 14, 31, 16, 15, 30, 22, 20, 17, 41, 18, 19, 23, 55, 54, 28, 81, 34, 35, 27, 40, 25, 57, 26, 29, 32,
                             36, 39, 37, 38, 42, 43, 44, 82, 45, 46, 47, 48, 49, 83, 50, 51, 52, 53, 80, 58, 84, 59, 60, 61, 62, 63,
                             64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79};

// Node colours as numerators of n/256.
struct NodeColor
{
    Vector64 MyPrefs::*member;
    Int32 r, g, b;
};
// 191 of 256, for example, gives 0.74609375. The text colour is missing here because its full
// white is set directly in resetNodeColors.
const NodeColor kNodeColors[] = {
    {&MyPrefs::nodeBackgroundColor, 89, 89, 89}, {&MyPrefs::nodeFillColor, 63, 63, 63},
    {&MyPrefs::buttonFillColor, 153, 153, 153},  {&MyPrefs::buttonTextColor, 38, 38, 38},
    {&MyPrefs::materialsColor, 191, 47, 47},     {&MyPrefs::texturesColor, 56, 103, 140},
    {&MyPrefs::generatorsColor, 56, 140, 74},    {&MyPrefs::mappingsColor, 140, 56, 79},
    {&MyPrefs::transProjColor, 51, 55, 69},      {&MyPrefs::displacementsColor, 165, 152, 107},
    {&MyPrefs::emissionsColor, 103, 56, 140},    {&MyPrefs::mediumsColor, 56, 140, 129},
};

// A linear search that returns a pointer into the static table, or null. toContainer relies on the
// null to move on to the next table.
template <typename T, size_t N>
const Field<T>* findField(const Field<T> (&fields)[N], Int32 id)
{
    const auto it = std::find_if(std::begin(fields), std::end(fields), [id](const Field<T>& f) { return f.id == id; });
    return it == std::end(fields) ? nullptr : it;
}

Filename prefsFile(const char* name)
{
    return GeGetC4DPath(C4D_PATH_PREFS) + Filename(name);
}

// Called after the record was read or written, so the gadgets see the same modes as the record.
void mirrorGadgetModes(const MyPrefs& prefs)
{
    COLORGUIMODE = prefs.colorGuiMode;
    SLIDERMODE = prefs.sliderMode;
}

} // namespace

MyPrefs::MyPrefs()
{
    // On macOS this starts switched off, overriding the member's initial value; elsewhere it is
    // on, and fromContainer keeps it so.
    syncOnGeometryUpdates = GeGetCurrentOS() != OPERATINGSYSTEM_OSX;
    resetNodeColors();
}

void MyPrefs::resetNodeColors()
{
    for (const NodeColor& c : kNodeColors)
        this->*c.member = Vector64(c.r / 256.0, c.g / 256.0, c.b / 256.0);
    nodeTextColor = Vector64(1.0, 1.0, 1.0);
}

String MyPrefs::zizuzaApplication() const
{
    // The returned copy is made before the lock is released, so the caller's String does not
    // depend on later writes. The other text accessors work the same way.
    std::lock_guard<std::mutex> lock(textMutex_);
    return zizuzaApplication_;
}

void MyPrefs::setZizuzaApplication(const String& text)
{
    std::lock_guard<std::mutex> lock(textMutex_);
    zizuzaApplication_ = text;
}

String MyPrefs::spareText() const
{
    std::lock_guard<std::mutex> lock(textMutex_);
    return spareText_;
}

void MyPrefs::setSpareText(const String& text)
{
    std::lock_guard<std::mutex> lock(textMutex_);
    spareText_ = text;
}

String MyPrefs::texturePath(Int32 index) const
{
    std::lock_guard<std::mutex> lock(textMutex_);
    // The range check guards the plain array: 0 to 14 are valid, and 15 or -1 give an empty
    // String.
    return index >= 0 && index < kTexturePathCount ? texturePaths_[index] : String();
}

void MyPrefs::setTexturePath(Int32 index, const String& text)
{
    std::lock_guard<std::mutex> lock(textMutex_);
    // An index outside the array is ignored without a sign to the caller.
    if (index >= 0 && index < kTexturePathCount)
        texturePaths_[index] = text;
}

// The search directories are not part of toContainer or fromContainer, so they last only as long
// as the record.
GeDynamicArray<String> MyPrefs::textureSearchDirs() const
{
    std::lock_guard<std::mutex> lock(textMutex_);
    return textureSearchDirs_;
}

void MyPrefs::setTextureSearchDirs(const GeDynamicArray<String>& dirs)
{
    std::lock_guard<std::mutex> lock(textMutex_);
    textureSearchDirs_ = dirs;
}

GeDynamicArray<String> MyPrefs::projectSearchDirs() const
{
    std::lock_guard<std::mutex> lock(textMutex_);
    return projectSearchDirs_;
}

void MyPrefs::setProjectSearchDirs(const GeDynamicArray<String>& dirs)
{
    std::lock_guard<std::mutex> lock(textMutex_);
    projectSearchDirs_ = dirs;
}

BaseContainer MyPrefs::toContainer() const
{
    BaseContainer bc;
    // InsData appends, so the container keeps the order of kWriteOrder, and an id must stand there
    // only once. An id found in no table and not one of the two texts is skipped silently.
    for (const Int32 id : kWriteOrder)
    {
        if (const auto* f = findField(kBoolFields, id))
            bc.InsData(id, GeData(Int32(this->*f->member ? 1 : 0)));
        else if (const auto* f = findField(kIntFields, id))
            bc.InsData(id, GeData(this->*f->member));
        else if (const auto* f = findField(kFloatFields, id))
            bc.InsData(id, GeData(this->*f->member));
        else if (const auto* f = findField(kVectorFields, id))
            bc.InsData(id, GeData(this->*f->member));
        else if (id == kZizuzaApplicationId)
            bc.InsData(id, GeData(zizuzaApplication()));
        else if (id == kSpareTextId)
            bc.InsData(id, GeData(spareText()));
    }
    for (Int32 i = 0; i < kTexturePathCount; ++i)
        bc.InsData(kFirstTexturePathId + i, GeData(texturePath(i)));
    return bc;
}

void MyPrefs::fromContainer(const BaseContainer& bc)
{
    for (const auto& f : kBoolFields)
        this->*f.member = bc.GetBool(f.id, f.readDefault.value_or(this->*f.member));
    for (const auto& f : kIntFields)
        this->*f.member = bc.GetInt32(f.id, f.readDefault.value_or(this->*f.member));
    for (const auto& f : kFloatFields)
        this->*f.member = bc.GetFloat(f.id, f.readDefault.value_or(this->*f.member));
    for (const auto& f : kVectorFields)
        this->*f.member = bc.GetVector(f.id, f.readDefault.value_or(this->*f.member));
    // Texts have no read default: an id the container lacks leaves an empty String, whatever the
    // member held.
    setZizuzaApplication(bc.GetString(kZizuzaApplicationId));
    setSpareText(bc.GetString(kSpareTextId));
    for (Int32 i = 0; i < kTexturePathCount; ++i)
        setTexturePath(i, bc.GetString(kFirstTexturePathId + i));
    // Catches a stored 0 or negative count. A stored 0 becomes 32 here, while a missing id has
    // already become 128 above.
    if (previewSamples < 1)
        previewSamples = 32;
    if (openglSamples < 1)
        openglSamples = 32;
    // Outside macOS the stored value of id 36 has no effect; only on macOS can the user's choice
    // survive a read.
    if (GeGetCurrentOS() != OPERATINGSYSTEM_OSX)
        syncOnGeometryUpdates = true;
}

bool writeMyPrefs(MyPrefs* prefs)
{
    if (prefs == nullptr)
        return false;
    const Filename path = prefsFile(kPrefsFile);
    // Taken once, so the file and the world data receive the same state even if the record changes
    // meanwhile.
    const BaseContainer bc = prefs->toContainer();
    AutoAlloc<HyperFile> file;
    // The file is written when it closes: only a file that really landed updates the world data.
    const bool written = file && file->Open(kFileIdent, path, FILEOPEN_WRITE, FILEDIALOG_IGNOREOPEN) && file->WriteContainer(bc) && file->Close();
    if (written)
        SetWorldPluginData(kPrefsId, bc, false);
    else
        info(String("Can't write preferences file: ") + path.GetString());
    // Runs after a failed write too, since the gadgets follow the record in memory and not the
    // file.
    mirrorGadgetModes(*prefs);
    return written;
}

bool readMyPrefs(MyPrefs* prefs)
{
    if (prefs == nullptr)
        return false;
    BaseContainer stored;
    // World data wins whenever it exists, so a changed file is not noticed until the host has
    // none, as after a start. The container is copied before it is used.
    if (const BaseContainer* world = GetWorldPluginData(kPrefsId))
        stored = *world;
    else
    {
        AutoAlloc<HyperFile> file;
        // Failure returns before the record is touched: its values and the gadget modes stay as
        // they were.
        if (!file || !file->Open(kFileIdent, prefsFile(kPrefsFile), FILEOPEN_READ, FILEDIALOG_IGNOREOPEN) || !file->ReadContainer(&stored, true))
            return false;
    }
    prefs->fromContainer(stored);
    mirrorGadgetModes(*prefs);
    return true;
}

bool readPresets(GeDynamicArray<BaseContainer>& presets)
{
    // Emptied before the file is opened, so a failed read leaves an empty list and not the former
    // presets.
    presets.FreeArray();
    AutoAlloc<HyperFile> file;
    if (!file)
        return false;
    // The plug-in folder is tried only when the file in the preferences folder does not open. Once
    // writePresets has stored a file there, that one is used.
    if (!file->Open(kFileIdent, prefsFile(kPresetsFile), FILEOPEN_READ, FILEDIALOG_IGNOREOPEN) &&
        !file->Open(kFileIdent, GeGetPluginPath() + Filename(kPresetsFile), FILEOPEN_READ, FILEDIALOG_IGNOREOPEN))
        return false;
    BaseContainer preset;
    // The file holds no count; the first read that fails ends the list. The true empties preset
    // before each read, so entries of one preset do not carry over into the next. A file without
    // presets still gives true.
    while (file->ReadContainer(&preset, true))
        presets.Push(preset);
    file->Close();
    return true;
}

bool writePresets(GeDynamicArray<BaseContainer>& presets)
{
    const Filename path = prefsFile(kPresetsFile);
    AutoAlloc<HyperFile> file;
    bool written = file && file->Open(kFileIdent, path, FILEOPEN_WRITE, FILEDIALOG_IGNOREOPEN);
    // After the first failure the remaining presets are skipped, because written stays false.
    for (const BaseContainer& preset : presets)
        written = written && file->WriteContainer(preset);
    // Closing counts as part of the write, as in writeMyPrefs. An empty list still produces a
    // file, which readPresets then reads as no presets.
    written = written && file->Close();
    if (!written)
        info(String("Can't Write Preset File: ") + path.GetString());
    return written;
}
