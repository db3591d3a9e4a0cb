/*
 * Builds the fixed attribute tables for geometry import and answers questions about attribute
 * containers that carry such ids. One table is shared by the file formats, while the OBJ and
 * Alembic tables add their own settings; joinAttributeInfos chains the chosen sets into one list
 * for a node type. Version bounds on some rows decide whether an attribute exists for a given
 * engine version, so a container may lack an id that the table lists. The query functions
 * therefore look attributes up by id and fall back to a usable answer when nothing is found.
 */
#include "import/GeometryImportPreferences.h"

#include <iterator>

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeIds.h"
#include "nodes/AttributeInfoSet.h"

namespace geometryImportPreferencesDetail
{

// Version bounds of the tables: face normal inversion gave way to the winding order.
constexpr uint32_t windingOrderVersion = 2020000;
// First version that has the object layer import mode. The lower bound counts as inside the range:
// a layout for 2200000 lacks the attribute, one for 2210000 has it.
constexpr uint32_t objectLayerImportVersion = 2210000;
// Used as the end of a version range for attributes that were added at some point and have not
// been dropped since.
constexpr uint32_t always = AttributeInfo::allVersionsEnd;





// Pairs an A_GEOIMP_SCALE_UNIT value with its length, so the lookup goes by the stored value and
// not by the position in the array.
struct ScaleUnit
{
    int32_t unit;
    float metres;
};

// Covers the 14 values of geometryImportScale. A unit added to the enum needs a row here too, or
// its factor silently becomes 1 as if it were metres. The last two rows are multiples of the foot:
// 8 * 0.3048 = 2.4384 and 8.6 * 0.3048 = 2.62128.
const ScaleUnit scaleUnits[] = {
    {geometryImportScale::MILLIMETERS, 0.001f}, {geometryImportScale::CENTIMETERS, 0.01f},
    {geometryImportScale::DECIMETERS, 0.1f},    {geometryImportScale::METERS, 1.0f},
    {geometryImportScale::DECAMETERS, 10.0f},   {geometryImportScale::HECTOMETERS, 100.0f},
    {geometryImportScale::KILOMETERS, 1000.0f}, {geometryImportScale::INCHES, 0.0254f},
    {geometryImportScale::FEET, 0.3048f},       {geometryImportScale::YARDS, 0.9144f},
    {geometryImportScale::FURLONGS, 201.168f},  {geometryImportScale::MILES, 1609.344f},
    {geometryImportScale::_8FOOT_DAZ, 2.4384f}, {geometryImportScale::_86FOOT_POSER, 2.62128f},
};

// Counts the entries of a string array attribute and never returns 0, so a mesh without names
// still gets one slot. Three names give 3, an empty array gives 1, and so does a container that
// lacks the attribute. Both public name counters go through here, which keeps their fallback the
// same.
uint32_t namesOf(const AttributeContainer& attributes, AttributeId id)
{
    const AttributeValue* names = attributes.find(id);
    // The order of the tests matters: the pointer is checked before info is read, and the type is
    // checked before the value is read as a string array below. A single string that is not an
    // array also counts as one slot.
    if (names == nullptr || !names->info->isArray || names->info->type != AT_STRING)
        return 1;
    const size_t count = names->getStringArray()->size();
    // An attribute that exists but holds no names is treated like a missing one.
    return count == 0 ? 1 : uint32_t(count);
}

} // namespace geometryImportPreferencesDetail

