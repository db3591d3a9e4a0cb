/*
 * Converts between bytes and Base64 text by regrouping 24 bits as three bytes or four sextets.
 * Encoding indexes the alphabet; decoding uses a table derived from that same alphabet at compile
 * time, so the two directions cannot disagree. The std::string overloads forward to the pointer
 * versions, and there is no mutable shared state.
 */
#include "base/Base64.h"

#include <array>
#include <cstdint>

namespace base64Detail
{

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Both markers are negative, so they cannot collide with the sextet values 0 to 63.
constexpr int8_t notInAlphabet = -1;
constexpr int8_t whiteSpace = -2;

constexpr std::array<int8_t, 256> makeDecodeTable()
{
    std::array<int8_t, 256> table{};
    for (auto& entry : table)
        entry = notInAlphabet;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'})
        table[c] = whiteSpace;
    return table;
}

constexpr std::array<int8_t, 256> decodeTable = makeDecodeTable();

} // namespace base64Detail

std::string base64Encode(const void* bytes, size_t length)
{
    const auto* in = static_cast<const unsigned char*>(bytes);
    std::string out;
    if (!in)
        return out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((length + 2) / 3 * 4);
    for (size_t i = 0; i < length; i += 3)
    {
        const size_t left = length - i;
        // Missing bytes of the last group count as zero. "fo" gives 0x666F00, hence the sextets
        // 25, 38 and 60, and the text "Zm8=".
        const uint32_t group = uint32_t(in[i]) << 16 | (left > 1 ? uint32_t(in[i + 1]) << 8 : 0)
                               | (left > 2 ? uint32_t(in[i + 2]) : 0);
        out += base64Detail::alphabet[group >> 18 & 63];
        out += base64Detail::alphabet[group >> 12 & 63];
        out += left > 1 ? base64Detail::alphabet[group >> 6 & 63] : '=';
        out += left > 2 ? base64Detail::alphabet[group & 63] : '=';
    }
    return out;
}

std::string base64Encode(const std::string& bytes)
{
    return base64Encode(bytes.data(), bytes.size());
}

std::string base64Decode(const char* text, size_t length)
{
    std::string out;
    if (!text)
        return out;
    // The 2 covers an unfilled last group: 7 characters reserve 3 + 2 = 5 bytes.
    out.reserve(length / 4 * 3 + 2);
    uint32_t bits = 0;
    int sextets = 0;
    for (size_t i = 0; i < length; ++i)
    {
        // The cast keeps characters above 127 from becoming negative indexes where char is signed.
        const int8_t value = base64Detail::decodeTable[static_cast<unsigned char>(text[i])];
        if (value == base64Detail::whiteSpace)
            continue;
        if (value == base64Detail::notInAlphabet)
            break;
        bits = bits << 6 | uint32_t(value);
        if (++sextets == 4)
        {
            out += char(bits >> 16 & 0xFF);
            out += char(bits >> 8 & 0xFF);
            out += char(bits & 0xFF);
            bits = 0;
            sextets = 0;
        }
    }
    // A final group of two or three characters carries one or two bytes; one alone carries none.
    if (sextets == 2)
        out += char(bits >> 4 & 0xFF);
    else if (sextets == 3)
    {
        // Three sextets hold 18 bits, of which the lowest 2 are dropped; two hold 12 and drop 4.
        // "YQ" is 24 * 64 + 16 = 1552, and 1552 >> 4 is 97, 'a'.
        out += char(bits >> 10 & 0xFF);
        out += char(bits >> 2 & 0xFF);
    }
    return out;
}

std::string base64Decode(const std::string& text)
{
    return base64Decode(text.data(), text.size());
}
