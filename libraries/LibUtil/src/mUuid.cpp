#include "LibUtil/src/mUuid.h"

#include <cstring>
#include <mutex>

#include "LibUtil/src/mRandom.h"

namespace mUuidDetail {

const char kBase64Url[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

struct Generator
{
    std::mutex mutex;
    mCmwc4096 state;
    bool seededFromEntropy = false;
    Generator() { state.seed(0); }
};

Generator& generator()
{
    static Generator instance;
    return instance;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

int base64UrlValue(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '-')
        return 62;
    if (c == '_')
        return 63;
    return 0;
}

void storeLittleEndian(uint8_t* out, uint32_t word)
{
    for (int k = 0; k < 4; ++k)
        out[k] = uint8_t(word >> (8 * k));
}

} // namespace mUuidDetail

mUuid mUuid::generate()
{
    auto& source = mUuidDetail::generator();
    uint32_t w[4];
    {
        std::lock_guard<std::mutex> lock(source.mutex);
        if (!source.seededFromEntropy)
        {
            source.state.seedFromEntropy(nullptr, 0);
            source.seededFromEntropy = true;
        }
        for (uint32_t& word : w)
            word = source.state.next();
    }
    w[1] = (w[1] & ~0xF0u) | 0x40u;
    w[2] = (w[2] & 0x3FFFFFFFu) | 0x40000000u;
    mUuid uuid;
    for (int k = 0; k < 4; ++k)
        mUuidDetail::storeLittleEndian(uuid.bytes + 4 * k, w[k]);
    return uuid;
}

void mUuid::clear() { std::memset(bytes, 0, sizeof bytes); }

mString mUuid::toText() const
{
    mStringBuilder text(64);
    for (int k = 0; k < 16; ++k)
    {
        if (k == 4 || k == 6 || k == 8 || k == 10)
            text.appendChar('-');
        text.appendHex(bytes[k], 2);
    }
    return text.toString();
}

mString mUuid::toBase64Url() const
{
    mStringBuilder text(32);
    uint32_t bits = 0;
    int pending = 0;
    for (uint8_t byte : bytes)
    {
        bits = (bits << 8) | byte;
        pending += 8;
        while (pending >= 6)
        {
            pending -= 6;
            text.appendChar(mUuidDetail::kBase64Url[(bits >> pending) & 0x3F]);
        }
    }
    text.appendChar(mUuidDetail::kBase64Url[(bits << (6 - pending)) & 0x3F]);
    return text.toString();
}

mUuid mUuid::parse(const void* input, size_t inputLength, int form)
{
    mUuid uuid;
    if (!input)
        return uuid;
    const auto* text = static_cast<const char*>(input);
    if (form == kBytes)
    {
        std::memcpy(uuid.bytes, input, inputLength < 16 ? inputLength : 16);
    }
    else if (form == kHexText)
    {
        size_t at = 0;
        for (int k = 0; k < 16; ++k)
        {
            if (at < inputLength && text[at] == '-')
                ++at;
            if (at + 2 > inputLength)
                break;
            uuid.bytes[k] = uint8_t(mUuidDetail::hexValue(text[at]) << 4 | mUuidDetail::hexValue(text[at + 1]));
            at += 2;
        }
    }
    else if (form == kBase64UrlText)
    {
        uint32_t bits = 0;
        int pending = 0;
        int filled = 0;
        for (size_t at = 0; at < inputLength && filled < 16; ++at)
        {
            bits = (bits << 6) | uint32_t(mUuidDetail::base64UrlValue(text[at]));
            pending += 6;
            if (pending >= 8)
            {
                pending -= 8;
                uuid.bytes[filled++] = uint8_t(bits >> pending);
            }
        }
    }
    return uuid;
}
