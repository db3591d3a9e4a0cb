// Operations on node records shared by the host's classes. Internal to the host.
#pragma once

#include <utility>
#include <vector>

#include "C4DAtom.h"
#include "NodeRecord.h"

namespace hostnodes {

// A new node of the type; Init of its plug-in runs when init is set. Null for unknown types.
C4DAtom* allocNode(Int32 type, bool init = true);
// Frees the node unless an undo step holds it (then it only leaves its list).
void freeNode(C4DAtom* node);
// Deletes the node with its branches and children, whoever held it.
void destroyNode(C4DAtom* node);
C4DAtom* resolve(const LinkTarget& target);
LinkTarget targetOf(const C4DAtom* node);

// Counts a change of the kinds (DIRTYFLAGS bits) on the node and, hierarchically, above it.
void bumpDirty(C4DAtom* node, Int32 kinds);
void bumpHDirty(C4DAtom* node, Int32 hkinds);

// List operations; pred must be in the list (null inserts first).
void insertAfter(ListHead& list, GeListNode* node, GeListNode* pred);
void insertLast(ListHead& list, GeListNode* node);
void unlink(GeListNode* node);
// The node that holds the node's list (its parent or the branch's owner), null when none.
C4DAtom* holderOf(const GeListNode* node);
bool isInside(const GeListNode* node, const C4DAtom* ancestor);

C4DAtom* cloneNode(C4DAtom* node, COPYFLAGS flags, AliasTrans* trans);
// A copy of the node as it is, for an undo step: its links still point where the node's do,
// and copies lists each original with its copy. Null (copies empty) when a copy failed.
C4DAtom* snapshotNode(C4DAtom* node, COPYFLAGS flags, std::vector<std::pair<LinkTarget, C4DAtom*>>& copies);
// Exchanges what the two nodes hold (name, data, object data, plug-in data, and with
// withBranches their branches) but not who they are or where they sit; children too when
// withChildren is set.
void swapContent(C4DAtom* a, C4DAtom* b, bool withChildren, bool withBranches = true);

NodeKind kindOfType(Int32 type);
// The base type (objects 5155, tags 5694, materials 5702, shaders 5707 ...) of a kind; 0 for
// kinds without one.
Int32 baseTypeOfKind(NodeKind kind);
// What the host's own types answer to a message: the MoGraph data tag hands out its data, an
// effector changes the data it is passed; everything else answers true.
Bool hostTypeMessage(C4DAtom* node, Int32 type, void* data);
// A new state for a node kind whose state is saved with documents; null for the others.
std::unique_ptr<HostNodeState> savedStateFor(NodeKind kind);
const char* hostTypeName(Int32 type);

} // namespace hostnodes
