#include "MaterialHousekeeping.h"

bool copyBaseContainer(const BaseContainer* from, BaseContainer* to, Int32 firstId, Int32 lastId)
{
    if (from == nullptr || to == nullptr)
        return false;
    BrowseContainer browse(from);
    Int32 id = 0;
    const GeData* data = nullptr;
    while (browse.GetNext(&id, &data))
        if (id >= firstId && id <= lastId && data != nullptr)
            to->SetData(id, *data);
    return true;
}
