/*
 * Places instances, lets MoGraph effectors move them and sorts the result into one matrix list per
 * clone kind, which Draw, GetVirtualObjects and the scene export read. GetVirtualObjects drives
 * the work through generateInstances: rebuildDue compares change counters with the stored ones,
 * prepareRebuild reads the settings, placeInstances fills placed_ and kindIndex_, applyEffectors
 * works on the MoGraph data, and groupInstances moves everything into kindMatrices_. That order
 * matters, as each step reads what the one before left in the members. The counters are stored
 * last, so a rebuild that stops early doesn't count as done.
 */
#include "pluginScatterObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "ParameterDefaults.h"
#include "PluginTagIds.h"
#include "core/DescriptionHelpers.h"
#include "core/FileHelpers.h"
#include "core/HostParameters.h"
#include "core/Logging.h"
#include "core/PluginIds.h"
#include "export/meshdata.h"

namespace {

enum : Int32 {
    // A description element's entry the hide flag goes with.
    DESC_ENTRY_25 = 25,
};

enum : Int32 { MODE_POINTS = 0, MODE_RANDOM = 1, MODE_POLYGONS = 2, MODE_FILE = 3 };
enum : Int32 { DISPLAY_POINTS = 0, DISPLAY_LINES = 1, DISPLAY_CIRCLES = 2, DISPLAY_BOXES = 3, DISPLAY_INSTANCES = 4 };

constexpr Int32 kColourCount = 8;
// Kinds past the colour parameters draw in one colour of their own.
const Vector64 kFurtherKindsColour(0.5, 0.5, 0.5);
constexpr Int32 kExecutionPriority = 5000;
// Stands for "no counter stored yet": as an unsigned value it is 4294966297, far above what a
// change counter normally reaches, so the first comparison finds a difference.
constexpr UInt32 kUnbuilt = UInt32(-999);
// The instance count is the user's; the arrays it sizes stay within this.
constexpr Int32 kMaxInstanceCount = 10000000;
// Lines of the instance file are read in pieces of at most this many characters.
constexpr int kLineBuffer = 1000;
constexpr size_t kFileFields = 12;

const std::vector<ParameterDefault> kScatterDefaults = {
    defaultInt(10004, 1000),
    defaultInt(10005, 1),
    defaultFloat(10006, 100.0),
    defaultLink(10007),
    defaultFloat(10008, 0.0),
    defaultFloat(10009, 1.0),
    defaultFloat(10010, 1.0),
    defaultFloat(10011, 0.0),
    defaultFloat(10012, 2.0 * PI),
    defaultFloat(10019, 12345.0),
    defaultVector(10023, 1, 1, 1),
    defaultBool(10025, false),
    defaultVector(10028, 0, 0, 0),
    defaultVector(10030, 126.0 / 255.0, 171.0 / 255.0, 58.0 / 255.0),
    defaultVector(10031, 1, 0.9, 0),
    defaultVector(10032, 87.0 / 255.0, 171.0 / 255.0, 114.0 / 255.0),
    defaultVector(10033, 1, 0.6, 0.2),
    defaultVector(10043, 0, 0, 0),
    defaultFloat(10048, 1.0),
    defaultVector(10049, 0, 1, 0),
    defaultBool(10015, true),
    defaultFloat(10020, 10.0),
    defaultVector(10022, 0, 0, 0),
    defaultVector(10024, 1, 1, 1),
    defaultVector(10029, 0, 0, 0),
};

// The sum is compared for equality alone, so unsigned wrap-around does no harm. It covers the
// node's own changes and those the host counts for its hierarchy.
UInt32 changeCount(const BaseList2D* node)
{
    return node->GetDirty(DIRTYFLAGS_ALL) + node->GetHDirty(HDIRTYFLAGS_ALL);
}

// Truncated towards zero, saturating; NaN gives 0.
Int32 toInt32(Float v)
{
    if (std::isnan(v))
        return 0;
    // The clamp comes before the cast because converting an out-of-range floating-point value to
    // an integer is undefined. 12345.9 gives 12345 and 1e12 gives 2147483647.
    return Int32(std::clamp(std::trunc(v), Float(std::numeric_limits<Int32>::min()), Float(std::numeric_limits<Int32>::max())));
}

// The twelve numbers of a line: the texts before the first twelve commas, and with exactly 11
// commas the rest of the line as the twelfth. False for a line of fewer than 11 or more than 12
// commas.
bool parseInstanceLine(const char* line, Float (&fields)[kFileFields])
{
    std::string text(line);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    const size_t commas = size_t(std::count(text.begin(), text.end(), ','));
    // Twelve values need 11 commas. A line closed by one more comma has 12 and still passes; the
    // text after that last comma is ignored.
    if (commas < kFileFields - 1 || commas > kFileFields)
        return false;
    size_t start = 0;
    for (size_t f = 0; f < kFileFields; ++f)
    {
        const size_t comma = text.find(',', start);
        const std::string field = comma == std::string::npos ? text.substr(start) : text.substr(start, comma - start);
        // The host's parser, independent of the process locale.
        fields[f] = String(field.c_str()).ParseToFloat();
        start = comma == std::string::npos ? text.size() : comma + 1;
    }
    return true;
}

} // namespace

