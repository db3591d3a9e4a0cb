#pragma once
// One attribute value of an item: its info, typed storage, dirty flag and optional animator.
// Every typed operation goes through the info's value operations.

#include <cstdint>

#include "nodes/AttributeAnimator.h"
#include "nodes/AttributeInfo.h"
#include "nodes/AttributeInfoRef.h"
#include "nodes/ConstRefArray.h"
#include "nodes/RefCounter.h"

class AttributeValue
{
public:
    struct TextStorage
    {
        char* buffer;
        size_t size; // including the terminating zero; 0 = empty text, no buffer
    };

    // Sixteen bytes: items hold one value per attribute of their layout, so a matrix (rare, and
    // mostly the identity) lives on the heap instead of widening every value.
    union Storage
    {
        int32_t ints[4];
        float floats[4];
        Zizuza::Matrix<float>* matrix; // owned; null stands for the identity
        TextStorage text;
        const RefCounter* array; // one counted reference to a non-empty ConstRefArray, or null
    };

    AttributeInfoRef info;
    // The attached animator wrote the current content; every direct write clears it.
    bool animated = false;
    bool dirty = false;
    Storage storage;
    RefPtr<AttributeAnimator> animator;

    explicit AttributeValue(const AttributeInfo* attributeInfo);
    AttributeValue(const AttributeValue& other);
    AttributeValue& operator=(const AttributeValue&) = delete;
    ~AttributeValue();

    // Drops an array reference or a text buffer.
    void freeStorage();
    // Copies the content only when both infos have the same type and array flag.
    AttributeValue& assign(const AttributeValue& source);
    // Attaches an animator (or none) and, with one, applies it at the time.
    void setAnimator(AttributeAnimator* newAnimator, float time);
    // Applies the attached animator at the time and marks the value animated.
    void applyAnimator(float time);

    // Typed operations through the info.
    void reset() { info->ops->resetOp(*this); }
    void writeText(std::ostream& out) const { info->ops->writeTextOp(*this, out); }
    bool getBool() const { bool v; info->ops->getBoolOp(*this, v); return v; }
    int32_t getInt() const { int32_t v; info->ops->getIntOp(*this, v); return v; }
    Zizuza::Vec2<int> getInt2() const { Zizuza::Vec2<int> v; info->ops->getInt2Op(*this, v); return v; }
    Zizuza::Vec3<int> getInt3() const { Zizuza::Vec3<int> v; info->ops->getInt3Op(*this, v); return v; }
    Zizuza::Vec4<int> getInt4() const { Zizuza::Vec4<int> v; info->ops->getInt4Op(*this, v); return v; }
    float getFloat() const { float v; info->ops->getFloatOp(*this, v); return v; }
    Zizuza::Vec2<float> getFloat2() const { Zizuza::Vec2<float> v; info->ops->getFloat2Op(*this, v); return v; }
    Zizuza::Vec3<float> getFloat3() const { Zizuza::Vec3<float> v; info->ops->getFloat3Op(*this, v); return v; }
    Zizuza::Vec4<float> getFloat4() const { Zizuza::Vec4<float> v; info->ops->getFloat4Op(*this, v); return v; }
    Zizuza::Matrix<float> getMatrix() const { Zizuza::Matrix<float> v; info->ops->getMatrixOp(*this, v); return v; }
    uint8_t getByte() const { uint8_t v; info->ops->getByteOp(*this, v); return v; }
    const char* getString() const { const char* t; size_t n; info->ops->getStringOp(*this, t, n); return t; }
    RawData getRawData() const { RawData d; info->ops->getRawDataOp(*this, d); return d; }
    void setBool(bool v) { info->ops->setBoolOp(*this, v); }
    void setInt(int32_t v) { info->ops->setIntOp(*this, v); }
    void setInt2(const Zizuza::Vec2<int>& v) { info->ops->setInt2Op(*this, v); }
    void setInt3(const Zizuza::Vec3<int>& v) { info->ops->setInt3Op(*this, v); }
    void setInt4(const Zizuza::Vec4<int>& v) { info->ops->setInt4Op(*this, v); }
    void setFloat(float v) { info->ops->setFloatOp(*this, v); }
    void setFloat2(const Zizuza::Vec2<float>& v) { info->ops->setFloat2Op(*this, v); }
    void setFloat3(const Zizuza::Vec3<float>& v) { info->ops->setFloat3Op(*this, v); }
    void setFloat4(const Zizuza::Vec4<float>& v) { info->ops->setFloat4Op(*this, v); }
    void setMatrix(const Zizuza::Matrix<float>& v) { info->ops->setMatrixOp(*this, v); }
    void setByte(uint8_t v) { info->ops->setByteOp(*this, v); }
    // A null text is the empty text.
    void setString(const char* text);

    // Array reads return the stored array, or the shared empty array of the element type (after
    // an error line when the value is no array of that type).
    RefPtr<ConstRefArray<bool>> getBoolArray() const;
    RefPtr<ConstRefArray<unsigned char>> getByteArray() const;
    RefPtr<ConstRefArray<int>> getIntArray() const;
    RefPtr<ConstRefArray<Zizuza::Vec2<int>>> getInt2Array() const;
    RefPtr<ConstRefArray<Zizuza::Vec3<int>>> getInt3Array() const;
    RefPtr<ConstRefArray<Zizuza::Vec4<int>>> getInt4Array() const;
    RefPtr<ConstRefArray<float>> getFloatArray() const;
    RefPtr<ConstRefArray<Zizuza::Vec2<float>>> getFloat2Array() const;
    RefPtr<ConstRefArray<Zizuza::Vec3<float>>> getFloat3Array() const;
    RefPtr<ConstRefArray<Zizuza::Vec4<float>>> getFloat4Array() const;
    RefPtr<ConstRefArray<Zizuza::Matrix<float>>> getMatrixArray() const;
    RefPtr<ConstRefArray<const char*>> getStringArray() const;

    // Array writes store the array (none when it is null or empty); refused with an error line
    // when the value is no array of that type.
    void setBoolArray(const RefPtr<ConstRefArray<bool>>& array);
    void setByteArray(const RefPtr<ConstRefArray<unsigned char>>& array);
    void setIntArray(const RefPtr<ConstRefArray<int>>& array);
    void setInt2Array(const RefPtr<ConstRefArray<Zizuza::Vec2<int>>>& array);
    void setInt3Array(const RefPtr<ConstRefArray<Zizuza::Vec3<int>>>& array);
    void setInt4Array(const RefPtr<ConstRefArray<Zizuza::Vec4<int>>>& array);
    void setFloatArray(const RefPtr<ConstRefArray<float>>& array);
    void setFloat2Array(const RefPtr<ConstRefArray<Zizuza::Vec2<float>>>& array);
    void setFloat3Array(const RefPtr<ConstRefArray<Zizuza::Vec3<float>>>& array);
    void setFloat4Array(const RefPtr<ConstRefArray<Zizuza::Vec4<float>>>& array);
    void setMatrixArray(const RefPtr<ConstRefArray<Zizuza::Matrix<float>>>& array);
    void setStringArray(const RefPtr<ConstRefArray<const char*>>& array);
};

// Stands in for attributes an item does not have: reads give false, 0, the identity or "",
// writes do nothing.
AttributeValue& nullAttributeValue();

static_assert(sizeof(AttributeValue) == 32, "an item holds one value for each attribute it owns: each takes 32 bytes");
