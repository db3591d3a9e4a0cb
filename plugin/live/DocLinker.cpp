/*
 * Keeps a document behind a host link that setDoc replaces whole and getDoc resolves anew on each
 * call.
 */
#include "DocLinker.h"

DocLinker::~DocLinker()
{
    BaseLink::Free(link_);
}

void DocLinker::setDoc(BaseDocument* doc)
{
    BaseLink::Free(link_);
    link_ = BaseLink::Alloc();
    if (link_ != nullptr)
        link_->SetLink(doc);
}

BaseDocument* DocLinker::getDoc() const
{
    return link_ != nullptr ? static_cast<BaseDocument*>(link_->ForceGetLink()) : nullptr;
}
