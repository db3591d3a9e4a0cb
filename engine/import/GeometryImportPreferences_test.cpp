/*
 * Checks the import attribute tables at three levels: the helper functions on small hand-made
 * containers, the version layouts and row order of the sets, and finally real preference nodes
 * created through the node system. Many expected values are written as plain numbers and not taken
 * from the enums or tables, so a renumbered enum value or an altered default shows up as a
 * failure. The row counts tie the tables to the node types that join them.
 */
#include "import/GeometryImportPreferences.h"

#include <sstream>
#include <string>

#include "nodes/LiveGraphTestSupport.h"
#include "nodetypes/ImportAlembicPreferencesNode.h"
#include "nodetypes/ImportObjPreferencesNode.h"
#include "nodetypes/NodeTypesTestSupport.h"

namespace geometryImportPreferencesTest
{

using ImportPreferenceNodes = liveGraphTest::LiveGraphTest;

// Turns a value into text so that bool, int and float defaults can sit in one table of strings;
// true reads "1" and 0.0001f reads "1e-04".
std::string text(const AttributeValue& value)
{
    std::ostringstream out;
    value.writeText(out);
    return out.str();
}

// Asks the layout of one version, not the whole set: an id that is in the table but outside its
// version range gives false.
bool hasAttribute(const AttributeInfoSet& set, uint32_t version, AttributeId id)
{
    return set.layoutForVersion(version)->findIndex(id) != AttributeLayout::notFound;
}

} // namespace geometryImportPreferencesTest

using namespace geometryImportPreferencesTest;

// The units 0 and 15 lie just outside the valid range of 1 to 14, and -3 covers negatives.
TEST(GeometryImportPreferences, ScaleFactorsGiveMetresPerUnitAndOneOutsideTheTable)
{
    // The units are literal numbers on purpose of the check: 7 has to stay KILOMETERS, whatever
    // the order of the enum's names.
    const struct
    {
        int32_t unit;
        float metres;
    } cases[] = {{0, 1.0f},        {15, 1.0f},       {-3, 1.0f},       {1, 0.001f},      {4, 1.0f},
                 {7, 1000.0f},     {8, 0.0254f},     {9, 0.3048f},     {11, 201.168f},   {12, 1609.344f},
                 {13, 2.4384f},    {14, 2.62128f}};
    // Exact float comparison works here because the function returns the table entry without any
    // arithmetic, and both sides come from the same literals.
    for (const auto& c : cases)
        EXPECT_EQ(geometryImportScaleFactor(c.unit), c.metres) << c.unit;
}

TEST(GeometryImportPreferences, SlotCountsAreTheNameCountsButAtLeastOne)
{
    TestAttributes mesh{AttributeInfo(A_MATERIAL_NAMES, AT_STRING, true, ""),
                        AttributeInfo(A_OBJECT_NAMES, AT_STRING, true, ""),
                        AttributeInfo::makeInt(A_GEOIMP_OBJECT_LAYER_IMPORT, "", 1)};
    // The attributes exist but no names are set yet, which exercises the empty array case and not
    // the missing attribute.
    EXPECT_EQ(materialNamesOf(mesh.container), 1u);
    EXPECT_EQ(objectNamesOf(mesh.container), 1u);
    const std::string names[] = {"wood", "steel", "glass"};
    // Different lengths, 3 and 2, would reveal a mix-up of the two attribute ids.
    mesh[A_MATERIAL_NAMES].setStringArray(copyStringArray(names, 3));
    mesh[A_OBJECT_NAMES].setStringArray(copyStringArray(names, 2));
    EXPECT_EQ(materialNamesOf(mesh.container), 3u);
    EXPECT_EQ(objectNamesOf(mesh.container), 2u);

    // The container starts with mode 1, HIDE_OBJECT_LAYERS. Together with the two changes below,
    // the three modes of the enum are covered, and only the middle one gives true.
    EXPECT_FALSE(loadsAsOneObjectLayer(mesh.container));
    mesh[A_GEOIMP_OBJECT_LAYER_IMPORT].setInt(geometryImportObjectLayers::LOAD_AS_ONE_OBJECT_LAYER);
    EXPECT_TRUE(loadsAsOneObjectLayer(mesh.container));
    mesh[A_GEOIMP_OBJECT_LAYER_IMPORT].setInt(geometryImportObjectLayers::LOAD_ALL_OBJECT_LAYERS);
    EXPECT_FALSE(loadsAsOneObjectLayer(mesh.container));

    // This container has neither the names nor the mode, so the lookups take the null pointer
    // path.
    TestAttributes bare{AttributeInfo::makeInt(A_VALUE, "", 0)};
    EXPECT_EQ(materialNamesOf(bare.container), 1u);
    EXPECT_FALSE(loadsAsOneObjectLayer(bare.container));
}