InstancerObject::InstancerObject() : generatorA_(Stratified2DRandom::Alloc()), generatorB_(Stratified2DRandom::Alloc())
{
    // A copy of an object gets no Init: its first evaluation rebuilds all the same.
    childrenDirty_ = surfaceDirty_ = kUnbuilt;
}

// MoData is freed here if this object owns it; data that belongs to the tag is merely let go.
InstancerObject::~InstancerObject()
{
    freeShaders();
    releaseMoData();
}

Bool InstancerObject::Init(GeListNode* node)
{
    auto* op = static_cast<BaseObject*>(node);
    if (op == nullptr || op->GetDataInstance() == nullptr || !writeDefaults(op->GetDataInstance(), kScatterDefaults))
        return false;
    childrenDirty_ = surfaceDirty_ = kUnbuilt;
    dirtySum_ = 0;
    reloadRequest_ = 0;
    releaseMoData();
    surface_ = nullptr;
    lastSurface_ = nullptr;
    // applyEffectors gets its MoData from this tag and does nothing without it. An existing tag is
    // kept, so a second Init doesn't add another.
    if (op->GetTag(Tmgmograph) == nullptr)
        if (BaseTag* tag = BaseTag::Alloc(Tmgmograph))
            op->InsertTag(tag);
    deleteCache(op);
    return true;
}

void InstancerObject::Free(GeListNode* node)
{
    deleteCache(static_cast<BaseObject*>(node));
}

Bool InstancerObject::Message(GeListNode* node, Int32 type, void* data)
{
    if (node == nullptr || data == nullptr)
        return false;
    // The press is just noted here. rebuildDue sees the request at the next evaluation, and
    // readInstanceFile resets it once it starts on a file.
    if (type == MSG_DESCRIPTION_COMMAND && static_cast<DescriptionCommand*>(data)->id[0].id == SCATTER_RELOAD)
        reloadRequest_ = 1;
    return ObjectData::Message(node, type, data);
}

void InstancerObject::hideTab(Description* description, const DescID* singleId, Int32 id, Int32 hide)
{
    if (description == nullptr)
        return;
    const DescID element(DescLevel(id, 0, 0));
    // When the host asks for a single element, the other elements are left alone.
    if (singleId != nullptr && !element.IsPartOf(*singleId, nullptr))
        return;
    if (BaseContainer* bc = description->GetParameterI(element, nullptr))
    {
        bc->SetBool(DESC_HIDE, hide != 0);
        bc->SetBool(DESC_ENTRY_25, true);
    }
}

Bool InstancerObject::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
    if (node == nullptr || description == nullptr || !description->LoadDescription(node->GetType()))
        return false;
    // The file group and the surface elements exclude each other: file mode shows the former and
    // hides the latter, and the other modes do the reverse.
    const bool fromFile = getParameterLong(*node, SCATTER_MODE, 0) == MODE_FILE;
    const DescID* asked = description->GetSingleDescID();
    hideTab(description, asked, SCATTER_FILE_GROUP, fromFile ? 0 : 1);
    hideTab(description, asked, SCATTER_SURFACE_GROUP, fromFile ? 1 : 0);
    hideTab(description, asked, SCATTER_SURFACE_LINK, fromFile ? 1 : 0);
    flags |= DESCFLAGS_DESC_LOADED;
    return ObjectData::GetDDescription(node, description, flags);
}

Bool InstancerObject::AddToExecution(BaseObject* op, PriorityList* list)
{
    list->Add(op, kExecutionPriority, 0);
    return true;
}

