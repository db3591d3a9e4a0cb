// The host's text: Unicode characters, indexed by character, written and read as UTF-8.
#pragma once

#include <string>

#include "HostTypes.h"
#include "Vector64.h"

enum STRINGENCODING : Int32 { STRINGENCODING_7BIT = 0, STRINGENCODING_8BIT = 1, STRINGENCODING_UTF8 = 4 };

class String
{
public:
    String() = default;
    String(const char* utf8);
    String(const char* text, Int byteCount, STRINGENCODING encoding = STRINGENCODING_UTF8);
    String(const std::string& utf8);
    String(Int count, UInt32 fill);

    // Exact texts of numbers, whatever the process locale: the shortest form that reads back
    // as the same value; with digitsAfterPoint 0 or more, that many digits after the point.
    static String IntToString(Int64 value);
    static String UIntToString(UInt64 value);
    static String FloatToString(Float value, Int32 digitsBeforePoint = -1, Int32 digitsAfterPoint = -1);
    static String VectorToString(const Vector64& v);
    static String HexToString(UInt64 value, Bool prefix0x = true);
    static String PtrToString(const void* p) { return HexToString(UInt64(reinterpret_cast<uintptr_t>(p))); }

    Int GetLength() const { return Int(text_.size()); }
    Bool Content() const { return !text_.empty(); }
    UInt32 operator[](Int index) const { return index >= 0 && index < GetLength() ? text_[size_t(index)] : 0; }
    // Characters from start, at most count of them; parts outside the text are left out.
    String SubStr(Int start, Int count) const;
    String Left(Int count) const { return SubStr(0, count); }
    String Right(Int count) const { return SubStr(GetLength() - count, count); }
    // The first (last) place of the text at or after (before) start; false and *pos -1 when absent.
    Bool FindFirst(const String& what, Int32* pos, Int start = 0) const;
    Bool FindLast(const String& what, Int32* pos, Int start = -1) const;
    void Insert(Int pos, const String& text);
    void Delete(Int pos, Int count);
    String ToUpper() const;
    String ToLower() const;

    // The number at the start of the text, blanks around it allowed; 0 with *error 1 when there
    // is none or the text goes on after it.
    Float ParseToFloat(Int32* error = nullptr) const;
    Int32 ParseToInt32(Int32* error = nullptr) const;
    Float ToFloat(Bool* error = nullptr) const;
    Int32 ToInt32(Bool* error = nullptr) const;

    // A new zero-terminated copy that the caller frees with DeleteMem.
    char* GetCStringCopy(STRINGENCODING encoding = STRINGENCODING_UTF8) const;
    // Up to maxBytes - 1 bytes and a terminating zero; the bytes written without it.
    Int GetCString(char* buffer, Int maxBytes, STRINGENCODING encoding = STRINGENCODING_UTF8) const;
    void SetCString(const char* text, Int byteCount = -1, STRINGENCODING encoding = STRINGENCODING_UTF8);
    std::string GetStdString() const;

    String operator+(const String& o) const;
    String& operator+=(const String& o);
    bool operator==(const String& o) const { return text_ == o.text_; }
    bool operator!=(const String& o) const { return text_ != o.text_; }
    bool operator<(const String& o) const { return text_ < o.text_; }
    bool operator==(const char* o) const { return *this == String(o); }
    bool operator!=(const char* o) const { return !(*this == o); }
    Int32 Compare(const String& o) const { return text_ < o.text_ ? -1 : (text_ == o.text_ ? 0 : 1); }

private:
    std::u32string text_;
};

inline String operator+(const char* a, const String& b) { return String(a) + b; }

void HostFreeMemory(void* p);

// Frees memory the host handed out (GetCStringCopy) and clears the pointer.
template <typename T>
void DeleteMem(T*& p)
{
    HostFreeMemory(static_cast<void*>(p));
    p = nullptr;
}