// Probes the versions on both sides of a bound, which fixes the lower bound as included and the
// upper bound as excluded.
TEST(GeometryImportPreferences, WindingOrderReplacedFaceNormalInversionAndObjectLayersCameLater)
{
    const AttributeInfoSet& common = geometryImportAttributeInfos();
    const AttributeInfoSet& obj = objImportAttributeInfos();
    EXPECT_TRUE(hasAttribute(common, 2010000, A_GEOIMP_INVERT_FACE_NORMALS));
    EXPECT_FALSE(hasAttribute(obj, 2010000, A_WINDING_ORDER));
    // At exactly 2020000 the old attribute is gone and its successor is present, so the switch
    // leaves no gap and no overlap.
    EXPECT_FALSE(hasAttribute(common, 2020000, A_GEOIMP_INVERT_FACE_NORMALS));
    EXPECT_TRUE(hasAttribute(obj, 2020000, A_WINDING_ORDER));
    EXPECT_TRUE(hasAttribute(alembicImportAttributeInfos(), 2020000, A_WINDING_ORDER));
    EXPECT_FALSE(hasAttribute(common, 2200000, A_GEOIMP_OBJECT_LAYER_IMPORT));
    EXPECT_TRUE(hasAttribute(common, 2210000, A_GEOIMP_OBJECT_LAYER_IMPORT));
    EXPECT_TRUE(hasAttribute(common, currentEngineVersion, A_SUBD_SCHEME));
}

// For the three import sets just the number of rows is compared; the mesh table is checked row by
// row, by id and array flag.
TEST(GeometryImportPreferences, TablesHoldTheirAttributesInOrder)
{
    EXPECT_EQ(geometryImportAttributeInfos().count(), 12u);
    EXPECT_EQ(objImportAttributeInfos().count(), 23u);
    EXPECT_EQ(alembicImportAttributeInfos().count(), 9u);
    const AttributeId meshOrder[] = {
        A_VERTICES_PER_POLY,   A_VERTICES,           A_POLY_VERTEX_SPEED,     A_POLY_VERTEX_INDICES,
        A_NORMALS,             A_POLY_NORMAL_INDICES, A_SMOOTH_GROUPS,        A_UVWS,
        A_POLY_UVW_INDICES,    A_UVWS_2,             A_POLY_UVW_INDICES_2,    A_UVWS_3,
        A_POLY_UVW_INDICES_3,  A_MATERIAL_NAMES,     A_POLY_MATERIAL_INDICES, A_OBJECT_NAMES,
        A_POLY_OBJECT_INDICES, A_VERTICES_PER_HAIR,  A_HAIR_VERTICES,         A_HAIR_VERTEX_SPEED,
        A_HAIR_THICKNESS,      A_HAIR_UVS,           A_HAIR_MATERIAL_INDICES, A_HAIR_OBJECT_INDICES,
        A_CONSTANT_TOPOLOGY,   A_SUBD_CORNER_INDICES, A_SUBD_CORNER_SHARPNESS, A_SUBD_CREASE_INDICES,
        A_SUBD_CREASE_LENGTH,  A_SUBD_CREASE_SHARPNESS};
    const AttributeInfoSet& mesh = meshAttributeInfos();
    // This must stop the test on a mismatch, because the loop runs to mesh.count() and would
    // otherwise read past the end of meshOrder.
    ASSERT_EQ(mesh.count(), std::size(meshOrder));
    for (uint32_t i = 0; i < mesh.count(); ++i)
    {
        EXPECT_EQ(mesh.infoAt(i).id, meshOrder[i]) << i;
        // The topology flag is the single scalar of the mesh table; the other rows have to be
        // arrays.
        EXPECT_EQ(bool(mesh.infoAt(i).isArray), meshOrder[i] != A_CONSTANT_TOPOLOGY) << i;
    }
    EXPECT_EQ(mesh.findInfo(A_HAIR_UVS)->type, AT_FLOAT2);
    EXPECT_EQ(mesh.findInfo(A_MATERIAL_NAMES)->type, AT_STRING);
}

