#pragma once
// The attribute tables that say how geometry is imported and what a mesh holds. They are no
// node types of their own: the mesh node, the scatter node, the geometry archive, the import
// preference nodes and the importers' file data build their attribute sets from them, so that
// settings copy between node and importer by attribute id.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "nodes/AttributeInfo.h"
// The mesh arrays table (meshAttributeInfos) belongs to the node system, which recognises mesh data by it.
#include "nodes/DataAttributeInfos.h"

class AttributeContainer;
class AttributeInfoSet;

// Values of A_GEOIMP_OBJECT_LAYER_IMPORT.
namespace geometryImportObjectLayers
{
enum : int32_t
{
    HIDE_OBJECT_LAYERS = 1,
    LOAD_AS_ONE_OBJECT_LAYER = 2,
    LOAD_ALL_OBJECT_LAYERS = 3
};
}

// Values of A_GEOIMP_SCALE_UNIT: the length unit the geometry was exported in.
namespace geometryImportScale
{
enum : int32_t
{
    MILLIMETERS = 1,
    CENTIMETERS,
    DECIMETERS,
    METERS,
    DECAMETERS,
    HECTOMETERS,
    KILOMETERS,
    INCHES,
    FEET,
    YARDS,
    FURLONGS,
    MILES,
    _8FOOT_DAZ,
    _86FOOT_POSER
};
}

// Values of A_WINDING_ORDER.
namespace windingOrder
{
enum : int32_t
{
    COUNTERCLOCKWISE = 1,
    CLOCKWISE = 2
};
}

// Values of A_OBJIMP_COLOR_SPACE.
namespace objImportColorSpace
{
enum : int32_t
{
    LINEAR = 0,
    SRGB = 1
};
}

// Values of A_SUBD_SCHEME.
namespace subDivSchemeType
{
enum : int32_t
{
    CATMARK = 1,
    LOOP = 2,
    BILINEAR = 3
};
}

// Values of A_SUBD_BOUND_INTERP and A_SUBD_FVR_BOUND_INTERP.
namespace subDivInterpolateBoundary
{
enum : int32_t
{
    NONE = 1,
    EDGEONLY = 2,
    EDGEANDCORNER = 3,
    ALWAYSSHARP = 4
};
}

// The shared tables; each is built on first use and lives as long as the library.
const AttributeInfoSet& geometryImportAttributeInfos();
const AttributeInfoSet& objImportAttributeInfos();
const AttributeInfoSet& alembicImportAttributeInfos();

// The infos of the sets one after another, for a type record that takes one attribute array.
std::vector<AttributeInfo> joinAttributeInfos(std::initializer_list<const AttributeInfoSet*> sets);

// Metres per unit of an A_GEOIMP_SCALE_UNIT value; 1 for values outside the table.
float geometryImportScaleFactor(int32_t unit);

// Material slots of a mesh: the entries of A_MATERIAL_NAMES, at least 1.
uint32_t materialNamesOf(const AttributeContainer& attributes);
// Object slots of a mesh: the entries of A_OBJECT_NAMES, at least 1.
uint32_t objectNamesOf(const AttributeContainer& attributes);
// Whether all objects of a file are to become one object layer.
bool loadsAsOneObjectLayer(const AttributeContainer& attributes);