// Tables and sets are function-local statics: built once, thread-safely, on the first call, also
// when that call comes from another unit's static initialiser (before this unit's own statics).
const AttributeInfoSet& geometryImportAttributeInfos()
{
    using namespace geometryImportPreferencesDetail;
    // Rows with two trailing numbers exist only from the first version up to, but not including,
    // the second. Face normal inversion therefore ends at 2020000, the very version at which
    // A_WINDING_ORDER starts in the format tables, and no version has both. Adding a row changes
    // the size of this set and of the lists joined from it, which the tests pin at 12, 35 and 21.
    static const AttributeInfo table[] = {
        AttributeInfo::makeBool(A_GEOIMP_INVERT_FACE_NORMALS,
                                "If enabled the direction of face normals is flipped. Enable if your exporter writes "
                                "vertices in clockwise winding order.",
                                false, 0, windingOrderVersion),
        AttributeInfo::makeInt(A_GEOIMP_OBJECT_LAYER_IMPORT,
                               "Specifies how objects on the mesh should be imported as object layers. This  attribute is "
                               "ignored when loading a mesh from Alembic.",
                               geometryImportObjectLayers::HIDE_OBJECT_LAYERS, objectLayerImportVersion, always),
        AttributeInfo::makeInt(A_GEOIMP_SCALE_UNIT,
                               "Defines the length unit used to export the mesh file. (see Zizuza::GeometryImportScale)",
                               geometryImportScale::METERS),
        AttributeInfo::makeBool(A_GEOIMP_LOAD_VERTEX_NORMALS,
                                "If enabled, the vertex normals of the imported file will be used. If set to FALSE, the "
                                "vertex normals will be calculated during import.",
                                true),
        AttributeInfo::makeFloat(A_GEOIMP_MAX_SMOOTH_ANGLE,
                                 "The maximum angle in degrees between faces that will be smoothed when Zizuza has to "
                                 "calculate vertex normals. Has no effect if the A_NORMALS attribute is set or loaded from "
                                 "a file. 0 disables smoothing entirely, 180 allows smoothing all edges.",
                                 89.0f),
        AttributeInfo::makeFloat(A_GEOIMP_DEFAULT_HAIR_THICKNESS,
                                 "The default diameter for hair primitives when the hair width is not given.", 0.0001f),
        AttributeInfo::makeInt(A_SUBD_LEVEL, "The subdivision level of geometry", 0),
        AttributeInfo::makeFloat(A_SUBD_SHARPNESS, "The sharpness of edges and corners of subdivided geometry", 0.0f),
        AttributeInfo::makeInt(A_SUBD_BOUND_INTERP, "The boundary interpolation method for vertex data",
                               subDivInterpolateBoundary::EDGEANDCORNER),
        AttributeInfo::makeInt(A_SUBD_FVR_BOUND_INTERP, "The boundary interpolation method for face-varying data",
                               subDivInterpolateBoundary::EDGEANDCORNER),
        AttributeInfo::makeBool(A_SUBD_FVR_PROPAGATE_CORNERS,
                                "Additional flag when A_SUBD_FVR_BOUND_INTERP is set to SUBDIV_BOUNDARY_EDGEANDCORNER", false),
        AttributeInfo::makeInt(A_SUBD_SCHEME, "The subdivision scheme", subDivSchemeType::CATMARK),
    };
    // The table is static as well, so its rows stay valid for as long as the set exists. The set
    // is constructed after the table and hence destroyed before it. std::size keeps the count in
    // step with the rows.
    static const AttributeInfoSet set(table, uint32_t(std::size(table)));
    return set;
}

