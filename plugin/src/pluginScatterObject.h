// The "Zizuza Scatter" generator: instances of its enabled children placed over a surface
// object (one per point, random points weighted by area, one per polygon) or read from a file
// of transforms, handed to the host's MoGraph effectors, drawn as markers in the viewport and
// kept per child (clone kind) as host matrices for the scene export. Only display mode 4 also
// builds host instance objects as its cache.
#pragma once

#include <memory>
#include <new>
#include <vector>

#include "c4d.h"
#include "core/VolumeObjectData.h"
#include "export/ScatterInstances.h"

class myUVWTexMap;

// One polygon of the surface as the distribution uses it.
struct CPoly
{
    PolygonObject* object = nullptr;
    Float area = 0.0;
    Float firstArea = 0.0;   // triangle (a, b, c)
    Float secondArea = 0.0;  // triangle (c, d, a) of a quadrangle
    Float normalY = 0.0;
    Float capacity = 0.0;    // mode 1: instances the polygon may receive
    Float used = 0.0;        // mode 1: attempts made on it
    Int32 index = 0;
    Vector64 normal;
    std::vector<Vector64> positions;  // placed on it in this rebuild (spacing)
    std::vector<Int32> neighbours;    // polygons sharing a point with it, itself included, in order

    // Normal and areas from the object's points; a polygon with a corner outside them has none.
    Float calcArea();
    Bool findPos(const Vector64& pos, Float distance) const;
};

// The neighbour lists of the polygons: for each polygon every polygon (in order, itself
// included) that has one of its corners among its own. From the point table (what the
// scatter uses), or by comparing every pair of polygons; both give the same lists.
void buildNeighbourLists(const CPolygon* polygons, Int32 polygonCount, Neighbor& pointTable, std::vector<CPoly>& records);
void buildNeighbourListsAllPairs(const CPolygon* polygons, Int32 polygonCount, std::vector<CPoly>& records);

class InstancerObject : public ScatterInstances
{
public:
    static NodeData* Alloc() { return new (std::nothrow) InstancerObject(); }
    InstancerObject();
    ~InstancerObject() override;

    Bool Init(GeListNode* node) override;
    void Free(GeListNode* node) override;
    Bool Message(GeListNode* node, Int32 type, void* data) override;
    Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;
    DRAWRESULT Draw(BaseObject* op, DRAWPASS drawpass, BaseDraw* bd, BaseDrawHelp* bh) override;
    Bool AddToExecution(BaseObject* op, PriorityList* list) override;
    BaseObject* GetVirtualObjects(BaseObject* op, HierarchyHelp* hh) override;

    // The rebuild: 1 when the instances were rebuilt (or emptied because the surface link went),
    // 0 when nothing was due or the rebuild could not run.
    Int32 generateInstances(BaseObject* op);
    // The enabled direct children in order become the clone kinds; the sum of their change
    // counters.
    Int32 collectClones(BaseObject* op);
    void deleteCache(BaseObject* op);
    void initCache(BaseObject* op);
    void hideTab(Description* description, const DescID* singleId, Int32 id, Int32 hide);

    // ScatterInstances: what the scene export reads.
    Int32 cloneKindCount() const override { return kindCount_; }
    const std::vector<Matrix64>& instancesOfKind(Int32 kind) const override;

    // The distribution on the surface.
    myUVWTexMap* initTexture(BaseObject* op, Int32 id);
    void calcPolygons(Int32 count, Bool rebuildNormals, Bool buildNeighbourLists);
    Bool addStrandToVertex(Vector64 pos, Matrix64& matrix, Int32 i);
    Bool addStrandToPoly(CPoly& poly, const Vector64& sample, Int32 i);

    // The effectors.
    void collectEffectors(BaseObject* op);
    void applyEffectors(BaseObject* op, Int32 count);
    static Bool AddDefaultArrays(MoData* md);

private:
    // The parameters of the current rebuild.
    struct Settings
    {
        Float minAngle = 0.0, maxAngle = 0.0, alignment = 1.0, densityMin = 0.0, densityMax = 1.0;
        Float spacing = 0.0, weightThreshold = 0.0, seed = 0.0, positionScale = 1.0;
        Int32 count = 0;
        Bool uniformScale = false, scaleByDensity = false;
        Vector64 rotation, scale {1.0, 1.0, 1.0}, offset, up {0.0, 1.0, 0.0};
    };

