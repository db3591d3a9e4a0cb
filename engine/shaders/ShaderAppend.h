#pragma once
// The only way compilers add to a shader program or its data arrays. Operands are 16 bits wide
// and 0xFFFE means none, so a position beyond 65533 cannot be named: such an append is refused,
// the array stays as it was, and the caller gets 0xFFFE, which every reader treats as absent.
// Wrapping the index instead would silently point at an unrelated entry.

#include <cstdint>

#include "base/ApiRecords.h"
#include "nodes/TrackedArray.h"
#include "contract/ShaderNode.h"

// Keeps a compile pass to one error line however many appends it refuses. The shader system
// holds one and starts it with every pass.
class AppendLimitLog
{
public:
    void beginPass() noexcept { reported = false; }
    // Writes the error line unless this pass already wrote one.
    void refuse(const char* arrayName);
    bool hasRefused() const noexcept { return reported; }

private:
    bool reported = false;
};

// A blank entry (eight words 0xFFFE); its index, or 0xFFFE when the program is full.
uint16_t appendEntry(TrackedArray<ShaderNode>& program, AppendLimitLog& log);
// Position of the new value in its array, or 0xFFFE.
uint16_t appendFloat(TrackedArray<float>& floatData, float value, AppendLimitLog& log);
uint16_t appendVec4(TrackedArray<Zizuza::Vec4<float>>& vec4Data, const Zizuza::Vec4<float>& value, AppendLimitLog& log);
uint16_t appendMatrix(TrackedArray<Zizuza::Matrix<float>>& matrixData, const Zizuza::Matrix<float>& value,
                      AppendLimitLog& log);
// Appends tableBlockLength floats; returns the block number, or 0xFFFE.
uint16_t appendTableBlock(TrackedArray<float>& tableData, const float* values, AppendLimitLog& log);
