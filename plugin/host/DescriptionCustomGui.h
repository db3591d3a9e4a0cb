// The description custom GUI (1000469): an attribute panel inside a dialog that shows the
// parameters of the objects set into it. The host draws it as labelled fields: the first
// object's name, then each parameter of its description with its value. The objects are held
// by link, so one freed meanwhile drops out of the panel instead of dangling. Signatures are
// stand-in choices; every call belongs to the main thread.
#pragma once

#include <vector>

#include "BaseLink.h"
#include "GeDialog.h"

class AtomArray;
class BaseList2D;

class DescriptionCustomGui : public BaseCustomGui
{
public:
    // Shows the object (null empties the panel).
    void SetObject(BaseList2D* op);
    // Shows the list's objects, in order.
    void SetObjectList(const AtomArray& list);
    // The objects the panel shows that still exist.
    void GetObjectList(AtomArray& list) const;

    std::vector<std::pair<String, String>> HostFields() const override;
    String HostTitle() const override;

private:
    std::vector<BaseLink> shown_;
};
