// The record of one host object met by a walk of the document, and the shared walk helpers.
// Records go down a walk by value: a child starts as its parent's copy and inherits what it
// does not set itself. Pointers are borrowed from the document the record was taken from.
#pragma once

#include <memory>
#include <vector>

#include "ObjectPath.h"
#include "PluginIds.h"
#include "SharedMatrix.h"
#include "c4d.h"

namespace Zizuza {
class ApiNode;
}
class MgHelper;

// The mesh groups of the export.
enum : Int32 { MESH_GROUP_COUNT = 8 };

// The settings of an object tag that only tagged objects and their children use. Held apart from
// the record and shared by the records that inherit them: most objects have no tag, and a record
// is kept for every object of the scene.
struct ObjectTagSettings
{
    Int32 motionBlurType = 0;
    Int32 checkGeometry = 0;
    Int32 layerId = 1;
    Int32 renderAsHair = 0;
    Int32 subdivisionLevel = 0;
    Float subdivisionSharpness = 0.0;
    BaseTag* objectTag = nullptr;
};

class HierarchyData
{
public:
    explicit HierarchyData(Int32 v) : cameraVisible(v), shadowVisible(v), renderVisible(Char(v)) {}

    // A record is kept for every object of the scene: the flags that only the export's code
    // sets (0 or 1, or a group) take a byte each; what comes from the host's parameters keeps
    // its width.
    Int32 cameraVisible;
    Int32 shadowVisible;
    Int32 cloneIndex = -1;
    Int32 particleMode = 0;
    Int32 dataDirty = 0;
    Int32 matrixDirty = 0;
    Int32 tagDirty = 0;
    Int32 shaderDirty = 0;
    Char needsObjectLayer = 0;
    Char noTagMaterial = 0;
    Char renderVisible;
    Char matchByPath = 1;
    // Set by the change check when the object's export (a hair mesh) must be built again.
    Char changed = 0;
    // Always 0 to MESH_GROUP_COUNT - 1: the export indexes its group arrays with it.
    Char group = 0;
    // 1 when the check's walk kept this record from its last walk: nothing it is made from
    // changed since.
    Char keptFromLastWalk = 0;
    Float visibility = 1.0;
    UInt64 guidSum = 0;
    BaseObject* object = nullptr;
    BaseObject* reachedFrom = nullptr;
    MgHelper* mgHelper = nullptr;
    TextureTag* textureTag = nullptr;
    BaseMaterial* material = nullptr;
    Matrix64 matrix;
    ObjectPath path;

    // What the object tag of the record's object (or of the ancestor it inherits from) asks for.
    const ObjectTagSettings& tagSettings() const { return tagSettingsHeld != nullptr ? *tagSettingsHeld : defaultTagSettings(); }
    void setTagSettings(const ObjectTagSettings& settings) { tagSettingsHeld = SharedValue<ObjectTagSettings>(settings); }
    BaseTag* objectTag() const { return tagSettings().objectTag; }
    Int32 motionBlurType() const { return tagSettings().motionBlurType; }
    Int32 checkGeometry() const { return tagSettings().checkGeometry; }
    Int32 layerId() const { return tagSettings().layerId; }
    Int32 renderAsHair() const { return tagSettings().renderAsHair; }
    Int32 subdivisionLevel() const { return tagSettings().subdivisionLevel; }
    Float subdivisionSharpness() const { return tagSettings().subdivisionSharpness; }
    void setMotionBlurType(Int32 type)
    {
        ObjectTagSettings settings = tagSettings();
        settings.motionBlurType = type;
        setTagSettings(settings);
    }

    // The matrix of the object whose texture tag the record's object takes (the identity where
    // none set it). Held apart and shared by the records that inherit it: most objects have no
    // texture tag, and a record is kept for every object of the scene.
    const Matrix64& textureMatrix() const { return textureMatrixHeld != nullptr ? *textureMatrixHeld : identityMatrix(); }
    void setTextureMatrix(const Matrix64& m) { textureMatrixHeld = SharedMatrix(m); }

private:
    static const Matrix64& identityMatrix();
    static const ObjectTagSettings& defaultTagSettings();
    SharedMatrix textureMatrixHeld;
    SharedValue<ObjectTagSettings> tagSettingsHeld;
};

// The mesh group the object tag asks for, clamped to the export's groups.
Int32 meshGroupOf(BaseTag& objectTag);

// Fills the visibility, texture and object tag fields of rec from op; rec.matrix must hold the
// object's matrix already.
void setHDATAVisibility(BaseDocument* doc, BaseObject* op, HierarchyData& rec);
// One record per object, parents first; type -1 takes all, another type restricts the top level.
void collectRealObjects(BaseDocument* doc, std::vector<HierarchyData>* list, Int32 type);
void collectChilds(std::vector<HierarchyData>* list, BaseObject* first, HierarchyData rec, Int32 type);
// op and its descendants (not its siblings) with full visibility, of the type (-1: any).
void realObjCollector(BaseDocument* doc, GeDynamicArray<HierarchyData>* list, BaseObject* op, HierarchyData rec, Int32 type);
// The MoGraph clone index of the record's object, else of its cache parent.
void findCloneIndex(HierarchyData* rec);
// Prepends the object's path ("2.0.5." style, from the top) to path.
void calcIP(BaseObject* op, ObjectPath& path);
void recIP(BaseObject* op, ObjectPath& path);
// Each record's object name followed by ", ".
String getObjeNames(GeDynamicArray<HierarchyData>& list);
// The first object of the active document that is an instance of the type.
BaseObject* findFirstObject(Int32 type);
String getTypeName(Zizuza::ApiNode* node);
// Sphere primitives render as polygons in the engine: their render-perfect option goes off.
void changeRenderPerfects(BaseDocument* doc);
void iterateRP(BaseObject* op);
