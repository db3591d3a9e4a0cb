#pragma once
// The program entries of emission nodes (black body, texture emission) and displacement nodes,
// with the propagation bindings that carry edits of their inputs on to the owner's records.

#include "nodes/NodeTypes.h"

class ShaderSystem;
struct ShaderInfo;

class EmissionCompilers
{
public:
    static void compileEmission(ShaderSystem& system, ShaderInfo& entry, NodeType type);
    static void compileDisplacement(ShaderSystem& system, ShaderInfo& entry);
};
