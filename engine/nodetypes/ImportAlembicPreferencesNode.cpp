/*
 * Describes the Alembic import preferences node type, whose attributes are two shared lists joined
 * into one.
 */
#include "nodetypes/ImportAlembicPreferencesNode.h"

#include <vector>

#include "import/GeometryImportPreferences.h"
#include "nodetypes/NodeTypeDeclaration.h"

namespace importAlembicPreferencesNodeDetail
{

// Must stay above info, which takes this vector's pointer and size while it is being constructed.
const std::vector<AttributeInfo> attributes =
    joinAttributeInfos({&geometryImportAttributeInfos(), &alembicImportAttributeInfos()});

const NodeInfo info(NT_IMPORT_ALEMBIC_PREFS, PT_UNKNOWN, "", "Alembic import preferences", 0, NodeInfo::INTERNAL,
                    createNodeOfClass<ImportAlembicPreferencesNode>, nullptr, 0, attributes.data(),
                    uint32_t(attributes.size()));

} // namespace importAlembicPreferencesNodeDetail
