#pragma once
// The program entries of absorption and scattering media; a scattering medium also takes the
// scattering direction of its phase function and may emit.

class Node;
class ShaderSystem;
struct ShaderInfo;

class MediumCompilers
{
public:
    // The medium entry of the node the item resolves to, or noEntry for none or another type.
    static unsigned short compileMedium(ShaderSystem& system, Node* item);
    static void compileAbsorptionMedium(ShaderSystem& system, ShaderInfo& entry);
    static void compileScatteringMedium(ShaderSystem& system, ShaderInfo& entry);
};
