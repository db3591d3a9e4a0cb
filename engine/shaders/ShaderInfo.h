#pragma once
// What the shader system keeps per compiled or bound node: its program entry, the bindings that
// keep values current after an edit, and for materials the records the geometry side reads.

#include <cstdint>
#include <memory>
#include <vector>

#include "shaders/MaterialRecord.h"
#include "contract/ShaderNode.h"

class Node;
class NodePin;
class ShaderSystem;
struct ShaderInfo;
struct UpdateBinding;

// Rewrites what the binding names in place, reading the current value of its node or pin.
using BindingCallback = void (*)(ShaderSystem& system, const UpdateBinding& binding);

// Run in order when the node whose entry holds it reports a value change; afterwards the update
// carries on to the node of the target entry, so a change reaches every entry that depends on it.
struct UpdateBinding
{
    // None: the binding only carries the update on to its target's node.
    BindingCallback callback = nullptr;
    ShaderInfo* target = nullptr;
    // The array position or entry index the callback writes.
    uint64_t index = 0;
    // noWord when the callback writes no word.
    ShaderWord word = noWord;
    uint16_t mask = 0xFFFF;
    uint16_t shift = 0;
    // The constant a flag compares with.
    float value = 0.0f;
    NodePin* pin = nullptr;
};

// The lowest set bit of a field mask, or 0 when the field starts at bit 0.
uint16_t fieldShift(uint16_t mask);

struct ShaderInfo
{
    // Null for the one entry that stands for "no node".
    Node* node = nullptr;
    // noneOperand for a node that was only bound, or that was resolved to a caller's default.
    uint16_t index = noneOperand;
    // Compiled since the last reset.
    bool compiled = false;
    std::vector<UpdateBinding> bindings;
    // Material entries only.
    std::unique_ptr<MaterialRecord> material;
};
