#pragma once
// Checks a compiled shader program and prints it. Entry codes alone do not tell every entry
// apart (emission and media carry flag words, extension entries carry an operand in word 0), so
// both walk the program from its roots, the material and object layer slots and the
// environment, and know each entry by the word that refers to it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shaders/ShaderData.h"
#include "shaders/ShaderImage.h"
#include "contract/ShaderNode.h"

struct ShaderProgramView
{
    const ShaderNode* entries = nullptr;
    size_t entryCount = 0;
    size_t floatCount = 0;
    size_t vec4Count = 0;
    size_t matrixCount = 0;
    size_t tableCount = 0;
    size_t imageCount = 0;
    const ImageLink* imageLinks = nullptr;
    size_t imageLinkCount = 0;
    const uint16_t* materialIndices = nullptr;
    size_t materialCount = 0;
    const uint16_t* objectLayerIndices = nullptr;
    size_t objectLayerCount = 0;
    uint16_t environment = noneOperand;

    static ShaderProgramView of(const ShaderData& data, uint16_t environmentIndex);
};

class ShaderProgramCheck
{
public:
    // One line per fault: an operand outside the array its entry's layout names (table blocks
    // counted whole), a slot entry without a material or object layer code, an entry of an
    // unknown code, a projection without a coordinate source, an image link that names no image
    // texture entry or no image.
    static std::vector<std::string> validate(const ShaderProgramView& program);
    // One line per entry: index, kind (by code where it is reached from a root), the eight words.
    static std::string dump(const ShaderProgramView& program);
};
