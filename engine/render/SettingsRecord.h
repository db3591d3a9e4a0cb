#pragma once
// The shared form of the render settings records whose serialised form is their payload as it
// lies in memory: a reference-counted record over a plain field block whose layout (offsets,
// zero padding) is the serialised form itself.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "nodes/RefCounter.h"
#include "nodes/Serializable.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "settings records serialise as they lie in memory");

template <typename Fields>
class SettingsRecord : public RefCounter, public Serializable, public Fields
{
    static_assert(std::is_trivially_copyable<Fields>::value && std::is_standard_layout<Fields>::value,
                  "a record payload is a plain field block");

public:
    using Payload = Fields;

    SettingsRecord() = default;
    explicit SettingsRecord(const Fields& payload) : Fields(payload) {}

    const Fields& payload() const { return *this; }
    void setPayload(const Fields& payload) { static_cast<Fields&>(*this) = payload; }
    // The whole record's values; records with members beyond the payload hide this.
    void assignFrom(const SettingsRecord& other) { setPayload(other.payload()); }

    uint32_t size() const override { return uint32_t(sizeof(Fields)); }
    void write(uint8_t*& cursor) const override
    {
        std::memcpy(cursor, static_cast<const Fields*>(this), sizeof(Fields));
        cursor += sizeof(Fields);
    }
    // A record needs all its bytes: fewer leave record and cursor unchanged.
    bool read(const uint8_t*& cursor, size_t available) override
    {
        if (available < sizeof(Fields))
            return false;
        std::memcpy(static_cast<Fields*>(this), cursor, sizeof(Fields));
        cursor += sizeof(Fields);
        return true;
    }

    // Byte equality of the payload (its padding is always zero).
    bool samePayload(const Fields& other) const
    {
        return std::memcmp(static_cast<const Fields*>(this), &other, sizeof(Fields)) == 0;
    }
};
