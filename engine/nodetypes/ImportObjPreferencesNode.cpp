/*
 * Describes the OBJ import preferences node type, whose attributes are two shared lists joined
 * into one.
 */
#include "nodetypes/ImportObjPreferencesNode.h"

#include <vector>

#include "import/GeometryImportPreferences.h"
#include "nodetypes/NodeTypeDeclaration.h"

namespace importObjPreferencesNodeDetail
{

// Must stay above info, which takes the vector's pointer and size when it is constructed.
const std::vector<AttributeInfo> attributes =
    joinAttributeInfos({&geometryImportAttributeInfos(), &objImportAttributeInfos()});

const NodeInfo info(NT_IMPORT_OBJ_PREFS, PT_UNKNOWN, "", "OBJ import preferences", 0, NodeInfo::INTERNAL,
                    createNodeOfClass<ImportObjPreferencesNode>, nullptr, 0, attributes.data(),
                    uint32_t(attributes.size()));

} // namespace importObjPreferencesNodeDetail
