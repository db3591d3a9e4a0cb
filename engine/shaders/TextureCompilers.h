#pragma once
// Texture entries: the dispatch from node type to entry code and operand rows, the constant
// textures (float, RGB) with their value bindings, and the combining and procedural textures
// filled from the rows of their type. Image, gradient and falloff textures have compilers of
// their own (ImageTextureCompilers, GradientTables).

class ShaderSystem;
struct ShaderInfo;

class TextureCompilers
{
public:
    // Fills the freshly reserved entry of a texture node; false for a node that is no texture.
    static bool compile(ShaderSystem& system, ShaderInfo& entry);
    static void compileFloatTexture(ShaderSystem& system, ShaderInfo& entry);
    static void compileRgbTexture(ShaderSystem& system, ShaderInfo& entry);
};