// A kind out of range yields a shared empty list, so callers need no check of their own. The
// reference refers to live data: the next rebuild replaces the lists behind it.
const std::vector<Matrix64>& InstancerObject::instancesOfKind(Int32 kind) const
{
    static const std::vector<Matrix64> none;
    return kind >= 0 && size_t(kind) < kindMatrices_.size() ? kindMatrices_[size_t(kind)] : none;
}

// A child's position among the enabled children is its kind number, so disabling the first child
// moves the others down by one. The pointers are borrowed from the scene, which is why Draw and
// GetVirtualObjects collect them again before use.
Int32 InstancerObject::collectClones(BaseObject* op)
{
    children_.clear();
    UInt32 sum = 0;
    for (BaseObject* child = op != nullptr ? op->GetDown() : nullptr; child != nullptr; child = child->GetNext())
        if (child->GetDeformMode())
        {
            children_.push_back(child);
            sum += child->GetDirty(DIRTYFLAGS_ALL);
        }
    return Int32(sum);
}

// Clears the arrays of this class, not the host's object cache. kindCount_ keeps its value, so
// between this call and initCache there can be fewer lists than kinds.
void InstancerObject::deleteCache(BaseObject*)
{
    uvMap_.reset();
    placed_.clear();
    kindIndex_.clear();
    kindMatrices_.clear();
}

// Needs kindCount_ from prepareRebuild. uvMap_ takes ownership of the map that initTexture
// returns.
void InstancerObject::initCache(BaseObject* op)
{
    kindMatrices_.assign(size_t(kindCount_), std::vector<Matrix64>());
    uvMap_.reset(initTexture(op, 10007));
}

void InstancerObject::freeShaders()
{
    for (CShader* s : {&densityShader_, &offsetShader_, &scaleShader_, &rotationShader_})
        if (s->holdsCopy())
            s->free();
}

void InstancerObject::readSettings(BaseObject* op)
{
    s_.minAngle = getParameterReal(*op, SCATTER_MIN_ANGLE, 0.0);
    s_.maxAngle = getParameterReal(*op, SCATTER_MAX_ANGLE, 2.0 * PI);
    s_.seed = getParameterReal(*op, SCATTER_SEED, 12345.0);
    s_.alignment = getParameterReal(*op, SCATTER_ALIGNMENT, 1.0);
    s_.spacing = getParameterReal(*op, SCATTER_SPACING, 0.0);
    s_.weightThreshold = getParameterReal(*op, SCATTER_WEIGHT_THRESHOLD, 0.0);
    // A negative count becomes 0 and 20000000 becomes 10000000, before any array is sized by it.
    s_.count = std::clamp(getParameterLong(*op, SCATTER_COUNT, 1000), 0, kMaxInstanceCount);
    s_.scale = getParameterVector(*op, SCATTER_SCALE, Vector64(1.0));
    s_.offset = getParameterVector(*op, SCATTER_OFFSET, Vector64());
    s_.up = getParameterVector(*op, SCATTER_UP, Vector64(0.0, 1.0, 0.0));
    s_.uniformScale = getParameterBool(*op, SCATTER_UNIFORM, 0);
    s_.rotation = getParameterVector(*op, SCATTER_ROTATION, Vector64());
    s_.densityMin = getParameterReal(*op, SCATTER_DENSITY_MIN, 0.0);
    s_.densityMax = getParameterReal(*op, SCATTER_DENSITY_MAX, 1.0);
    vertexMapTag_ = getParameterLink(*op, SCATTER_VERTEX_MAP, Tbase);
    s_.scaleByDensity = getParameterBool(*op, SCATTER_SCALE_BY_DENSITY, 0);
    s_.positionScale = getParameterReal(*op, SCATTER_POSITION_SCALE, 1.0);
    // Uniform scaling takes x for all three axes: (2, 1, 3) becomes (2, 2, 2).
    if (s_.uniformScale)
        s_.scale.y = s_.scale.z = s_.scale.x;
}

// Sums over effectors_ as last collected, so collectEffectors must run first for the sum to
// describe the current list.
UInt32 InstancerObject::effectorDirty() const
{
    UInt32 sum = 0;
    for (const BaseObject* e : effectors_)
        sum += changeCount(e);
    return sum;
}

