// Where an object lies in its document: each step's place among its siblings, from the top, as
// "2.0.5.". Links find their objects again by it when the pointers of the objects are not the
// ones they were made from (a copy of the document, a reload). The object's record and link
// hold one each, for every object of the scene, in one word: a path of up to 15 digits and dots is
// packed in place, four bits a character; a longer one (or another text) takes a block of its own.
#pragma once

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "c4d.h"

class ObjectPath
{
public:
    ObjectPath() = default;
    ObjectPath(const char* text) { assign(text != nullptr ? std::string_view(text) : std::string_view()); }
    ObjectPath(const String& text) { assign(text.GetStdString()); }
    ObjectPath(const ObjectPath& other) : word_(other.isPacked() ? other.word_ : held(*other.text())) {}
    ObjectPath(ObjectPath&& other) noexcept : word_(std::exchange(other.word_, 0)) {}
    ObjectPath& operator=(const ObjectPath& other)
    {
        if (this != &other)
        {
            ObjectPath copy(other);
            std::swap(word_, copy.word_);
        }
        return *this;
    }
    ObjectPath& operator=(ObjectPath&& other) noexcept
    {
        std::swap(word_, other.word_);
        return *this;
    }
    ~ObjectPath() { delete text(); }

    // One step down: the place among the siblings, then the dot.
    void appendIndex(Int64 index) { append(std::to_string(index) + '.'); }
    // One step up, before the steps there are.
    void prependIndex(Int64 index) { prepend(std::to_string(index) + '.'); }
    ObjectPath& operator+=(const String& text)
    {
        append(text.GetStdString());
        return *this;
    }

    std::string GetStdString() const { return isPacked() ? unpacked() : *text(); }
    operator String() const { return String(GetStdString()); }
    Bool Content() const { return word_ != 0; }
    // One text has one form (packed while it can be), so the forms compare as the texts.
    bool operator==(const ObjectPath& o) const
    {
        if (isPacked() || o.isPacked())
            return word_ == o.word_;
        return *text() == *o.text();
    }
    bool operator!=(const ObjectPath& o) const { return !(*this == o); }
    // The packed form: the path is its number alone (no text of its own).
    bool isPacked() const { return (word_ >> kTagShift) != kTextTag; }
    UInt64 packedValue() const { return word_; }

private:
    // One word: the packed characters (the top four bits always 0), or a text of its own at an
    // address marked by those bits (addresses of the process never reach them).
    static constexpr size_t kPackedLength = 15;
    static constexpr int kTagShift = 60;
    static constexpr UInt64 kTextTag = 15;
    // 1 to 10 for the digits, 11 for the dot, 0 for what cannot be packed.
    static UInt64 codeOf(char c) { return c >= '0' && c <= '9' ? UInt64(c - '0' + 1) : c == '.' ? 11 : 0; }
    static char characterOf(UInt64 code) { return code == 11 ? '.' : char('0' + code - 1); }
    static UInt64 held(std::string text)
    {
        const UInt64 address = reinterpret_cast<UInt64>(new std::string(std::move(text)));
        return address | (kTextTag << kTagShift);
    }
    std::string* text() const
    {
        return isPacked() ? nullptr : reinterpret_cast<std::string*>(word_ & ~(kTextTag << kTagShift));
    }
    // Characters from the lowest four bits up; every character's code is non-zero.
    size_t packedLength() const
    {
        size_t length = 0;
        for (UInt64 rest = word_; rest != 0; rest >>= 4)
            ++length;
        return length;
    }
    std::string unpacked() const
    {
        std::string text;
        for (UInt64 rest = word_; rest != 0; rest >>= 4)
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
        const UInt64 packed = packedOf(text, packable);
        delete this->text();
        word_ = packable ? packed : held(std::string(text));
    }
    void append(const std::string& text)
    {
        if (text.empty())
            return;
        if (std::string* own = this->text())
        {
            own->append(text);
            return;
        }
        const size_t length = packedLength();
        bool packable = false;
        const UInt64 packed = length + text.size() <= kPackedLength ? packedOf(text, packable) : 0;
        if (packable)
            word_ |= packed << (4 * length);
        else
            assign(unpacked() + text);
    }
    void prepend(const std::string& text)
    {
        if (std::string* own = this->text())
        {
            own->insert(0, text);
            return;
        }
        bool packable = false;
        const UInt64 packed = packedLength() + text.size() <= kPackedLength ? packedOf(text, packable) : 0;
        if (packable)
            word_ = word_ == 0 ? packed : (word_ << (4 * text.size())) | packed;
        else
            assign(text + unpacked());
    }

    UInt64 word_ = 0;
};

// Places by path, the first place given a path winning, as a scan from the start would find it:
// packed paths are held as their numbers, sorted (a first pass over a whole scene holds one for
// every link), the others by their texts.
class ObjectPathIndex
{
public:
    void clear()
    {
        packed_.clear();
        other_.clear();
    }
    void reserve(size_t count) { packed_.reserve(count); }
    // In place order; seal before the first find.
    void add(const ObjectPath& path, Int32 place)
    {
        if (path.isPacked())
            packed_.emplace_back(path.packedValue(), place);
        else
            other_.emplace(path.GetStdString(), place);
    }
    void seal() { std::sort(packed_.begin(), packed_.end()); }
    // -1 when no place has the path.
    Int32 find(const ObjectPath& path) const
    {
        if (!path.isPacked())
        {
            const auto it = other_.find(path.GetStdString());
            return it != other_.end() ? it->second : -1;
        }
        const auto at = std::lower_bound(packed_.begin(), packed_.end(), std::make_pair(path.packedValue(), Int32(INT_MIN)));
        return at != packed_.end() && at->first == path.packedValue() ? at->second : -1;
    }

private:
    std::vector<std::pair<UInt64, Int32>> packed_;
    std::unordered_map<std::string, Int32> other_;
};
