/*
 * Registers the remote preferences as an internal type with an empty category path and no pins, so
 * its data is held in attributes alone. A new node has empty user strings and carries the version
 * of the engine that created it.
 */
#include "nodetypes/RemoteAppPreferencesNode.h"

#include "nodes/EngineVersion.h"
#include "nodetypes/NodeTypeDeclaration.h"

namespace remoteAppPreferencesNodeDetail
{

// The fetch flag starts as true, so a newly created node asks for an online fetch until the flag
// is cleared.
const AttributeInfo attributes[] = {
    AttributeInfo::makeInt(A_VERSION, "Version of these preferences.", int32_t(currentEngineVersion)),
    AttributeInfo::makeString(A_USER_NICKNAME, "Zizuza Live Community/Forum Nickname", ""),
    AttributeInfo::makeString(A_USER_FULL_NAME, "User's Full Name", ""),
    AttributeInfo::makeString(A_USER_CREDITS, "Credits notice for the user.", ""),
    AttributeInfo::makeString(A_USER_COPYRIGHT, "Copyright notice for the user.", ""),
    AttributeInfo::makeBool(A_FETCH_ONLINE,
                            "TRUE if we need to fetch these preferences from ZizuzaLive. This flag is set when we "
                            "failed to read the prefs from disk.",
                            true),
};

const NodeInfo info(NT_REMOTE_APP_PREFS, PT_UNKNOWN, "", "Remote preferences", 0, NodeInfo::INTERNAL,
                    createNodeOfClass<RemoteAppPreferencesNode>, nullptr, 0, attributes,
                    uint32_t(std::size(attributes)));

} // namespace remoteAppPreferencesNodeDetail
