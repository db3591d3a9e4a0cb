/*
 * Binds a face set object to its required .faces property.
 */
#include "IFaceSetSchema.h"

namespace AbcReader {

IFaceSetSchema::IFaceSetSchema(const IObject& object) : ISchema(object, info)
{
    mFaces = required<IInt32ArrayProperty>(".faces");
}

} // namespace AbcReader
