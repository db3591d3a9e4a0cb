#pragma once
// The program entries of absorption and scattering media; a scattering medium also takes the
// scattering direction of its phase function and may emit.

#include <cstdint>

class Node;
class ShaderSystem;
struct ShaderInfo;

class MediumCompilers
{
public:
    // The medium entry of the node the item resolves to, or noneOperand for none or another type.
    static uint16_t compileMedium(ShaderSystem& system, Node* item);
    static void compileAbsorptionMedium(ShaderSystem& system, ShaderInfo& entry);
    static void compileScatteringMedium(ShaderSystem& system, ShaderInfo& entry);
};
