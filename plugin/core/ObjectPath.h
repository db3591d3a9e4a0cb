// Where an object lies in its document: each step's place among its siblings, from the top, as
// "2.0.5.". Links find their objects again by it when the pointers of the objects are not the
// ones they were made from (a copy of the document, a reload). Paths are digits and dots only:
// they are held as bytes, in place up to 15 of them (the object's record and link hold one each,
// for every object of the scene, and a text of host characters would take a block of its own).
#pragma once

#include <string>

#include "c4d.h"

class ObjectPath
{
public:
    ObjectPath() = default;
    ObjectPath(const char* text) : text_(text != nullptr ? text : "") {}
    ObjectPath(const String& text) : text_(text.GetStdString()) {}

    // One step down: the place among the siblings, then the dot.
    void appendIndex(Int64 index)
    {
        text_ += std::to_string(index);
        text_ += '.';
    }
    // One step up, before the steps there are.
    void prependIndex(Int64 index) { text_.insert(0, std::to_string(index) + '.'); }
    ObjectPath& operator+=(const String& text)
    {
        text_ += text.GetStdString();
        return *this;
    }

    const std::string& GetStdString() const { return text_; }
    operator String() const { return String(text_); }
    Bool Content() const { return !text_.empty(); }
    bool operator==(const ObjectPath& o) const { return text_ == o.text_; }
    bool operator!=(const ObjectPath& o) const { return text_ != o.text_; }

private:
    std::string text_;
};
