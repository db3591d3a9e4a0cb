#pragma once
// One 16-byte entry of a shader program: a code word and seven operands, every word 0xFFFE
// (none) until a compiler fills it. Entries name each other and their data by 16-bit positions.

#include <cstddef>
#include <cstdint>

#include "contract/ShaderCodes.h"

constexpr uint16_t noneOperand = shaderCode::none;
// 0xFFFE and 0xFFFF name nothing, so a position must not exceed this.
constexpr uint32_t largestOperand = 65533;

struct ShaderNode
{
    uint16_t code = noneOperand;
    uint16_t operands[7] = {noneOperand, noneOperand, noneOperand, noneOperand,
                            noneOperand, noneOperand, noneOperand};

    bool isBlank() const
    {
        if (code != noneOperand)
            return false;
        for (uint16_t operand : operands)
            if (operand != noneOperand)
                return false;
        return true;
    }
};

static_assert(sizeof(ShaderNode) == 16, "the kernels read 16-byte entries");
static_assert(offsetof(ShaderNode, operands) == 2, "operand 1 at byte 2");

// The blocks of tableData hold this many floats each.
constexpr size_t tableBlockLength = 256;