PolygonObject* InstancerObject::polygonSourceOf(BaseObject* surface)
{
    // The first candidate that exists decides. If a surface has a cache that isn't a polygon
    // object, the result is null and the surface itself is not tried.
    for (BaseObject* candidate : {surface->GetDeformCache(), surface->GetCache(), surface})
        if (candidate != nullptr)
            return candidate->GetType() == Opolygon ? static_cast<PolygonObject*>(candidate) : nullptr;
    return nullptr;
}

// A result of 0 makes GetVirtualObjects return no object at all; 1 lets it go on to the host
// cache.
Int32 InstancerObject::generateInstances(BaseObject* op)
{
    if (op == nullptr)
        return 0;
    if (!op->GetDeformMode())
    {
        info(String("11"));
        return 0;
    }
    const Int32 mode = getParameterLong(*op, SCATTER_MODE, MODE_POINTS);
    auto* surface = static_cast<BaseObject*>(getParameterLink(*op, SCATTER_SURFACE_LINK, Obase));
    UInt32 clonesDirty = 0;
    bool surfaceChanged = false;
    const Rebuild rebuild = rebuildDue(op, mode, surface, clonesDirty, surfaceChanged);
    if (rebuild != Rebuild::Due)
        return rebuild == Rebuild::Emptied ? 1 : 0;

    surface_ = surface;
    prepareRebuild(op);
    // On failure the stored change counters remain as they were, since this rebuild produced
    // nothing they could describe.
    if (!placeInstances(op, mode, surfaceChanged))
        return 0;
    if (placedCount_ > 0)
    {
        // Brings both arrays to exactly placedCount_ entries, because applyEffectors indexes
        // placed_ up to that count without a check.
        placed_.resize(size_t(placedCount_));
        kindIndex_.resize(size_t(placedCount_));
    }
    // Effectors must run before the grouping, which reads their matrices and then empties placed_.
    applyEffectors(op, placedCount_);
    groupInstances();
    if (surface != nullptr)
        surfaceDirty_ = surface->GetDirty(DIRTYFLAGS_ALL);
    // The counters are read again here, not taken from rebuildDue: its SetDirty call and the
    // effectors may have raised them since. With the older sum stored, the next evaluation would
    // find a change and rebuild once more.
    dirtySum_ = changeCount(op) + effectorDirty();
    childrenDirty_ = clonesDirty;
    freeShaders();
    return 1;
}

InstancerObject::Rebuild InstancerObject::rebuildDue(BaseObject* op, Int32 mode, BaseObject* surface, UInt32& clonesDirty, bool& surfaceChanged)
{
    polygonSource_ = nullptr;
    // The effector list is refreshed before its counters are summed, so an effector added, removed
    // or disabled alters the sum too.
    collectEffectors(op);
    const UInt32 previousEffectorDirty = effectorDirty_;
    effectorDirty_ = effectorDirty();
    // With the generator at 40 and its effectors at 7 the sum is 47; one change to an effector
    // makes it 48, which no longer equals dirtySum_, and the rebuild is due.
    const UInt32 d = changeCount(op) + effectorDirty_;
    // A default for the branch without a surface, which does not collect the clones.
    clonesDirty = childrenDirty_;
    bool due = false;
    if (mode == MODE_FILE)
    {
        clonesDirty = UInt32(collectClones(op));
        const Filename file = getParameterFilename(*op, SCATTER_FILE, Filename());
        // The reload button alone changes no counter: its request makes the rebuild due.
        due = d != dirtySum_ || clonesDirty != childrenDirty_ || file != loadedFile_ || reloadRequest_ != 0;
    }
    else if (surface == nullptr)
    {
        // Once emptied, an unchanged generator without a surface has nothing more to do. Without
        // this test each evaluation would report a change.
        if (d == dirtySum_ && lastSurface_ == nullptr)
            return Rebuild::None;
        deleteCache(op);
        dirtySum_ = d;
        surfaceDirty_ = 0;
        lastSurface_ = nullptr;
        return Rebuild::Emptied;
    }
    else
    {
        clonesDirty = UInt32(collectClones(op));
        const UInt32 sd = surface->GetDirty(DIRTYFLAGS_ALL);
        if (sd != surfaceDirty_ || d != dirtySum_ || clonesDirty != childrenDirty_)
        {
            polygonSource_ = polygonSourceOf(surface);
            // Leaves without storing a counter, so the difference persists and a later evaluation
            // tries again, for instance when the surface's cache has been built.
            if (polygonSource_ == nullptr)
                return Rebuild::None;
            lastSurface_ = surface;
            due = true;
        }
        // Normals and neighbours of another surface, or of other points, must not stay.
        surfaceChanged = sd != surfaceDirty_ || surface != preparedSurface_ ||
                         (polygonSource_ != nullptr && size_t(polygonSource_->GetPointCount()) != pointNormals_.size());
    }
    // A change in an effector doesn't mark the generator itself as changed. Without this mark
    // GetVirtualObjects could find its data flag unset and return the old cache with outdated
    // instances.
    if (effectorDirty_ != previousEffectorDirty)
        op->SetDirty(DIRTYFLAGS_DATA);
    return due ? Rebuild::Due : Rebuild::None;
}

