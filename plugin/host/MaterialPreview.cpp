/*
 * Reads and writes a material's preview parameter in its container, and raises the handled flag
 * just when the call succeeds.
 */
#include "MaterialPreview.h"

#include "BaseContainer.h"
#include "HostIds.h"

Bool GetDParameterPreview(const BaseContainer* bc, GeData* data, DESCFLAGS_GET& flags, Int32 id, Int32 dirty, BaseMaterial* material)
{
    if (bc == nullptr || data == nullptr)
        return false;
    // A stored value of another type is treated like a missing one: the caller gets the default,
    // and the container stays unchanged.
    const GeData* stored = bc->GetDataPointer(id);
    *data = stored && stored->GetCustomDataType(CUSTOMDATATYPE_MATPREVIEW) ? *stored : GeData(CUSTOMDATATYPE_MATPREVIEW, DEFAULTVALUE);
    flags |= DESCFLAGS_GET_PARAM_GET;
    return true;
}

Bool SetDParameterPreview(BaseContainer* bc, const GeData* data, DESCFLAGS_SET& flags, Int32 id)
{
    if (bc == nullptr || data == nullptr || data->GetCustomDataType(CUSTOMDATATYPE_MATPREVIEW) == nullptr)
        return false;
    bc->SetData(id, *data);
    flags |= DESCFLAGS_SET_PARAM_SET;
    return true;
}