// Holds just what is specific to OBJ files; the general settings come from the shared table, and a
// node type that needs both joins the two sets.
const AttributeInfoSet& objImportAttributeInfos()
{
    using namespace geometryImportPreferencesDetail;
    // The AS_FLOAT defaults are not uniform: diffuse maps default to RGB, while specular,
    // roughness, bump and opacity maps default to float. Keep this in mind when copying a row for
    // a new texture channel.
    static const AttributeInfo table[] = {
        AttributeInfo::makeInt(A_WINDING_ORDER,
                               "The order of the vertices in polygons, as seen from the side where the normal is pointing.",
                               windingOrder::COUNTERCLOCKWISE, windingOrderVersion, always),
        AttributeInfo::makeBool(A_OBJIMP_SMOOTH_GROUPS_AS_BOUNDARIES,
                                "If enabled, the smoothgroups of the OBJ file (if present) will be used to define the "
                                "boundaries for interpolating vertex normals.",
                                false),
        AttributeInfo::makeBool(A_OBJIMP_IMPORT_MATERIALS,
                                "If enabled, materials will be imported from the supplied MTL file (if available).", true),
        AttributeInfo::makeBool(A_OBJIMP_DIFFUSE, "If enable, diffuse type materials will be imported.", true),
        AttributeInfo::makeBool(A_OBJIMP_GLOSSY, "If enable, glossy type materials will be imported.", true),
        AttributeInfo::makeBool(A_OBJIMP_SPECULAR, "If enable, specular type materials will be imported.", true),
        AttributeInfo::makeBool(A_OBJIMP_IMPORT_IMAGE_TEXTURES, "If enabled, image textures are imported.", true),
        AttributeInfo::makeBool(A_OBJIMP_TEX_DIFFUSE, "If enabled, diffuse texture maps are imported.", true),
        AttributeInfo::makeBool(A_OBJIMP_TEX_DIFFUSE_AS_FLOAT,
                                "If enabled, diffuse texture maps are imported as float image textures. If disabled, they "
                                "will be imported as RGB image textures.",
                                false),
        AttributeInfo::makeBool(A_OBJIMP_TEX_SPECULAR, "If enabled, specular texture maps are imported.", true),
        AttributeInfo::makeBool(A_OBJIMP_TEX_SPECULAR_AS_FLOAT,
                                "If enabled, specular texture maps are imported as float image textures. If disabled, "
                                "they will be imported as RGB image textures.",
                                true),
        AttributeInfo::makeBool(A_OBJIMP_TEX_ROUGHNESS, "If enabled, roughness texture maps are imported.", true),
        AttributeInfo::makeBool(A_OBJIMP_TEX_ROUGHNESS_AS_FLOAT,
                                "If enabled, roughness texture maps are imported as float image textures. If disabled, "
                                "they will be imported as RGB image textures.",
                                true),
        AttributeInfo::makeBool(A_OBJIMP_TEX_BUMP, "If enabled, bump texture maps are imported.", true),
        AttributeInfo::makeBool(A_OBJIMP_TEX_BUMP_AS_FLOAT,
                                "If enabled, bump texture maps are imported as float image textures. If disabled, they "
                                "will be imported as RGB image textures.",
                                true),
        AttributeInfo::makeBool(A_OBJIMP_TEX_BUMP_USE_SCALE,
                                "If enabled, the bump amount will be imported and used as power in the bump texture.", true),
        AttributeInfo::makeBool(A_OBJIMP_TEX_OPACITY, "If enabled, opacity texture maps are imported.", true),
        AttributeInfo::makeBool(A_OBJIMP_TEX_OPACITY_AS_FLOAT,
                                "If enabled, opacity texture maps are imported as float image textures. If disabled, they "
                                "will be imported as RGB image textures.",
                                true),
        AttributeInfo::makeBool(A_OBJIMP_TEX_AUTO_ALPHA_IMAGE,
                                "If enabled, opacity texture maps are imported as alpha image texture if an alpha channel "
                                "is detected.",
                                true),
        AttributeInfo::makeFloat(A_OBJIMP_GLOSSY_SPECULAR_SCALE, "Multiplier that is used for imported specular channels.",
                                 1.0f),
        AttributeInfo::makeBool(A_OBJIMP_INVERT_OPACITY_VALUE, "If enabled, the imported opacity values will inverted.",
                                false),
        AttributeInfo::makeBool(A_OBJIMP_INVERT_OPACITY_TEX, "If enabled, imported opacity texture maps will be inverted.",
                                false),
        AttributeInfo::makeInt(A_OBJIMP_COLOR_SPACE,
                               "The color space that should be used. (see Zizuza::ObjImportColorSpace)",
                               objImportColorSpace::LINEAR),
    };
    // Same pattern as in the shared table: a static set over static rows, with the count taken
    // from the array.
    static const AttributeInfoSet set(table, uint32_t(std::size(table)));
    return set;
}

