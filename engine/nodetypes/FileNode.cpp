#include "nodetypes/FileNode.h"

#include "nodetypes/NodeTypeDeclaration.h"

namespace fileNodeDetail
{

// A plain path: no package attribute names where the file lies.
const AttributeInfo attributes[] = {
    AttributeInfo::makeFilename(A_VALUE, "The value of the file node", A_UNKNOWN),
};

const NodeInfo info(NT_FILE, PT_STRING, "|Values|File name", "File name", 29, NodeInfo::INIT_WITH_PIN_DEFAULTS,
                    createNodeOfClass<FileNode>, nullptr, 0, attributes, uint32_t(std::size(attributes)));

} // namespace fileNodeDetail