// The settings, the vertex map's weights, the surface's counts and the seeded generators of a
// rebuild.
void InstancerObject::prepareRebuild(BaseObject* op)
{
    // Must come first: it sets vertexMapTag_ and the seed, both used below.
    readSettings(op);
    // At least one kind, so that instances have a list to go to even when the generator has no
    // enabled child. groupInstances relies on this when it subtracts 1 from the number of lists.
    kindCount_ = std::max<Int32>(1, Int32(children_.size()));
    weights_ = nullptr;
    weightCount_ = 0;
    // The link accepts any kind of tag, so the type is checked before the cast. weights_ points
    // into the tag's own memory and is fetched anew for each rebuild; a null address leaves the
    // count at 0.
    if (vertexMapTag_ != nullptr && vertexMapTag_->GetType() == Tvertexmap)
    {
        auto* map = static_cast<VertexMapTag*>(vertexMapTag_);
        weights_ = map->GetDataAddressR();
        weightCount_ = weights_ != nullptr ? map->GetDataCount() : 0;
    }
    placedCount_ = 0;
    polygonCount_ = polygonSource_ != nullptr ? polygonSource_->GetPolygonCount() : 0;
    pointCount_ = polygonSource_ != nullptr ? polygonSource_->GetPointCount() : 0;
    // Both generators restart at every rebuild, so equal settings draw from equal sequences. The
    // seed parameter loses its fraction: 7.0 and 7.9 give the same sequence.
    generatorB_->Init(0, true);
    generatorA_->Init(toInt32(s_.seed), true);
}

Bool InstancerObject::placeInstances(BaseObject* op, Int32 mode, Bool surfaceChanged)
{
    // File mode clears the arrays itself, and not before it knows that it will read: a file
    // already loaded leaves the present instances in place.
    if (mode == MODE_FILE)
        return readInstanceFile(op);
    // Forgets the file name, so switching back to file mode reads the file again even if the name
    // is unchanged. By then the surface modes have replaced its instances.
    loadedFile_ = Filename();
    deleteCache(op);
    initCache(op);
    if (mode == MODE_POINTS)
        placeOnPoints(surfaceChanged);
    else if (mode == MODE_RANDOM)
        placeRandomly(surfaceChanged);
    else if (mode == MODE_POLYGONS)
        placeOnPolygons(surfaceChanged);
    return true;
}

void InstancerObject::groupInstances()
{
    kindMatrices_.assign(size_t(kindCount_), std::vector<Matrix64>());
    for (Int32 i = 0; i < placedCount_ && size_t(i) < placed_.size(); ++i)
    {
        // An index past the last list is put into the last one: with three lists, index 5 goes to
        // list 2.
        const size_t kind = std::min<size_t>(kindIndex_[size_t(i)], kindMatrices_.size() - 1);
        // Takes the effectors' result if one ran, otherwise the matrices as they were placed.
        kindMatrices_[kind].push_back(effectorsApplied_ ? moMatrices_[i] : placed_[size_t(i)]);
    }
    // Must wait until the loop is done, as moMatrices_ gives access to the data released here.
    // Data owned by the tag stays referenced until the next applyEffectors.
    if (moDataOwned_)
        releaseMoData();
    placed_.clear();
    // clear() alone would keep the capacity. The working arrays can be large and are filled afresh
    // by the next rebuild, so their memory is handed back.
    placed_.shrink_to_fit();
    kindIndex_.clear();
    kindIndex_.shrink_to_fit();
}

