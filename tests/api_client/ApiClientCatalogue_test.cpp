// What a client finds of the node type catalogue as soon as the library is loaded: every type's
// attribute and pin descriptions are filled in, whatever order the build linked the library's
// objects in (the node types copy shared tables, such as the mesh and image attribute sets, from
// their own static initialisers).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/zizuza.h"

namespace apiClientCatalogueTest
{
using namespace Zizuza;

// The ranges the catalogue's node type ids lie in: plain types, then the input and output
// linkers from their offsets.
std::vector<NodeType> registeredNodeTypes()
{
    std::vector<NodeType> types;
    for (int first : {int(NT_UNKNOWN) + 1, int(NT_IN_OFFSET), int(NT_OUT_OFFSET)})
        for (int type = first; type < first + 1000; ++type)
            if (ApiInfo::nodeInfo(NodeType(type)) != nullptr)
                types.push_back(NodeType(type));
    return types;
}

bool hasAttribute(NodeType type, AttributeId id, AttributeType valueType, bool isArray)
{
    const ApiNodeInfo* info = ApiInfo::nodeInfo(type);
    for (unsigned int i = 0; info != nullptr && i < info->attributeCount; ++i)
    {
        const ApiAttributeInfo* attribute = ApiInfo::attributeInfo(type, i);
        if (attribute->id == id)
            return attribute->type == valueType && attribute->isArray == isArray;
    }
    return false;
}

} // namespace apiClientCatalogueTest

using namespace apiClientCatalogueTest;

TEST(ApiClientCatalogue, EveryNodeTypesAttributesAndPinsAreFilledInAtLoad)
{
    const std::vector<NodeType> types = registeredNodeTypes();
    ASSERT_GT(types.size(), 80u);
    for (NodeType type : types)
    {
        const ApiNodeInfo* info = ApiInfo::nodeInfo(type);
        SCOPED_TRACE(std::string(ApiInfo::getNodeTypeName(type)));
        for (unsigned int i = 0; i < info->attributeCount; ++i)
        {
            const ApiAttributeInfo* attribute = ApiInfo::attributeInfo(type, i);
            ASSERT_NE(attribute, nullptr);
            EXPECT_NE(attribute->id, A_UNKNOWN) << "attribute " << i;
            EXPECT_NE(attribute->type, AT_UNKNOWN) << "attribute " << i;
            EXPECT_NE(std::string(ApiInfo::getAttributeIdName(attribute->id)), "") << "attribute " << i;
            EXPECT_NE(attribute->description, nullptr) << "attribute " << i;
        }
        for (unsigned int i = 0; i < info->staticPinCount; ++i)
        {
            const ApiNodePinInfo* pin = ApiInfo::nodePinInfo(type, i);
            ASSERT_NE(pin, nullptr);
            EXPECT_NE(pin->id, P_UNKNOWN) << "pin " << i;
            EXPECT_NE(pin->type, PT_UNKNOWN) << "pin " << i;
            ASSERT_NE(pin->name, nullptr) << "pin " << i;
            EXPECT_NE(std::string(pin->name), "") << "pin " << i;
        }
    }
}

TEST(ApiClientCatalogue, MeshesAndImageTexturesCarryTheSharedGeometryAndImageAttributes)
{
    struct Expected
    {
        NodeType type;
        AttributeId id;
        AttributeType valueType;
        bool isArray;
    };
    const Expected expected[] = {
        {NT_GEO_MESH, A_VERTICES, AT_FLOAT3, true},
        {NT_GEO_MESH, A_VERTICES_PER_POLY, AT_INT, true},
        {NT_GEO_MESH, A_POLY_VERTEX_INDICES, AT_INT, true},
        {NT_GEO_MESH, A_NORMALS, AT_FLOAT3, true},
        {NT_GEO_MESH, A_UVWS, AT_FLOAT3, true},
        {NT_GEO_MESH, A_SUBD_CREASE_SHARPNESS, AT_FLOAT, true},
        {NT_TEX_IMAGE, A_BUFFER, AT_BYTE, true},
        {NT_TEX_IMAGE, A_SIZE, AT_INT2, false},
        {NT_TEX_IMAGE, A_TYPE, AT_INT, false},
        {NT_TEX_IMAGE, A_SOURCE_INFO, AT_STRING, false},
    };
    for (const Expected& e : expected)
        EXPECT_TRUE(hasAttribute(e.type, e.id, e.valueType, e.isArray))
            << ApiInfo::getNodeTypeName(e.type) << " " << ApiInfo::getAttributeIdName(e.id);
}
