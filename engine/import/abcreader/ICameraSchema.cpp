/*
 * Binds a camera object to its .core property and reads samples from it.
 */
#include "ICameraSchema.h"

namespace AbcReader {

ICameraSchema::ICameraSchema(const IObject& object) : ISchema(object, info)
{
    mCore = required<IScalarProperty>(".core");
    // getValue passes a buffer of exactly sixteen doubles, so any other type is refused here.
    if (mCore.getDataType() != DataType{kFloat64POD, CameraSample::kNumValues})
        fail(".core", "is not sixteen doubles");
}

CameraSample ICameraSchema::getValue(const ISampleSelector& selector) const
{
    std::array<double, CameraSample::kNumValues> values{};
    mCore.get(values.data(), selector);
    return CameraSample(values);
}

} // namespace AbcReader
