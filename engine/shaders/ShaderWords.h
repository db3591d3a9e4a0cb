#pragma once
// Word w (0 to 7) of a program entry: 0 is the code word, 1 to 7 the operands.

#include <cstdint>

#include "contract/ShaderNode.h"

inline uint16_t shaderWord(const ShaderNode& entry, int word)
{
    return entry.word[word];
}

inline void setShaderWord(ShaderNode& entry, int word, uint16_t value)
{
    entry.word[word] = value;
}
