// The link-id block that host materials and shaders carry: eight signed 64-bit slots, little
// endian, attached under the unique id 1036442 and saved with the document. Slot 1 holds the
// link id of the material's link record; slot 0 names the material that a copy was made from.
//
// Slot 0 holds a token, not an address: a token is issued by this run of the host to one
// material and is never reused, so a copy (which inherits the block) leads back to the material
// that holds the same token and owns it. Stored numbers are only compared, never followed.
#pragma once

#include "c4d.h"

constexpr Int32 MATERIAL_IDS_APP = 1036442;
constexpr Int32 MATERIAL_ID_SLOTS = 8;
constexpr Int32 MATERIAL_ID_SOURCE = 0;
constexpr Int32 MATERIAL_ID_LINK = 1;

// The slot's value; 0 without a block, for a block shorter than the slot or a slot outside 0..7.
Int64 readMatIDs(const BaseList2D* node, Int32 slot);
// Sets one slot and stores the whole 64-byte block again, keeping the other slots (0 where the
// old block did not reach). A slot outside 0..7 changes nothing.
void writeMatIDs(BaseList2D* node, Int32 slot, Int64 value);

// The token this run of the host issued to the node, issued now when it has none; 0 only for
// a null node or when no link can be made.
Int64 materialToken(BaseList2D* node);
// Marks the node as the source of its copies: slot 0 becomes its own token.
void writeMaterialToken(BaseList2D* node);
// The material of doc whose own token is the node's slot 0: the material the node (or the
// material it was copied from) was marked as. Null when no material of doc owns that token.
BaseMaterial* materialOfSlot0(const BaseList2D* node, BaseDocument* doc);