// Reuses the id A_WINDING_ORDER from the OBJ table but with the opposite default, CLOCKWISE (2)
// instead of COUNTERCLOCKWISE (1). The row can't move into the shared table without losing one of
// the two defaults. A value copied by id from an OBJ container would override the default here.
const AttributeInfoSet& alembicImportAttributeInfos()
{
    using namespace geometryImportPreferencesDetail;
    // Apart from the winding order, the rows have no version bounds of their own and take the
    // defaults of the factory functions.
    static const AttributeInfo table[] = {
        AttributeInfo::makeInt(A_WINDING_ORDER,
                               "The order of the vertices in polygons, as seen from the side where the normal is pointing. "
                               "Alembic files are normally exported in clockwise order.",
                               windingOrder::CLOCKWISE, windingOrderVersion, always),
        AttributeInfo::makeBool(A_ABCIMP_MERGE_MATERIALS,
                                "If enabled, materials with the same name but of different meshes will be merged to 1 "
                                "material input.",
                                true),
        AttributeInfo::makeBool(A_ABCIMP_LOAD_OBJECTS, "If enabled, create input pins for object layers.", false),
        AttributeInfo::makeBool(A_ABCIMP_MERGE_OBJECTS,
                                "If enabled, object layers with the same name but of different meshes will be merged to 1 "
                                "object layer input.",
                                true),
        AttributeInfo::makeBool(A_ABCIMP_IMPORT_CAMERAS, "If enabled, camera objects are imported from the alembic file.",
                                true),
        AttributeInfo::makeBool(A_ABCIMP_EXTRA_CAMERA_INPUTS,
                                "If enabled, create inputs for camera parameters which are not loaded from the Alembic "
                                "file.",
                                false),
        AttributeInfo::makeBool(A_ABCIMP_IMPORT_GEOMETRY, "If enabled, geometry is imported from the alembic file.", true),
        AttributeInfo::makeBool(A_ABCIMP_DETECT_INSTANCES,
                                "Treat meshes in the Alembic files with the same checksums as instances. Switch this on "
                                "for old Alembic files which don't explicitly store instancing.",
                                false),
        AttributeInfo::makeBool(A_ABCIMP_SUBDIV_ALL_MESHES,
                                "Subdivide all meshes in a geometry archive, rather than the ones marked as subdivided.",
                                false),
    };
    static const AttributeInfoSet set(table, uint32_t(std::size(table)));
    return set;
}

// Copies the rows in argument order and keeps the order inside a set. Nothing removes duplicates:
// joining the OBJ and Alembic sets would list A_WINDING_ORDER twice, so pass sets whose ids don't
// overlap. The shared set with the OBJ set gives 12 + 23 = 35 rows, with the Alembic set 12 + 9 =
// 21. The pointers must not be null, as they are dereferenced unchecked.
std::vector<AttributeInfo> joinAttributeInfos(std::initializer_list<const AttributeInfoSet*> sets)
{
    // The result is an independent vector; changing it leaves the shared static sets as they are.
    // An empty argument list yields an empty vector.
    std::vector<AttributeInfo> joined;
    for (const AttributeInfoSet* set : sets)
        joined.insert(joined.end(), set->data(), set->data() + set->count());
    return joined;
}

// Scans the table for the stored unit value. Multiplying a length from the file by the result
// gives metres: with INCHES (8), a length of 100 becomes 100 * 0.0254 = 2.54.
float geometryImportScaleFactor(int32_t unit)
{
    for (const auto& entry : geometryImportPreferencesDetail::scaleUnits)
        if (entry.unit == unit)
            return entry.metres;
    // Reached for values such as 0, 15 or negatives, which can't be told apart from METERS by the
    // result.
    return 1.0f;
}

// The result can serve as a slot count without a check for zero, but 1 doesn't prove that a name
// exists: index 0 of the name array may be absent.
uint32_t materialNamesOf(const AttributeContainer& attributes)
{
    return geometryImportPreferencesDetail::namesOf(attributes, A_MATERIAL_NAMES);
}

// Independent of the material count, since the two arrays may differ in length.
uint32_t objectNamesOf(const AttributeContainer& attributes)
{
    return geometryImportPreferencesDetail::namesOf(attributes, A_OBJECT_NAMES);
}

// Compares the stored mode with one value, so the hide and load-all modes both give false. An
// attribute set of a version before 2210000 has no such mode and also gives false, without an
// error.
bool loadsAsOneObjectLayer(const AttributeContainer& attributes)
{
    const AttributeValue* mode = attributes.find(A_GEOIMP_OBJECT_LAYER_IMPORT);
    // The null test has to come first. The value is read as an int, so a container that holds this
    // id must declare it as the shared table does.
    return mode != nullptr && mode->getInt() == geometryImportObjectLayers::LOAD_AS_ONE_OBJECT_LAYER;
}
