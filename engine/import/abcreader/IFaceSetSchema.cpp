#include "IFaceSetSchema.h"

namespace AbcReader {

IFaceSetSchema::IFaceSetSchema(const IObject& object) : ISchema(object, info)
{
    mFaces = IInt32ArrayProperty(*this, ".faces");
    if (!mFaces.valid())
        fail(".faces", "is missing");
}

} // namespace AbcReader