    // Whether the instances are to be rebuilt: the generator, its effectors, its clones, the file
    // or the surface changed; without a surface they are emptied at once. clonesDirty takes the
    // clones' change count, surfaceChanged whether the surface's prepared normals and neighbours
    // must go.
    enum class Rebuild { None, Emptied, Due };
    Rebuild rebuildDue(BaseObject* op, Int32 mode, BaseObject* surface, UInt32& clonesDirty, bool& surfaceChanged);
    void prepareRebuild(BaseObject* op);
    // The placement of the mode; false when mode 3 read no file.
    Bool placeInstances(BaseObject* op, Int32 mode, Bool surfaceChanged);
    void readSettings(BaseObject* op);
    UInt32 effectorDirty() const;
    // The polygon source of the surface: its deform cache, else its cache, else itself, each
    // only when it is a polygon object.
    static PolygonObject* polygonSourceOf(BaseObject* surface);
    void placeOnPoints(Bool surfaceChanged);
    void placeRandomly(Bool surfaceChanged);
    void placeOnPolygons(Bool surfaceChanged);
    // Mode 3; false when no file was read (the previous instances remain, or none after a
    // failed read).
    Bool readInstanceFile(BaseObject* op);
    void groupInstances();
    // UV position of a point or of barycentric corners, and the sampled shaders applied to it.
    Bool sampleShaders(const Vector64& uv, Float& density, Vector64& pos, const Vector64& dir, Vector64& scale, Float& angle, Int32 slot);
    Bool uvOfPoint(Int32 point, Vector64& uv);
    Bool uvOfPolygon(Int32 polygon, const Int32 (&corners)[3], const Float (&b)[3], Vector64& uv) const;
    Vector64 tiled(Vector64 uv) const;
    Bool weightOf(Int32 point, Float& w) const;
    Vector64 pointNormal(Int32 point) const;
    Matrix64 instanceMatrix(const Vector64& pos, const Vector64& dir, Float angle, const Vector64& hpb, const Vector64& scale) const;
    void setKind(Int32 slot, Float computed);
    void placeKind(Int32 slot, Int32 kind);
    void freeShaders();
    // Takes the answer of the MoGraph data tag, freeing an owned data it replaces.
    void adoptMoData(MoData* md, Bool owned);
    void releaseMoData();

    BaseObject* lastSurface_ = nullptr;
    Neighbor neighbours_;
    Int32 reloadRequest_ = 0;
    Int32 moDataOwned_ = 0;
    Int32 effectorsApplied_ = 0;
    Settings s_;
    Float lastSpacing_ = 0.0;
    Vector64 uvTiling_ {1.0, 1.0, 1.0}, uvOffset_;
    Bool uvTile_ = true;
    CShader densityShader_, offsetShader_, scaleShader_, rotationShader_;
    BaseObject* surface_ = nullptr;
    PolygonObject* polygonSource_ = nullptr;
    std::unique_ptr<myUVWTexMap> uvMap_;
    const Float32* weights_ = nullptr;
    Int32 weightCount_ = 0;
    Float totalArea_ = 0.0;
    Filename loadedFile_;
    Int32 polygonCount_ = 0, pointCount_ = 0;
    BaseList2D* vertexMapTag_ = nullptr;
    MoData* moData_ = nullptr;
    MDArray<Matrix64> moMatrices_;
    MDArray<Int32> moFlags_;
    MDArray<Float> moWeights_;
    std::unique_ptr<Stratified2DRandom> generatorA_, generatorB_;
    std::vector<CPoly> polygons_;
    std::vector<Vector64> pointNormals_;
    std::vector<BaseObject*> children_;
    std::vector<BaseObject*> effectors_;
    Int32 kindCount_ = 1;
    std::vector<std::vector<Matrix64>> kindMatrices_;
    std::vector<Matrix64> placed_;
    std::vector<UChar> kindIndex_;
    Int32 placedCount_ = 0;
    UInt32 dirtySum_ = 0, surfaceDirty_ = 0, childrenDirty_ = 0, effectorDirty_ = 0;
    // The surface and point count of the last point preparation: a changed surface must not
    // keep another surface's normals.
    BaseObject* preparedSurface_ = nullptr;
};

Bool RegisterScatterObject();
