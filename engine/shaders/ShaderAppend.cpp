#include "shaders/ShaderAppend.h"

#include "base/Log.h"

void AppendLimitLog::refuse(const char* arrayName)
{
    if (reported)
        return;
    reported = true;
    Log::error("Shader %s full: positions beyond %u cannot be addressed, further values are left out", arrayName,
               unsigned(largestOperand));
}

namespace shaderAppendDetail
{
template <typename T>
uint16_t appendValue(TrackedArray<T>& array, const T& value, const char* arrayName, AppendLimitLog& log)
{
    const size_t position = array.size();
    if (position > largestOperand)
    {
        log.refuse(arrayName);
        return noneOperand;
    }
    array.write().push_back(value);
    return uint16_t(position);
}
} // namespace shaderAppendDetail

uint16_t appendEntry(TrackedArray<ShaderNode>& program, AppendLimitLog& log)
{
    return shaderAppendDetail::appendValue(program, ShaderNode(), "program", log);
}

uint16_t appendFloat(TrackedArray<float>& floatData, float value, AppendLimitLog& log)
{
    return shaderAppendDetail::appendValue(floatData, value, "float data", log);
}

uint16_t appendVec4(TrackedArray<Zizuza::Vec4<float>>& vec4Data, const Zizuza::Vec4<float>& value, AppendLimitLog& log)
{
    return shaderAppendDetail::appendValue(vec4Data, value, "colour data", log);
}

uint16_t appendMatrix(TrackedArray<Zizuza::Matrix<float>>& matrixData, const Zizuza::Matrix<float>& value,
                      AppendLimitLog& log)
{
    return shaderAppendDetail::appendValue(matrixData, value, "matrix data", log);
}

uint16_t appendTableBlock(TrackedArray<float>& tableData, const float* values, AppendLimitLog& log)
{
    // A partial last block (never written by the compilers) is padded rather than overwritten.
    const size_t block = (tableData.size() + tableBlockLength - 1) / tableBlockLength;
    if (block > largestOperand)
    {
        log.refuse("table data");
        return noneOperand;
    }
    auto& elements = tableData.write();
    elements.resize(block * tableBlockLength);
    elements.insert(elements.end(), values, values + tableBlockLength);
    return uint16_t(block);
}