Bool InstancerObject::readInstanceFile(BaseObject* op)
{
    const Filename file = getParameterFilename(*op, SCATTER_FILE, Filename());
    // Returns before anything is cleared when no name is set, or when the same file is already
    // loaded and no reload was asked for.
    if ((reloadRequest_ == 0 && file == loadedFile_) || !file.GetString().Content())
        return false;
    // The request is used up, and the name recorded below, before the file is opened. A file that
    // can't be read is therefore not tried at each evaluation, but again after a reload, another
    // name or a change of mode.
    reloadRequest_ = 0;
    placedCount_ = 0;
    deleteCache(op);
    initCache(op);
    loadedFile_ = file;
    const String path = correctFilePath(op->GetDocument(), file);
    info(String("file:") + path);
    if (!GeFExist(Filename(path)))
        return false;
    std::FILE* f = std::fopen(path.GetStdString().c_str(), "r");
    if (f == nullptr)
    {
        info(String("Can't read csv file: ") + file.GetString());
        return false;
    }
    char line[kLineBuffer];
    Float v[kFileFields];
    // fgets stores at most 999 characters plus the terminator. A longer line arrives in several
    // pieces, and each is parsed as a line of its own.
    while (std::fgets(line, kLineBuffer, f) != nullptr)
    {
        if (!parseInstanceLine(line, v))
            continue;
        const Float scale = s_.positionScale;
        // The line holds three rows of four numbers, with the position in the fourth column and
        // the z row negated. "1,0,0,5,0,1,0,6,0,0,1,7" gives position (5, 6, -7) and axes (1, 0,
        // 0), (0, 1, 0) and (0, 0, -1). A position scale of 2 makes the position (10, 12, -14) and
        // leaves the axes alone.
        placed_.push_back(Matrix64(Vector64(v[3], v[7], -v[11]) * scale, Vector64(v[0], v[4], -v[8]), Vector64(v[1], v[5], -v[9]),
                                   Vector64(v[2], v[6], -v[10])));
        // The file names no clone, so its instances all belong to the first kind.
        kindIndex_.push_back(0);
        ++placedCount_;
    }
    std::fclose(f);
    return true;
}

void InstancerObject::collectEffectors(BaseObject* op)
{
    effectors_.clear();
    // Accepts MoGraph effectors that are switched on and passes over other objects in the list.
    // Their order in the list is the order in which applyEffectors runs them.
    for (BaseList2D* e : getParameterInExclude(op->GetDocument(), op, SCATTER_EFFECTORS))
        if (e->IsInstanceOf(Omgplain) && static_cast<BaseObject*>(e)->GetDeformMode())
            effectors_.push_back(static_cast<BaseObject*>(e));
}

// Gives new MoData the arrays that effectors work on. It stops at the first array that can't be
// added, and those added before it remain.
Bool InstancerObject::AddDefaultArrays(MoData* md)
{
    const struct
    {
        Int32 id, type;
        const char* name;
        Int32 extra;
    } arrays[] = {
        {MODATA_MATRIX, DA_MATRIX, "Matrix", 0},   {MODATA_COLOR, DA_VECTOR, "Color", 0},       {MODATA_SIZE, DA_VECTOR, "Size", 0},
        {MODATA_UVW, DA_VECTOR, "UVW", 0},         {MODATA_FLAGS, DA_LONG, "Flags", 1},         {MODATA_WEIGHT, DA_REAL, "Weight", 0},
        {MODATA_CLONE, DA_REAL, "Clone", 0},       {MODATA_TIME, DA_REAL, "Time", 0},           {MODATA_LASTMAT, DA_MATRIX, "Last matrix", 0},
        {MODATA_STARTMAT, DA_MATRIX, "Start matrix", 0}, {MODATA_ALT_INDEX, DA_LONG, "Alt index", 0}, {MODATA_FALLOFF_WGT, DA_REAL, "Falloff weight", 0},
    };
    if (md == nullptr)
        return false;
    for (const auto& a : arrays)
        if (md->AddArray(a.id, a.type, String(a.name), a.extra) == -1)
            return false;
    return true;
}

void InstancerObject::adoptMoData(MoData* md, Bool owned)
{
    // The pointer comparison lets the caller pass in the data already held, to fetch its arrays
    // again, without freeing it first.
    if (moData_ != nullptr && moData_ != md && moDataOwned_)
        MoData::Free(moData_);
    moData_ = md;
    moDataOwned_ = md != nullptr && owned ? 1 : 0;
    // The arrays are always those of the data held now.
    moMatrices_ = md != nullptr ? md->GetMatrixArray(MODATA_MATRIX) : MDArray<Matrix64>();
    moFlags_ = md != nullptr ? md->GetLongArray(MODATA_FLAGS) : MDArray<Int32>();
    moWeights_ = md != nullptr ? md->GetRealArray(MODATA_WEIGHT, 1.0) : MDArray<Float>();
}

