/*
 * Checks the hand-written node type index against the records that the node type units register at
 * load. The first test walks a list of expected types and then the index itself, comparing each
 * row with its registered record. The second asks the registry which types fit an output pin type
 * and how their menu paths read. Both only query the registry, so neither needs the other to have
 * run.
 */
#include "nodetypes/NodeTypeIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "nodes/IdNameRegistry.h"
#include "nodes/NodeInfo.h"
#include "nodes/NodeTypeRegistry.h"

namespace
{

// The types the catalogue defines so far; the others of the index arrive with their kinds.
const NodeType builtNodeTypes[] = {
    NT_BOOL, NT_INT, _NT_INT2, NT_FLOAT, _NT_FLOAT2, _NT_FLOAT3, NT_ENUM, NT_STRING, NT_FILE,
    NT_TEX_FLOAT, NT_TEX_RGB, NT_TEX_GAUSSIANSPECTRUM,
    NT_TRANSFORM_3D, NT_TRANSFORM_SCALE, NT_TRANSFORM_ROTATION, NT_TRANSFORM_2D, NT_TRANSFORM_VALUE,
    // Materials, image textures, texture operators, settings and preferences.
    NT_MAT_DIFFUSE, NT_MAT_GLOSSY, NT_MAT_SPECULAR, NT_MAT_MIX, NT_MAT_PORTAL,
    NT_TEX_IMAGE, NT_TEX_ALPHAIMAGE, NT_TEX_FLOATIMAGE,
    NT_TEX_MIX, NT_TEX_MULTIPLY, NT_TEX_COSINEMIX, NT_TEX_CLAMP, NT_TEX_INVERT, NT_TEX_COLORCORRECTION,
    NT_LOCAL_APP_PREFS, NT_REMOTE_APP_PREFS, NT_PROJECT_SETTINGS, NT_NIM_VERSION,
    // Procedural textures, emission, media and projections
    NT_TEX_TURBULENCE, NT_TEX_MARBLE, NT_TEX_RGFRACTAL, NT_TEX_NOISE, NT_TEX_SAWWAVE, NT_TEX_TRIANGLEWAVE,
    NT_TEX_SINEWAVE, NT_TEX_CHECKS, NT_TEX_FALLOFF, NT_TEX_DIRT, NT_TEX_RANDOMCOLOR, NT_TEX_SIDE, NT_TEX_GRADIENT,
    NT_EMIS_BLACKBODY, NT_EMIS_TEXTURE, NT_MED_ABSORPTION, NT_MED_SCATTERING, NT_PHASE_SCHLICK, NT_DISPLACEMENT,
    NT_PROJ_CYLINDRICAL, NT_PROJ_LINEAR, NT_PROJ_PERSPECTIVE, NT_PROJ_SPHERICAL, NT_PROJ_UVW, NT_PROJ_BOX,
    NT_ANNOTATION, NT_SPLIT_PANE, NT_WORK_PANE,
    NT_CAM_THINLENS, NT_CAM_PANORAMIC, NT_SUN_DIRECTION, NT_ENV_DAYLIGHT, NT_ENV_TEXTURE, NT_RENDERTARGET,
    NT_RENDER_PASSES, NT_RENDER_LAYER, NT_OBJECTLAYER, NT_IMAGE_RESOLUTION,
    NT_KERN_DIRECTLIGHTING, NT_KERN_PATHTRACING, NT_KERN_PMC, NT_KERN_INFO, NT_KERN_MATPREVIEW,
    NT_IMAGER_CAMERA, NT_POSTPROCESSING,
    NT_IMPORT_OBJ_PREFS, NT_IMPORT_ALEMBIC_PREFS,
    // Geometry
    NT_GEO_MESH, NT_MAT_MAP, NT_GEO_GROUP, NT_GEO_PLACEMENT, NT_GEO_SCATTER, NT_OBJECTLAYER_MAP,
};

} // namespace

