#pragma once
// Records that travel as little-endian byte images: render target snapshots and the settings
// records inside them. The records are destroyed through their concrete types, never through
// this interface, so its destructor is protected and not virtual.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

class Serializable
{
public:
    // Number of bytes write produces.
    virtual uint32_t size() const = 0;
    // Writes size() bytes at cursor and advances it.
    virtual void write(uint8_t*& cursor) const = 0;
    // Reads a record from at most `available` bytes at cursor and advances past it. A record that
    // does not fit leaves the record and the cursor unchanged and returns false.
    virtual bool read(const uint8_t*& cursor, size_t available) = 0;

protected:
    Serializable() = default;
    Serializable(const Serializable&) = default;
    Serializable& operator=(const Serializable&) = default;
    ~Serializable() = default;
};

// Byte-order helpers for record images: little-endian whatever the host, floats by bit pattern.
namespace serial
{
template <typename T>
void put(uint8_t*& cursor, T value)
{
    static_assert(std::is_arithmetic<T>::value && sizeof(T) <= 8, "plain numbers only");
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i)
        *cursor++ = uint8_t(bits >> (8 * i));
}

template <typename T>
T get(const uint8_t*& cursor)
{
    static_assert(std::is_arithmetic<T>::value && sizeof(T) <= 8, "plain numbers only");
    uint64_t bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        bits |= uint64_t(*cursor++) << (8 * i);
    T value;
    std::memcpy(&value, &bits, sizeof(T));
    return value;
}
} // namespace serial