void InstancerObject::releaseMoData()
{
    adoptMoData(nullptr, false);
}

void InstancerObject::applyEffectors(BaseObject* op, Int32 count)
{
    effectorsApplied_ = 0;
    releaseMoData();
    BaseTag* tag = op->GetTag(Tmgmograph);
    if (tag == nullptr)
        return;
    GetMoDataMessage first, second;
    const Bool firstAnswered = tag->Message(MSG_GET_MODATA, &first);
    if (firstAnswered)
        adoptMoData(first.modata, first.user_owned);
    // The second answer is the one that counts. If it replaces owned data from the first,
    // adoptMoData frees that; if there is none, the first is dropped as well.
    if (tag->Message(MSG_GET_MODATA, &second))
        adoptMoData(second.modata, second.user_owned);
    else
        releaseMoData();
    if (moData_ == nullptr)
        return;
    // A count of 0 is taken as data not set up yet, so the arrays are added before the count is
    // set.
    if (moData_->GetCount() == 0)
        AddDefaultArrays(moData_);
    moData_->SetCount(count);
    // Resizing can move the arrays, so they are fetched again before the loop writes to them.
    adoptMoData(moData_, moDataOwned_);
    // Effectors start from the placed matrices with full weight. This also runs without effectors;
    // effectorsApplied_ then stays 0 and groupInstances uses placed_.
    for (Int32 i = 0; i < count; ++i)
    {
        moMatrices_[i] = placed_[size_t(i)];
        moFlags_[i] = 1;
        moWeights_[i] = 1.0;
    }
    for (BaseObject* effector : effectors_)
    {
        if (moData_ == nullptr)
            break;
        if (!effector->IsInstanceOf(Omgplain))
            continue;
        // Sets the count anew for each effector, in case the previous one changed it.
        moData_->SetCount(count);
        Effector_PassData pass;
        pass.op = op;
        pass.md = moData_;
        pass.weight = 1.0;
        pass.thread = nullptr;
        effector->Message(MSG_EXECUTE_EFFECTOR, &pass);
        // Asks the tag again after each effector, since it may now hold other data. If it doesn't
        // answer, the current data is adopted once more to refresh the arrays.
        GetMoDataMessage again;
        if (tag->Message(MSG_GET_MODATA, &again))
            adoptMoData(again.modata, again.user_owned);
        else
            adoptMoData(moData_, moDataOwned_);
        if (moData_ != nullptr)
            effectorsApplied_ = 1;
    }
}