TEST(NodeTypeIndex, RegisteredRecordsAgreeWithTheIndex)
{
    const NodeTypeRegistry& registry = NodeTypeRegistry::instance();
    // This direction catches an expected type that has no row or no record. The loop over the
    // index cannot, as it starts from existing rows and skips unregistered ones.
    for (NodeType type : builtNodeTypes)
    {
        EXPECT_NE(findNodeTypeIndexEntry(type), nullptr) << type;
        EXPECT_NE(registry.nodeInfo(type), nullptr) << type;
    }
    std::set<NodeType> seen;
    for (const NodeTypeIndexEntry* entry = nodeTypeIndexBegin(); entry != nodeTypeIndexEnd(); ++entry)
    {
        SCOPED_TRACE(entry->className);
        // insert reports false in second when the type is already in the set, so a repeated row
        // fails at its second appearance.
        EXPECT_TRUE(seen.insert(entry->type).second) << "listed twice";
        EXPECT_STRNE(IdNameRegistry::instance().nodeTypeName(entry->type), "");
        const NodeInfo* info = registry.nodeInfo(entry->type);
        // Without a record there is nothing to compare. For a type in builtNodeTypes the first
        // loop has already reported the failure.
        if (info == nullptr)
            continue;
        EXPECT_EQ(info->outType, entry->outputType);
        EXPECT_STREQ(info->categoryPath, entry->categoryPath);
        EXPECT_STREQ(info->defaultName, entry->defaultName);
        EXPECT_EQ(uint32_t(info->iconId), entry->iconId);
        // The flags word is checked bit by bit: the thin lens camera's 8 requires evaluatesPins to
        // be true and the other two to be false.
        EXPECT_EQ(info->initWithPinDefaults, (entry->flags & NodeInfo::INIT_WITH_PIN_DEFAULTS) != 0);
        EXPECT_EQ(info->evaluatesPins, (entry->flags & NodeInfo::EVALUATES_PINS) != 0);
        EXPECT_EQ(info->isInternal, (entry->flags & NodeInfo::INTERNAL) != 0);
        EXPECT_FALSE(info->isLinker);
        EXPECT_EQ(info->pinCount, entry->staticPinCount);
        // The marker is -1 and not a count, so comparing it would fail for types such as
        // NT_GEO_MESH.
        if (entry->attributeCount != attributesBuiltAtLoad)
        {
            EXPECT_EQ(int32_t(info->attributeCount), entry->attributeCount);
        }
    }
    EXPECT_EQ(findNodeTypeIndexEntry(NodeType(20002)), nullptr); // linkers belong to the node system
}

TEST(NodeTypeIndex, MenusOfferTypesByTheirPathsAndKeepOlderIdsOut)
{
    const NodeTypeRegistry& registry = NodeTypeRegistry::instance();
    EXPECT_EQ(registry.nodeCategoryPath(NT_TEX_FLOAT), "Greysale color");
    EXPECT_EQ(registry.nodeCategoryPath(_NT_FLOAT2), "Float2 value");
    EXPECT_EQ(registry.nodeCategoryPath(_NT_INT2), "Int2 value");

    std::vector<NodeGraphType> graphs;
    std::vector<NodeType> transforms;
    registry.compatibleTypes(PT_TRANSFORM, graphs, transforms);
    // The order follows the menu paths, not the default names: "3D rotation" and "3D scale" come
    // before "3D transformation", while their default names "Rotation" and "Scale" would sort
    // after it.
    const std::vector<NodeType> byName = {NT_TRANSFORM_2D, NT_TRANSFORM_ROTATION, NT_TRANSFORM_SCALE,
                                          NT_TRANSFORM_3D, NT_TRANSFORM_VALUE};
    EXPECT_EQ(transforms, byName);

    std::vector<NodeType> floats;
    registry.compatibleTypes(PT_FLOAT, graphs, floats);
    // Only membership is tested, since other types, such as the sun direction, output PT_FLOAT
    // too.
    EXPECT_NE(std::find(floats.begin(), floats.end(), NT_FLOAT), floats.end());
    for (NodeType alias : {_NT_FLOAT2, _NT_FLOAT3})
        EXPECT_EQ(std::find(floats.begin(), floats.end(), alias), floats.end()) << alias;
}
