#pragma once
// The static description of one attribute: id, value type, array flag, default, version range
// and the value operations of its type, through which attribute values do every typed read,
// write, copy and text output without switching on the type themselves.

#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "base/ApiRecords.h"
#include "nodes/ApiInfoRecords.h"

class AttributeValue;

// A numeric array's elements as bytes; null and 0 for everything else.
struct RawData
{
    const void* data = nullptr;
    size_t size = 0;
};

// The operations of one value type, in their slot order.
struct AttributeValueOps
{
    void (*resetOp)(AttributeValue&);
    void (*assignOp)(AttributeValue&, const AttributeValue& source);
    void (*writeTextOp)(const AttributeValue&, std::ostream&);
    void (*getBoolOp)(const AttributeValue&, bool&);
    void (*getIntOp)(const AttributeValue&, int32_t&);
    void (*getInt2Op)(const AttributeValue&, Zizuza::Vec2<int>&);
    void (*getInt3Op)(const AttributeValue&, Zizuza::Vec3<int>&);
    void (*getInt4Op)(const AttributeValue&, Zizuza::Vec4<int>&);
    void (*getFloatOp)(const AttributeValue&, float&);
    void (*getFloat2Op)(const AttributeValue&, Zizuza::Vec2<float>&);
    void (*getFloat3Op)(const AttributeValue&, Zizuza::Vec3<float>&);
    void (*getFloat4Op)(const AttributeValue&, Zizuza::Vec4<float>&);
    void (*getMatrixOp)(const AttributeValue&, Zizuza::Matrix<float>&);
    // The text and its length without the terminator.
    void (*getStringOp)(const AttributeValue&, const char*& text, size_t& length);
    void (*getByteOp)(const AttributeValue&, uint8_t&);
    void (*setBoolOp)(AttributeValue&, bool);
    void (*setIntOp)(AttributeValue&, int32_t);
    void (*setInt2Op)(AttributeValue&, const Zizuza::Vec2<int>&);
    void (*setInt3Op)(AttributeValue&, const Zizuza::Vec3<int>&);
    void (*setInt4Op)(AttributeValue&, const Zizuza::Vec4<int>&);
    void (*setFloatOp)(AttributeValue&, float);
    void (*setFloat2Op)(AttributeValue&, const Zizuza::Vec2<float>&);
    void (*setFloat3Op)(AttributeValue&, const Zizuza::Vec3<float>&);
    void (*setFloat4Op)(AttributeValue&, const Zizuza::Vec4<float>&);
    void (*setMatrixOp)(AttributeValue&, const Zizuza::Matrix<float>&);
    // text may be null; size includes the terminating zero (0 for null).
    void (*setStringOp)(AttributeValue&, const char* text, size_t size);
    void (*setByteOp)(AttributeValue&, uint8_t);
    void (*getRawDataOp)(const AttributeValue&, RawData&);
};

class AttributeInfo : public Zizuza::ApiAttributeInfo
{
public:
    static constexpr uint32_t allVersionsEnd = 0xFFFFFFFFu;

    const AttributeValueOps* ops;

    AttributeInfo(AttributeId id, AttributeType type, bool isArray, const char* description, uint32_t minVersion = 0,
                  uint32_t endVersion = allVersionsEnd);

    static AttributeInfo makeBool(AttributeId id, const char* description, bool value, uint32_t minVersion = 0,
                                  uint32_t endVersion = allVersionsEnd);
    static AttributeInfo makeInt(AttributeId id, const char* description, int32_t value, uint32_t minVersion = 0,
                                 uint32_t endVersion = allVersionsEnd);
    static AttributeInfo makeInt2(AttributeId id, const char* description, const Zizuza::Vec2<int>& value,
                                  uint32_t minVersion = 0, uint32_t endVersion = allVersionsEnd);
    static AttributeInfo makeInt3(AttributeId id, const char* description, const Zizuza::Vec3<int>& value,
                                  uint32_t minVersion = 0, uint32_t endVersion = allVersionsEnd);
    static AttributeInfo makeInt4(AttributeId id, const char* description, const Zizuza::Vec4<int>& value,
                                  uint32_t minVersion = 0, uint32_t endVersion = allVersionsEnd);
    static AttributeInfo makeFloat(AttributeId id, const char* description, float value, uint32_t minVersion = 0,
                                   uint32_t endVersion = allVersionsEnd);
    static AttributeInfo makeFloat2(AttributeId id, const char* description, const Zizuza::Vec2<float>& value,
                                    uint32_t minVersion = 0, uint32_t endVersion = allVersionsEnd);
    static AttributeInfo makeFloat3(AttributeId id, const char* description, const Zizuza::Vec3<float>& value,
                                    uint32_t minVersion = 0, uint32_t endVersion = allVersionsEnd);
    static AttributeInfo makeFloat4(AttributeId id, const char* description, const Zizuza::Vec4<float>& value,
                                    uint32_t minVersion = 0, uint32_t endVersion = allVersionsEnd);
    // The text is static: the info keeps the pointer.
    static AttributeInfo makeString(AttributeId id, const char* description, const char* value,
                                    uint32_t minVersion = 0, uint32_t endVersion = allVersionsEnd);
    static AttributeInfo makeFilename(AttributeId id, const char* description, AttributeId packageAttributeId,
                                      uint32_t minVersion = 0, uint32_t endVersion = allVersionsEnd);

    // Chooses the value operations by the array flag, then by the type's family.
    void bindValueOps();

    // An end version of all bits set never ends, not even at the largest version.
    bool existsInVersion(uint32_t version) const
    {
        return minVersion <= version && (version < endVersion || endVersion == allVersionsEnd);
    }
};

// Components of a numbered type: 1 for bool, int, byte and float, 2 to 4 for the vectors.
uint32_t attributeComponentCount(AttributeType type);