DRAWRESULT InstancerObject::Draw(BaseObject* op, DRAWPASS drawpass, BaseDraw* bd, BaseDrawHelp*)
{
    if (drawpass != DRAWPASS_OBJECT || op == nullptr || bd == nullptr || !op->GetDeformMode())
        return DRAWRESULT_SKIP;
    const Int32 display = getParameterLong(*op, SCATTER_DISPLAY, DISPLAY_LINES);
    const Float ratio = getParameterReal(*op, SCATTER_DISPLAY_RATIO, 100.0);
    Vector64 colours[kColourCount];
    for (Int32 c = 0; c < kColourCount; ++c)
        colours[c] = getParameterVector(*op, SCATTER_COLOUR + c, Vector64());
    // The instance matrices are in world space, so the drawing matrix is set to identity and not
    // to the generator's own.
    bd->SetMatrix_Matrix(op, Matrix64());
    collectClones(op);
    for (size_t kind = 0; kind < kindMatrices_.size(); ++kind)
    {
        Vector64 r(0.0, 20.0, 0.0);
        if (kind < children_.size())
        {
            r = children_[kind]->GetRad();
            for (BaseObject* c = children_[kind]->GetDown(); c != nullptr; c = c->GetNext())
            {
                const Vector64 cr = c->GetRad();
                // Takes the larger value per axis, so a child of (10, 5, 10) above one of (3, 8,
                // 2) gives (10, 8, 10). Deeper levels are not looked at.
                r = Vector64(std::max(r.x, cr.x), std::max(r.y, cr.y), std::max(r.z, cr.z));
            }
        }
        const Vector64 colour = kind < size_t(kColourCount) ? colours[kind] : kFurtherKindsColour;
        bd->SetPen(colour);
        std::vector<Vector32> points;
        std::vector<Float32> pointColours;
        Float accumulator = 0.0;
        for (const Matrix64& m : kindMatrices_[kind])
        {
            // Spreads the markers evenly: at a ratio of 0.25 the sum reaches 1.0 at the fourth
            // instance, which is drawn and brings it back to 0, so every fourth one shows. From 1
            // upwards all are drawn.
            accumulator += ratio;
            // Written as a negation so that a NaN ratio draws nothing; with a plain "less than 1"
            // test it would draw everything.
            if (!(accumulator >= 1.0))
                continue;
            accumulator -= 1.0;
            switch (display)
            {
            case DISPLAY_POINTS:
                points.push_back(Vector32 {Float32(m.off.x), Float32(m.off.y), Float32(m.off.z)});
                pointColours.insert(pointColours.end(), {Float32(colour.x), Float32(colour.y), Float32(colour.z)});
                break;
            case DISPLAY_LINES: bd->DrawLine(m * Vector64(), m * Vector64(0.0, r.y, 0.0), 0); break;
            // The scale acts before the quarter turn about x, which swaps y and z, so r.z and r.y
            // are given in exchanged order. For r = (4, 10, 6) the flat circle measures 4 along x
            // and 6 along z.
            case DISPLAY_CIRCLES: bd->DrawCircle(m * (MatrixRotX(PI / 2.0) * MatrixScale(Vector64(r.x, r.z, r.y)))); break;
            // The box is drawn around its centre, so it is raised by its half height to stand on
            // the instance's position.
            case DISPLAY_BOXES: bd->DrawBox(m * (MatrixMove(Vector64(0.0, r.y, 0.0)) * MatrixScale(r)), 1.0, colour, true); break;
            default: break;
            }
        }
        // Points are gathered and drawn in one call per kind; three colour values go with each
        // point.
        if (display == DISPLAY_POINTS && !points.empty())
            bd->DrawPointArray(Int32(points.size()), points.data(), pointColours.data(), 3, nullptr);
    }
    return DRAWRESULT_OK;
}

BaseObject* InstancerObject::GetVirtualObjects(BaseObject* op, HierarchyHelp* hh)
{
    // Runs before the cache test because it refreshes the matrices and may mark the generator as
    // changed, which that test reads.
    if (generateInstances(op) == 0)
        return nullptr;
    if (!op->CheckCache(hh) && !op->IsDirty(DIRTYFLAGS_DATA))
        return op->GetCache(hh);
    // The other display modes are drawn by Draw alone and need no host objects.
    if (getParameterLong(*op, SCATTER_DISPLAY, DISPLAY_LINES) != DISPLAY_INSTANCES)
        return nullptr;
    BaseObject* root = BaseObject::Alloc(Onull);
    if (root == nullptr)
        return nullptr;
    // Brings children_ up to date, so that its index matches the kind in the loop below.
    collectClones(op);
    // The instances are in world space; inside the cache they sit below the generator.
    const Matrix64 toGenerator = ~op->GetMg();
    for (size_t kind = 0; kind < kindMatrices_.size(); ++kind)
        for (const Matrix64& m : kindMatrices_[kind])
        {
            BaseObject* instance = BaseObject::Alloc(Oinstance);
            if (instance == nullptr)
                continue;
            BaseContainer* bc = instance->GetDataInstance();
            // A kind without a child gets an empty link.
            bc->SetLink(INSTANCEOBJECT_LINK, kind < children_.size() ? children_[kind] : nullptr);
            bc->SetInt32(INSTANCEOBJECT_RENDERINSTANCE, 1);
            // For an unrotated, unscaled generator at (100, 0, 0), an instance at (130, 0, 0) in
            // the world gets the local position (30, 0, 0).
            instance->SetMl(toGenerator * m);
            // The root takes ownership of the instance, and the host that of the returned root.
            instance->InsertUnderLast(root);
        }
    root->Message(MSG_UPDATE);
    return root;
}

Bool RegisterScatterObject()
{
    BaseBitmap* icon = loadResourceImage("sctrObj.tif");
    const Bool registered = RegisterObjectPlugin(ID_INSTANCER_OBJECT, String("Zizuza Scatter"), OBJECT_GENERATOR, InstancerObject::Alloc,
                                                 String("ScatterObject"), icon, 0);
    // The icon is released whether or not the registration succeeded.
    BaseBitmap::Free(icon);
    return registered;
}
