// A link to one host document that knows when the document is gone.
#pragma once

#include "c4d.h"

class DocLinker
{
public:
    DocLinker() = default;
    ~DocLinker();
    DocLinker(const DocLinker&) = delete;
    DocLinker& operator=(const DocLinker&) = delete;

    void setDoc(BaseDocument* doc);
    // Null when there is no link or the document is gone.
    BaseDocument* getDoc() const;

private:
    BaseLink* link_ = nullptr;
};
