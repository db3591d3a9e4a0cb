// Where an object lies in its document: each step's place among its siblings, from the top, as
// "2.0.5.". Links find their objects again by it when the pointers of the objects are not the
// ones they were made from (a copy of the document, a reload). The object's record and link
// hold one each, for every object of the scene: a path of up to 16 digits and dots is packed in
// place, four bits a character; a longer one (or another text) takes a block of its own.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "c4d.h"

class ObjectPath
{
public:
    ObjectPath() = default;
    ObjectPath(const char* text) { assign(text != nullptr ? std::string_view(text) : std::string_view()); }
    ObjectPath(const String& text) { assign(text.GetStdString()); }
    ObjectPath(const ObjectPath& other) : packed_(other.packed_), long_(other.long_ ? std::make_unique<std::string>(*other.long_) : nullptr) {}
    ObjectPath(ObjectPath&&) noexcept = default;
    ObjectPath& operator=(const ObjectPath& other)
    {
        if (this != &other)
        {
            packed_ = other.packed_;
            long_ = other.long_ ? std::make_unique<std::string>(*other.long_) : nullptr;
        }
        return *this;
    }
    ObjectPath& operator=(ObjectPath&&) noexcept = default;

    // One step down: the place among the siblings, then the dot.
    void appendIndex(Int64 index) { append(std::to_string(index) + '.'); }
    // One step up, before the steps there are.
    void prependIndex(Int64 index) { prepend(std::to_string(index) + '.'); }
    ObjectPath& operator+=(const String& text)
    {
        append(text.GetStdString());
        return *this;
    }

    std::string GetStdString() const { return long_ ? *long_ : unpacked(); }
    operator String() const { return String(GetStdString()); }
    Bool Content() const { return packed_ != 0 || long_ != nullptr; }
    // One text has one form (packed while it can be), so the forms compare as the texts.
    bool operator==(const ObjectPath& o) const { return packed_ == o.packed_ && (long_ ? o.long_ && *long_ == *o.long_ : !o.long_); }
    bool operator!=(const ObjectPath& o) const { return !(*this == o); }

private:
    static constexpr size_t kPackedLength = 16;
    // 1 to 10 for the digits, 11 for the dot, 0 for what cannot be packed.
    static UInt64 codeOf(char c) { return c >= '0' && c <= '9' ? UInt64(c - '0' + 1) : c == '.' ? 11 : 0; }
    static char characterOf(UInt64 code) { return code == 11 ? '.' : char('0' + code - 1); }
    // Characters from the lowest four bits up; every character's code is non-zero.
    size_t packedLength() const
    {
        size_t length = 0;
        for (UInt64 rest = packed_; rest != 0; rest >>= 4)
            ++length;
        return length;
    }
    std::string unpacked() const
    {
        std::string text;
        for (UInt64 rest = packed_; rest != 0; rest >>= 4)
            text += characterOf(rest & 15);
        return text;
    }
    // The text packed, or 0 (with packable false) when it cannot be.
    static UInt64 packedOf(std::string_view text, bool& packable)
    {
        UInt64 packed = 0;
        packable = text.size() <= kPackedLength;
        for (size_t i = 0; packable && i < text.size(); ++i)
        {
            const UInt64 code = codeOf(text[i]);
            packable = code != 0;
            packed |= code << (4 * i);
        }
        return packable ? packed : 0;
    }
    void assign(std::string_view text)
    {
        bool packable = false;
        packed_ = packedOf(text, packable);
        long_ = packable ? nullptr : std::make_unique<std::string>(text);
    }
    void append(const std::string& text)
    {
        if (text.empty())
            return;
        if (long_)
        {
            long_->append(text);
            return;
        }
        const size_t length = packedLength();
        bool packable = false;
        const UInt64 packed = length + text.size() <= kPackedLength ? packedOf(text, packable) : 0;
        if (packable)
            packed_ |= packed << (4 * length);
        else
            assign(unpacked() + text);
    }
    void prepend(const std::string& text)
    {
        if (long_)
        {
            long_->insert(0, text);
            return;
        }
        bool packable = false;
        const UInt64 packed = packedLength() + text.size() <= kPackedLength ? packedOf(text, packable) : 0;
        if (packable)
            packed_ = packed_ == 0 ? packed : (packed_ << (4 * text.size())) | packed;
        else
            assign(text + unpacked());
    }

    UInt64 packed_ = 0;
    std::unique_ptr<std::string> long_;
};
