#pragma once
// Sixteen random bytes with two fixed bit fields, written as dashed hexadecimal or as
// 22 characters of base64url.

#include <cstdint>

#include "LibUtil/src/mString.h"

struct mUuid
{
    enum Form { kBytes = 0, kHexText = 1, kBase64UrlText = 2 };

    uint8_t bytes[16] = {};

    // Safe to call from several threads: the process-wide generator is serialised.
    static mUuid generate();
    static mUuid parse(const void* input, size_t inputLength, int form);
    static mUuid parse(const mString& text, int form) { return parse(text.c_str(), size_t(text.length()), form); }

    void clear();
    mString toText() const;
    mString toBase64Url() const;
};