// Creates one node per preference type and compares its type record, pins and attribute values
// with the table of cases.
TEST_F(ImportPreferenceNodes, NewNodesHoldTheDefaultsAndAreInternal)
{
    struct Case
    {
        NodeType type;
        const char* name;
        // Counts the rows of the type record over all versions: 12 shared ones plus 23 for OBJ or
        // 9 for Alembic. A node of the current version holds one fewer, 34 or 20.
        uint32_t attributeCount;
        // attribute and its default as text
        std::vector<std::pair<AttributeId, std::string>> defaults;
    };
    // The winding order shows that the nodes use their own format table: "1" for OBJ and "2" for
    // Alembic.
    const Case cases[] = {
        {NT_IMPORT_OBJ_PREFS,
         "OBJ import preferences",
         35,
         {{A_GEOIMP_OBJECT_LAYER_IMPORT, "1"},
          {A_GEOIMP_SCALE_UNIT, "4"},
          {A_GEOIMP_LOAD_VERTEX_NORMALS, "1"},
          {A_GEOIMP_MAX_SMOOTH_ANGLE, "89"},
          {A_GEOIMP_DEFAULT_HAIR_THICKNESS, "1e-04"},
          {A_SUBD_BOUND_INTERP, "3"},
          {A_SUBD_SCHEME, "1"},
          {A_WINDING_ORDER, "1"},
          {A_OBJIMP_SMOOTH_GROUPS_AS_BOUNDARIES, "0"},
          {A_OBJIMP_TEX_DIFFUSE_AS_FLOAT, "0"},
          {A_OBJIMP_TEX_SPECULAR_AS_FLOAT, "1"},
          {A_OBJIMP_GLOSSY_SPECULAR_SCALE, "1"},
          {A_OBJIMP_COLOR_SPACE, "0"}}},
        {NT_IMPORT_ALEMBIC_PREFS,
         "Alembic import preferences",
         21,
         {{A_GEOIMP_SCALE_UNIT, "4"},
          {A_WINDING_ORDER, "2"},
          {A_ABCIMP_MERGE_MATERIALS, "1"},
          {A_ABCIMP_LOAD_OBJECTS, "0"},
          {A_ABCIMP_IMPORT_GEOMETRY, "1"},
          {A_ABCIMP_SUBDIV_ALL_MESHES, "0"}}},
    };
    NodeTypeRegistry& registry = NodeTypeRegistry::instance();
    for (const Case& c : cases)
    {
        // Adds the node name to failure messages, which otherwise wouldn't tell the two loop
        // passes apart.
        SCOPED_TRACE(c.name);
        const NodeInfo* info = registry.nodeInfo(c.type);
        // The checks that follow read through this pointer, so a missing type record ends the test
        // here.
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(info->isInternal);
        // The type is not offered as creatable, yet the createNode call below still has to deliver
        // a node.
        EXPECT_FALSE(registry.isCreatableNode(c.type));
        EXPECT_EQ(info->attributeCount, c.attributeCount);
        Node* node = root->createNode(c.type, 0, "", false, true, {0, 0});
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->name(), c.name);
        EXPECT_EQ(node->pinCount(), 0u);
        // One item of the current version: the face normal inversion is gone.
        EXPECT_EQ(node->attributes().count(), c.attributeCount - 1);
        EXPECT_EQ(node->attributes().find(A_GEOIMP_INVERT_FACE_NORMALS), nullptr);
        for (const auto& d : c.defaults)
            EXPECT_EQ(text(node->attributes().valueById(d.first)), d.second) << d.first;
    }
    // The checks above go through the Node base class; these two confirm that the registered types
    // produce the matching concrete classes.
    EXPECT_NE(dynamic_cast<ImportObjPreferencesNode*>(root->createNode(NT_IMPORT_OBJ_PREFS, 0, "", false, true, {0, 0})),
              nullptr);
    EXPECT_NE(dynamic_cast<ImportAlembicPreferencesNode*>(
                  root->createNode(NT_IMPORT_ALEMBIC_PREFS, 0, "", false, true, {0, 0})),
              nullptr);
}
