#pragma once
// One 16-byte entry of a shader program: eight 16-bit words, word 0 the code word (ShaderCodes.h)
// and words 1 to 7 its operands, every word 0xFFFE (none) until a compiler fills it. Entries
// name each other and their data by 16-bit positions. The shader compilers write the program
// array of these; the kernels read it back entry by entry.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "contract/ShaderCodes.h"
#include "contract/ShaderWords.h"

constexpr std::uint16_t noneOperand = shaderCode::none;
// 0xFFFE and 0xFFFF name nothing, so a position must not exceed this.
constexpr std::uint32_t largestOperand = 65533;

struct ShaderNode
{
    static constexpr int wordCount = 8;

    std::uint16_t word[wordCount] = {noneOperand, noneOperand, noneOperand, noneOperand,
                                     noneOperand, noneOperand, noneOperand, noneOperand};

    std::uint16_t operator[](ShaderWord named) const { return word[named.index]; }
    std::uint16_t& operator[](ShaderWord named) { return word[named.index]; }

    bool isBlank() const
    {
        for (std::uint16_t w : word)
            if (w != noneOperand)
                return false;
        return true;
    }
};

static_assert(std::is_trivially_copyable<ShaderNode>::value && std::is_standard_layout<ShaderNode>::value,
              "program entries travel as bytes");
static_assert(ShaderNode::wordCount == ShaderLayout::wordCount, "a layout covers one entry");
static_assert(sizeof(ShaderNode) == 16, "the kernels read 16-byte entries");

// The blocks of tableData hold this many floats each.
constexpr std::size_t tableBlockLength = 256;
