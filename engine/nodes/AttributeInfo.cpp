/*
 * Describes attributes and supplies the functions that read, write, copy, reset and print a value
 * of each type. An AttributeInfo carries the type, the defaults and a pointer to one table of
 * functions, which bindValueOps chooses from the type and the array flag; work on a value then
 * goes through info->ops. Integer and float storage share one table shape, while matrix, text and
 * array values have tables of their own. Reading content that a family does not hold gives zero,
 * the identity or empty text, and writing it is ignored. Writes that change a value set its dirty
 * mark.
 */
#include "AttributeInfo.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#include "nodes/AttributeValue.h"
#include "nodes/EscapeXml.h"
#include "nodes/FloatConversion.h"
#include "nodes/NumberText.h"

namespace attributeInfoDetail
{
using Zizuza::Matrix;
using Zizuza::Vec2;
using Zizuza::Vec3;
using Zizuza::Vec4;

// ---- components of the vector records as plain arrays ----

template <typename V> struct VecWidth;
// The general template has no definition, so a type other than these three fails to compile. The
// width tells the loops below how many components follow x.
template <typename T> struct VecWidth<Vec2<T>> { static constexpr uint32_t value = 2; };
template <typename T> struct VecWidth<Vec3<T>> { static constexpr uint32_t value = 3; };
template <typename T> struct VecWidth<Vec4<T>> { static constexpr uint32_t value = 4; };

// Indexes from the address of x, which relies on the components lying next to each other. c must
// hold at least as many values as V has components.
template <typename V, typename T>
V vecFromComponents(const T* c)
{
    V v;
    for (uint32_t i = 0; i < VecWidth<V>::value; ++i)
        (&v.x)[i] = c[i];
    return v;
}

template <typename V>
V zeroVec()
{
    V v;
    for (uint32_t i = 0; i < VecWidth<V>::value; ++i)
        (&v.x)[i] = 0;
    return v;
}

// Goes by the type of the attribute, not by the vector being read or written; the store functions
// take the smaller of the two.
uint32_t componentCount(const AttributeValue& value)
{
    return attributeComponentCount(value.info->type);
}

// ---- reads shared by the families that hold no such content ----

void readFalse(const AttributeValue&, bool& out) { out = false; }
void readZeroInt(const AttributeValue&, int32_t& out) { out = 0; }
void readZeroFloat(const AttributeValue&, float& out) { out = 0.0f; }
void readZeroByte(const AttributeValue&, uint8_t& out) { out = 0; }
template <typename V> void readZeroVec(const AttributeValue&, V& out) { out = zeroVec<V>(); }
void readIdentity(const AttributeValue&, Matrix<float>& out) { out = Matrix<float>::identity(); }
// The text is a literal and not null, so a caller can read it without a check.
void readEmptyText(const AttributeValue&, const char*& text, size_t& length) { text = ""; length = 0; }
void readNoRawData(const AttributeValue&, RawData& out) { out = RawData(); }

// The ignoring writers leave the value and also its dirty and animated marks as they are.
void ignoreBool(AttributeValue&, bool) {}
void ignoreInt(AttributeValue&, int32_t) {}
void ignoreFloat(AttributeValue&, float) {}
void ignoreByte(AttributeValue&, uint8_t) {}
template <typename V> void ignoreVec(AttributeValue&, const V&) {}
void ignoreMatrix(AttributeValue&, const Matrix<float>&) {}
void ignoreText(AttributeValue&, const char*, size_t) {}
void doNothing(AttributeValue&) {}
void assignNothing(AttributeValue&, const AttributeValue&) {}
void writeNothing(const AttributeValue&, std::ostream&) {}

// ---- integer family: AT_BOOL, AT_INT .. AT_INT4, AT_BYTE ----

struct IntegerFamily
{
    static void getBool(const AttributeValue& v, bool& out) { out = v.storage.ints[0] != 0; }
    static void getInt(const AttributeValue& v, int32_t& out) { out = v.storage.ints[0]; }
    // Fills all of V even for a narrower attribute: an int of 5 reads as (5, 0, 0) while the
    // unused ints hold the zeros that makeInt gives them.
    template <typename V> static void getIntVec(const AttributeValue& v, V& out)
    {
        out = vecFromComponents<V>(v.storage.ints);
    }
    static void getFloat(const AttributeValue& v, float& out) { out = float(v.storage.ints[0]); }
    template <typename V> static void getFloatVec(const AttributeValue& v, V& out)
    {
        float c[4];
        for (int i = 0; i < 4; ++i)
            c[i] = float(v.storage.ints[i]);
        out = vecFromComponents<V>(c);
    }
    // Keeps the low eight bits, so 300 reads as 44 and -1 as 255. This wraps, unlike the text
    // reader for bytes, which saturates.
    static void getByte(const AttributeValue& v, uint8_t& out) { out = uint8_t(v.storage.ints[0] & 0xFF); }

    // Stores the first count components; a bool target keeps only the truth of the first one.
    static void store(AttributeValue& v, const int32_t* c, uint32_t count)
    {
        // Cleared even when the write turns out to change nothing.
        v.animated = false;
        int32_t* ints = v.storage.ints;
        if (v.info->type == AT_BOOL)
        {
            // Reduced to 0 or 1 before the comparison, so writing 5 over a stored 1 is no change.
            const int32_t truth = c[0] != 0 ? 1 : 0;
            v.dirty |= ints[0] != truth;
            ints[0] = truth;
            return;
        }
        // The smaller count wins: two components written to an AT_INT3 leave the third as it was,
        // and three written to an AT_INT use only the first.
        const uint32_t n = std::min(componentCount(v), count);
        for (uint32_t i = 0; i < n; ++i)
        {
            // Marks are added with |=, so a change noted by an earlier write is not lost when this
            // one brings an equal value.
            v.dirty |= ints[i] != c[i];
            ints[i] = c[i];
        }
    }

    // Floats are truncated toward zero (saturating); for a bool target a NaN counts as true.
    static void storeFloats(AttributeValue& v, const float* c, uint32_t count)
    {
        // Room for four, so count must not exceed 4; the callers pass 1 or the width of a vector.
        int32_t ints[4];
        for (uint32_t i = 0; i < count; ++i)
            ints[i] = truncateToInt(c[i], attributeIntForNaN);
        // Taken from the float again, because truncation turns 0.5 into 0 and the bool would
        // become false.
        if (v.info->type == AT_BOOL)
            ints[0] = c[0] != 0.0f ? 1 : 0;
        store(v, ints, count);
    }

    static void setBool(AttributeValue& v, bool b) { const int32_t c = b ? 1 : 0; store(v, &c, 1); }
    static void setInt(AttributeValue& v, int32_t i) { store(v, &i, 1); }
    template <typename V> static void setIntVec(AttributeValue& v, const V& in) { store(v, &in.x, VecWidth<V>::value); }
    static void setFloat(AttributeValue& v, float f) { storeFloats(v, &f, 1); }
    template <typename V> static void setFloatVec(AttributeValue& v, const V& in)
    {
        storeFloats(v, &in.x, VecWidth<V>::value);
    }
    static void setByte(AttributeValue& v, uint8_t b) { const int32_t c = b; store(v, &c, 1); }

    // Copies all four ints without looking at the type, so those beyond the attribute's width are
    // replaced too and can set the dirty mark.
    static void copyFour(AttributeValue& v, const int32_t* c)
    {
        v.animated = false;
        for (int i = 0; i < 4; ++i)
        {
            v.dirty |= v.storage.ints[i] != c[i];
            v.storage.ints[i] = c[i];
        }
    }
    // Uses the same comparison as a write: resetting a value that already equals its default does
    // not mark it dirty.
    static void reset(AttributeValue& v) { copyFour(v, v.info->defaultInts); }
    // Reads the source's ints without conversion, so s must belong to the integer family as well.
    static void assign(AttributeValue& v, const AttributeValue& s) { copyFour(v, s.storage.ints); }

    // Puts one blank between components and none at the end, the form the text readers take apart
    // again. A bool prints as 0 or 1, which reads back as the same truth.
    static void writeText(const AttributeValue& v, std::ostream& out)
    {
        const uint32_t n = componentCount(v);
        for (uint32_t i = 0; i < n; ++i)
        {
            if (i > 0)
                out.put(' ');
            NumberText::writeInt(out, v.storage.ints[i]);
        }
    }

};

// ---- float family: AT_FLOAT .. AT_FLOAT4 ----

struct FloatFamily
{
    // NaN is unequal to 0 and so reads as true, in line with storeFloats for a bool target.
    static void getBool(const AttributeValue& v, bool& out) { out = v.storage.floats[0] != 0.0f; }
    static void getInt(const AttributeValue& v, int32_t& out)
    {
        out = truncateToInt(v.storage.floats[0], attributeIntForNaN);
    }
    // Truncates toward zero, so 2.9 reads as 2 and -2.9 as -2. All four floats are converted, and
    // V takes as many as it has components.
    template <typename V> static void getIntVec(const AttributeValue& v, V& out)
    {
        int32_t c[4];
        for (int i = 0; i < 4; ++i)
            c[i] = truncateToInt(v.storage.floats[i], attributeIntForNaN);
        out = vecFromComponents<V>(c);
    }
    static void getFloat(const AttributeValue& v, float& out) { out = v.storage.floats[0]; }
    template <typename V> static void getFloatVec(const AttributeValue& v, V& out)
    {
        out = vecFromComponents<V>(v.storage.floats);
    }
    // Truncates first and then keeps the low eight bits: 300.7 becomes 300 and reads as 44.
    static void getByte(const AttributeValue& v, uint8_t& out)
    {
        out = uint8_t(truncateToInt(v.storage.floats[0], attributeIntForNaN) & 0xFF);
    }

    // Scalar writes compare component 0 only; vector writes all four, so that a NaN left in a
    // component they do not write also counts as a change.
    static void store(AttributeValue& v, const float* c, uint32_t count, bool compareAll)
    {
        v.animated = false;
        float* floats = v.storage.floats;
        const uint32_t n = std::min(componentCount(v), count);
        // Single numbers touch component 0 and leave the others of a vector attribute unchanged.
        if (!compareAll)
        {
            if (n > 0)
            {
                // A NaN on either side counts as a change, even NaN over NaN. Going from 0 to -0
                // sets no mark, though the new sign is still stored.
                v.dirty |= !(floats[0] == c[0]);
                floats[0] = c[0];
            }
            return;
        }
        for (uint32_t i = 0; i < n; ++i)
        {
            v.dirty |= !(floats[i] == c[i]);
            floats[i] = c[i];
        }
        // A float differs from itself only when it is NaN. Writing a Vec2 to an AT_FLOAT2 whose
        // third float is NaN therefore sets the mark on each such write.
        for (uint32_t i = n; i < 4; ++i)
            v.dirty |= !(floats[i] == floats[i]);
    }

    static void setBool(AttributeValue& v, bool b) { const float c = b ? 1.0f : 0.0f; store(v, &c, 1, false); }
    // A float holds integers exactly up to 16777216; 16777217 is stored as 16777216.
    static void setInt(AttributeValue& v, int32_t i) { const float c = float(i); store(v, &c, 1, false); }
    template <typename V> static void setIntVec(AttributeValue& v, const V& in)
    {
        float c[4];
        for (uint32_t i = 0; i < VecWidth<V>::value; ++i)
            c[i] = float((&in.x)[i]);
        store(v, c, VecWidth<V>::value, true);
    }
    static void setFloat(AttributeValue& v, float f) { store(v, &f, 1, false); }
    template <typename V> static void setFloatVec(AttributeValue& v, const V& in)
    {
        store(v, &in.x, VecWidth<V>::value, true);
    }
    static void setByte(AttributeValue& v, uint8_t b) { const float c = float(b); store(v, &c, 1, false); }

    // Copies all four floats, like the integer version. Since NaN equals nothing, a NaN among the
    // source floats marks the value dirty on each copy.
    static void copyFour(AttributeValue& v, const float* c)
    {
        v.animated = false;
        for (int i = 0; i < 4; ++i)
        {
            v.dirty |= !(v.storage.floats[i] == c[i]);
            v.storage.floats[i] = c[i];
        }
    }
    static void reset(AttributeValue& v) { copyFour(v, v.info->defaultFloats); }
    // s must hold floats, since its storage is read without conversion.
    static void assign(AttributeValue& v, const AttributeValue& s) { copyFour(v, s.storage.floats); }

    static void writeText(const AttributeValue& v, std::ostream& out)
    {
        const uint32_t n = componentCount(v);
        for (uint32_t i = 0; i < n; ++i)
        {
            if (i > 0)
                out.put(' ');
            // Goes through NumberText because << would follow the stream's locale and could print
            // a decimal comma, which the reader does not take as part of a number.
            NumberText::writeFloat(out, v.storage.floats[i]);
        }
    }

};

// Integer and float values differ only in how they store and convert: one table shape serves both.
template <typename Family>
const AttributeValueOps numberFamilyOps = {
    Family::reset, Family::assign, Family::writeText, Family::getBool, Family::getInt,
    Family::template getIntVec<Vec2<int>>, Family::template getIntVec<Vec3<int>>,
    Family::template getIntVec<Vec4<int>>, Family::getFloat, Family::template getFloatVec<Vec2<float>>,
    Family::template getFloatVec<Vec3<float>>, Family::template getFloatVec<Vec4<float>>, readIdentity,
    readEmptyText, Family::getByte, Family::setBool, Family::setInt, Family::template setIntVec<Vec2<int>>,
    Family::template setIntVec<Vec3<int>>, Family::template setIntVec<Vec4<int>>, Family::setFloat,
    Family::template setFloatVec<Vec2<float>>, Family::template setFloatVec<Vec3<float>>,
    Family::template setFloatVec<Vec4<float>>, ignoreMatrix, ignoreText, Family::setByte, readNoRawData};

// ---- matrix ----

namespace matrix
{
// A null pointer stands for the identity. One static matrix serves all such values, so reading
// them allocates nothing.
const Matrix<float>& stored(const AttributeValue& v)
{
    static const Matrix<float> identity = Matrix<float>::identity();
    return v.storage.matrix ? *v.storage.matrix : identity;
}

void getMatrix(const AttributeValue& v, Matrix<float>& out) { out = stored(v); }

// Compares the 12 floats and returns early when all match, in which case the animated mark stays
// too, unlike in the number families. A NaN matches nothing, so a matrix that contains one is
// stored and marked each time.
void setMatrix(AttributeValue& v, const Matrix<float>& m)
{
    const float* oldValues = &stored(v).m[0].x;
    const float* newValues = &m.m[0].x;
    bool equal = true;
    for (int i = 0; i < 12 && equal; ++i)
        equal = oldValues[i] == newValues[i];
    if (equal)
        return;
    // Memory is taken for the first value that differs from the identity and reused by later
    // writes.
    if (v.storage.matrix)
        *v.storage.matrix = m;
    else
        v.storage.matrix = new Matrix<float>(m);
    v.dirty = true;
    v.animated = false;
}
// Writes the identity into an existing matrix instead of freeing it. A null one already compares
// equal and stays null.
void reset(AttributeValue& v) { setMatrix(v, Matrix<float>::identity()); }
// A source without a matrix is read as the identity, so assigning it has the effect of a reset.
void assign(AttributeValue& v, const AttributeValue& s) { setMatrix(v, stored(s)); }

void writeFloats(std::ostream& out, const float* values, size_t count, bool leadingBlank)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (i > 0 || leadingBlank)
            out.put(' ');
        NumberText::writeFloat(out, values[i]);
    }
}
void writeText(const AttributeValue& v, std::ostream& out) { writeFloats(out, &stored(v).m[0].x, 12, false); }

// Entries are matched to the slots of AttributeValueOps by position, so a slot added there needs
// an entry at the same place in each table here.
const AttributeValueOps ops = {
    reset, assign, writeText, readFalse, readZeroInt, readZeroVec<Vec2<int>>, readZeroVec<Vec3<int>>,
    readZeroVec<Vec4<int>>, readZeroFloat, readZeroVec<Vec2<float>>, readZeroVec<Vec3<float>>,
    readZeroVec<Vec4<float>>, getMatrix, readEmptyText, readZeroByte, ignoreBool, ignoreInt, ignoreVec<Vec2<int>>,
    ignoreVec<Vec3<int>>, ignoreVec<Vec4<int>>, ignoreFloat, ignoreVec<Vec2<float>>, ignoreVec<Vec3<float>>,
    ignoreVec<Vec4<float>>, setMatrix, ignoreText, ignoreByte, readNoRawData};
} // namespace matrix

// ---- text: AT_STRING, AT_FILENAME ----

namespace text
{
// The stored size counts the terminator and is 0 for empty text. The length handed out leaves the
// terminator out: abc has size 4 and length 3.
void getString(const AttributeValue& v, const char*& out, size_t& length)
{
    if (v.storage.text.size == 0)
    {
        out = "";
        length = 0;
        return;
    }
    out = v.storage.text.buffer;
    length = v.storage.text.size - 1;
}

// Empty text has one stored form, no buffer and size 0; other text is kept in a buffer of exactly
// size bytes. Text equal to the stored one returns before any mark is touched.
void setString(AttributeValue& v, const char* newText, size_t size)
{
    AttributeValue::TextStorage& t = v.storage.text;
    // A size from a client may overstate the text: never read past its terminator.
    if (newText != nullptr && size >= 2)
        size = strnlen(newText, size - 1) + 1;
    // Tested after the size was cut down: text that begins with its terminator now has size 1 and
    // counts as empty, whatever size was passed in.
    if (newText == nullptr || size < 2)
    {
        if (t.size == 0)
            return;
        delete[] t.buffer;
        t.buffer = nullptr;
        t.size = 0;
        v.dirty = true;
        v.animated = false;
        return;
    }
    // The size is at least 2 here, so a match with t.size also means that there is a buffer for
    // memcmp to read.
    if (size == t.size && std::memcmp(t.buffer, newText, size - 1) == 0)
        return;
    if (size != t.size)
    {
        // The new text may lie inside the old buffer (a suffix of the stored text): copy it
        // out before that buffer is freed.
        char* buffer = new char[size];
        std::memcpy(buffer, newText, size - 1);
        delete[] t.buffer;
        t.buffer = buffer;
        t.size = size;
    }
    else
        std::memmove(t.buffer, newText, size - 1);
    // Both branches copy only size - 1 characters, so the terminator is set here.
    t.buffer[size - 1] = '\0';
    v.animated = false;
    v.dirty = true;
}

// The + 1 counts the terminator. An empty default arrives as size 1 and clears the text.
void reset(AttributeValue& v)
{
    const char* d = v.info->defaultString != nullptr ? v.info->defaultString : "";
    setString(v, d, std::strlen(d) + 1);
}

void assign(AttributeValue& v, const AttributeValue& s)
{
    // A source without text passes size 0, which clears v.
    if (&v != &s)
        setString(v, s.storage.text.buffer, s.storage.text.size);
}

void writeText(const AttributeValue& v, std::ostream& out)
{
    // Written without surrounding quotes, since a scalar text is read back whole, blanks included.
    // Empty text writes nothing.
    if (v.storage.text.size > 0)
        out << escapeXml(v.storage.text.buffer, false);
}

// Text is not converted to numbers: a string 12 reads as 0 through getInt, and number writes leave
// it alone.
const AttributeValueOps ops = {
    reset, assign, writeText, readFalse, readZeroInt, readZeroVec<Vec2<int>>, readZeroVec<Vec3<int>>,
    readZeroVec<Vec4<int>>, readZeroFloat, readZeroVec<Vec2<float>>, readZeroVec<Vec3<float>>,
    readZeroVec<Vec4<float>>, readIdentity, getString, readZeroByte, ignoreBool, ignoreInt, ignoreVec<Vec2<int>>,
    ignoreVec<Vec3<int>>, ignoreVec<Vec4<int>>, ignoreFloat, ignoreVec<Vec2<float>>, ignoreVec<Vec3<float>>,
    ignoreVec<Vec4<float>>, ignoreMatrix, setString, ignoreByte, readNoRawData};
} // namespace text

// ---- arrays, one table per element type ----

namespace array
{
// Arrays have no default elements, so a reset means no array at all. Only this value's reference
// is dropped; the array lives on while others hold one.
void reset(AttributeValue& v)
{
    if (v.storage.array == nullptr)
        return;
    const RefCounter* old = v.storage.array;
    v.storage.array = nullptr;
    old->release();
    v.dirty = true;
    v.animated = false;
}

// Shares the source's array instead of copying its elements, so both values then refer to the same
// one.
void assign(AttributeValue& v, const AttributeValue& s)
{
    const RefCounter* incoming = s.storage.array;
    const RefCounter* old = v.storage.array;
    // The new reference is taken before the old one is released. When a value is assigned to
    // itself and holds the last reference, the other order would destroy the array that is about
    // to be stored.
    if (incoming != nullptr)
        incoming->addReference();
    v.storage.array = incoming;
    if (old != nullptr)
        old->release();
    v.animated = false;
    // Compares pointers, not elements: a different array with equal content counts as a change.
    v.dirty |= old != incoming;
}

template <typename T>
const ConstRefArray<T>* stored(const AttributeValue& v)
{
    // The cast checks nothing, so T must be the element type of the stored array; byType chooses T
    // from the attribute's type.
    return static_cast<const ConstRefArray<T>*>(v.storage.array);
}

template <typename T>
void getRawData(const AttributeValue& v, RawData& out)
{
    const ConstRefArray<T>* a = stored<T>(v);
    // Hands out the address of the elements, not a copy, so it holds only as long as the array
    // does. Two Vec3<float> give 2 * 12 = 24 bytes.
    out = a == nullptr ? RawData() : RawData{a->data(), a->size() * sizeof(T)};
}

// The overloads must stand before writeText, as lookup through the arguments does not reach this
// namespace. Without the const char* overload in sight, a text would convert to bool and print as
// 1.
void writeElement(std::ostream& out, bool b) { NumberText::writeInt(out, b ? 1 : 0); }
// Printed as a decimal number, so bytes that match markup or control characters cannot disturb the
// text around them.
void writeElement(std::ostream& out, unsigned char b) { NumberText::writeInt(out, b); }
void writeElement(std::ostream& out, int i) { NumberText::writeInt(out, i); }
void writeElement(std::ostream& out, float f) { NumberText::writeFloat(out, f); }
// Components are separated like elements, so (1, 2) and (3, 4) print as 1 2 3 4; the reader
// regroups them by the width of the element type.
template <typename V> void writeVecElement(std::ostream& out, const V& vec)
{
    for (uint32_t i = 0; i < VecWidth<V>::value; ++i)
    {
        if (i > 0)
            out.put(' ');
        writeElement(out, (&vec.x)[i]);
    }
}
void writeElement(std::ostream& out, const Vec2<int>& e) { writeVecElement(out, e); }
void writeElement(std::ostream& out, const Vec3<int>& e) { writeVecElement(out, e); }
void writeElement(std::ostream& out, const Vec4<int>& e) { writeVecElement(out, e); }
void writeElement(std::ostream& out, const Vec2<float>& e) { writeVecElement(out, e); }
void writeElement(std::ostream& out, const Vec3<float>& e) { writeVecElement(out, e); }
void writeElement(std::ostream& out, const Vec4<float>& e) { writeVecElement(out, e); }
void writeElement(std::ostream& out, const Matrix<float>& m) { matrix::writeFloats(out, &m.m[0].x, 12, false); }
// Texts are quoted, with quote doubling, so that the reader can split them again.
void writeElement(std::ostream& out, const char* t)
{
    out.put('"');
    // A null item is written like an empty one, as a pair of quotes, so the number of items is
    // kept.
    out << escapeXml(t != nullptr ? t : "", true);
    out.put('"');
}

template <typename T>
void writeText(const AttributeValue& v, std::ostream& out)
{
    const ConstRefArray<T>* a = stored<T>(v);
    // A missing array prints as nothing, the same as an empty one.
    if (a == nullptr)
        return;
    for (size_t i = 0; i < a->size(); ++i)
    {
        if (i > 0)
            out.put(' ');
        writeElement(out, (*a)[i]);
    }
}

// Printing depends on T, and raw data on the function passed in. Text arrays pass readNoRawData,
// because their elements are pointers and those bytes would not be the text. Single-value writes
// are ignored; whole arrays are set through the array setters of AttributeValue.
template <typename T>
constexpr AttributeValueOps makeOps(void (*rawData)(const AttributeValue&, RawData&))
{
    return AttributeValueOps{
        reset, assign, writeText<T>, readFalse, readZeroInt, readZeroVec<Vec2<int>>, readZeroVec<Vec3<int>>,
        readZeroVec<Vec4<int>>, readZeroFloat, readZeroVec<Vec2<float>>, readZeroVec<Vec3<float>>,
        readZeroVec<Vec4<float>>, readIdentity, readEmptyText, readZeroByte, ignoreBool, ignoreInt,
        ignoreVec<Vec2<int>>, ignoreVec<Vec3<int>>, ignoreVec<Vec4<int>>, ignoreFloat, ignoreVec<Vec2<float>>,
        ignoreVec<Vec3<float>>, ignoreVec<Vec4<float>>, ignoreMatrix, ignoreText, ignoreByte, rawData};
}

// Indexed by AttributeType; AT_UNKNOWN arrays behave as no value at all.
const AttributeValueOps byType[] = {
    makeOps<bool>(readNoRawData),
    makeOps<bool>(getRawData<bool>),
    makeOps<int>(getRawData<int>),
    makeOps<Vec2<int>>(getRawData<Vec2<int>>),
    makeOps<Vec3<int>>(getRawData<Vec3<int>>),
    makeOps<Vec4<int>>(getRawData<Vec4<int>>),
    makeOps<float>(getRawData<float>),
    makeOps<Vec2<float>>(getRawData<Vec2<float>>),
    makeOps<Vec3<float>>(getRawData<Vec3<float>>),
    makeOps<Vec4<float>>(getRawData<Vec4<float>>),
    makeOps<const char*>(readNoRawData),
    makeOps<const char*>(readNoRawData),
    makeOps<unsigned char>(getRawData<unsigned char>),
    makeOps<Matrix<float>>(getRawData<Matrix<float>>),
};
} // namespace array

// Serves AT_UNKNOWN and type values out of range. Even reset and assign do nothing, so work
// through this table never marks the value dirty.
const AttributeValueOps noValueOps = {
    doNothing, assignNothing, writeNothing, readFalse, readZeroInt, readZeroVec<Vec2<int>>, readZeroVec<Vec3<int>>,
    readZeroVec<Vec4<int>>, readZeroFloat, readZeroVec<Vec2<float>>, readZeroVec<Vec3<float>>,
    readZeroVec<Vec4<float>>, readIdentity, readEmptyText, readZeroByte, ignoreBool, ignoreInt,
    ignoreVec<Vec2<int>>, ignoreVec<Vec3<int>>, ignoreVec<Vec4<int>>, ignoreFloat, ignoreVec<Vec2<float>>,
    ignoreVec<Vec3<float>>, ignoreVec<Vec4<float>>, ignoreMatrix, ignoreText, ignoreByte, readNoRawData};

// Changes its own copy and returns it, so a factory can pass a temporary. All four are set because
// IntegerFamily::reset copies all four whatever the type.
AttributeInfo withDefaultInts(AttributeInfo info, int32_t x, int32_t y, int32_t z, int32_t w)
{
    info.defaultInts[0] = x;
    info.defaultInts[1] = y;
    info.defaultInts[2] = z;
    info.defaultInts[3] = w;
    return info;
}

AttributeInfo withDefaultFloats(AttributeInfo info, float x, float y, float z, float w)
{
    info.defaultFloats[0] = x;
    info.defaultFloats[1] = y;
    info.defaultFloats[2] = z;
    info.defaultFloats[3] = w;
    return info;
}
} // namespace attributeInfoDetail

// Types without a vector form count as 1, matrix and text included; the 12 floats of a matrix are
// not reflected here.
uint32_t attributeComponentCount(AttributeType type)
{
    switch (type)
    {
        case AT_INT2: case AT_FLOAT2: return 2;
        case AT_INT3: case AT_FLOAT3: return 3;
        case AT_INT4: case AT_FLOAT4: return 4;
        default: return 1;
    }
}

// Sets what all types share, with null descriptions turned into empty text. Defaults other than
// empty text are added by the factories below.
AttributeInfo::AttributeInfo(AttributeId attributeId, AttributeType attributeType, bool array,
                             const char* attributeDescription, uint32_t minimumVersion, uint32_t endingVersion)
    : Zizuza::ApiAttributeInfo()
{
    id = attributeId;
    type = attributeType;
    isArray = array;
    fileAttributeId = A_UNKNOWN;
    packageAttributeId = A_UNKNOWN;
    description = attributeDescription != nullptr ? attributeDescription : "";
    defaultString = "";
    minVersion = minimumVersion;
    endVersion = endingVersion;
    // Must follow the assignments of type and isArray, which it reads. Changing either one later
    // needs another call, or ops would treat the storage as the wrong kind.
    bindValueOps();
}

void AttributeInfo::bindValueOps()
{
    using namespace attributeInfoDetail;
    // Settled before the switch because type then names the element: an AT_INT array needs the
    // array table, not the integer one.
    if (isArray)
    {
        // Guards the index into byType, whose entries end with AT_MATRIX.
        const bool known = type > AT_UNKNOWN && type <= AT_MATRIX;
        ops = known ? &array::byType[type] : &noValueOps;
        return;
    }
    switch (type)
    {
        // Bool and byte values are kept as ints and so share this table; store and storeFloats
        // handle the bool case.
        case AT_BOOL: case AT_INT: case AT_INT2: case AT_INT3: case AT_INT4: case AT_BYTE:
            ops = &numberFamilyOps<IntegerFamily>;
            break;
        case AT_FLOAT: case AT_FLOAT2: case AT_FLOAT3: case AT_FLOAT4:
            ops = &numberFamilyOps<FloatFamily>;
            break;
        case AT_STRING: case AT_FILENAME:
            ops = &text::ops;
            break;
        case AT_MATRIX:
            ops = &matrix::ops;
            break;
        // Also catches AT_UNKNOWN, so ops is set on each path.
        default:
            ops = &noValueOps;
            break;
    }
}

// true becomes 1, the form in which IntegerFamily::store keeps a bool, so writing the default
// again is no change.
AttributeInfo AttributeInfo::makeBool(AttributeId id, const char* description, bool value, uint32_t minVersion,
                                      uint32_t endVersion)
{
    return attributeInfoDetail::withDefaultInts(AttributeInfo(id, AT_BOOL, false, description, minVersion, endVersion),
                                                value ? 1 : 0, 0, 0, 0);
}

AttributeInfo AttributeInfo::makeInt(AttributeId id, const char* description, int32_t value, uint32_t minVersion,
                                     uint32_t endVersion)
{
    return attributeInfoDetail::withDefaultInts(AttributeInfo(id, AT_INT, false, description, minVersion, endVersion),
                                                value, 0, 0, 0);
}

// The components the type does not have default to 0, so reading the value as a wider vector gives
// zeros there.
AttributeInfo AttributeInfo::makeInt2(AttributeId id, const char* description, const Zizuza::Vec2<int>& value,
                                      uint32_t minVersion, uint32_t endVersion)
{
    return attributeInfoDetail::withDefaultInts(AttributeInfo(id, AT_INT2, false, description, minVersion, endVersion),
                                                value.x, value.y, 0, 0);
}

AttributeInfo AttributeInfo::makeInt3(AttributeId id, const char* description, const Zizuza::Vec3<int>& value,
                                      uint32_t minVersion, uint32_t endVersion)
{
    return attributeInfoDetail::withDefaultInts(AttributeInfo(id, AT_INT3, false, description, minVersion, endVersion),
                                                value.x, value.y, value.z, 0);
}

AttributeInfo AttributeInfo::makeInt4(AttributeId id, const char* description, const Zizuza::Vec4<int>& value,
                                      uint32_t minVersion, uint32_t endVersion)
{
    return attributeInfoDetail::withDefaultInts(AttributeInfo(id, AT_INT4, false, description, minVersion, endVersion),
                                                value.x, value.y, value.z, value.w);
}

AttributeInfo AttributeInfo::makeFloat(AttributeId id, const char* description, float value, uint32_t minVersion,
                                       uint32_t endVersion)
{
    // The zeros matter even though one float is used: vector writes check the remaining floats for
    // NaN and would mark the value dirty if they found one.
    return attributeInfoDetail::withDefaultFloats(
        AttributeInfo(id, AT_FLOAT, false, description, minVersion, endVersion), value, 0, 0, 0);
}

AttributeInfo AttributeInfo::makeFloat2(AttributeId id, const char* description, const Zizuza::Vec2<float>& value,
                                        uint32_t minVersion, uint32_t endVersion)
{
    return attributeInfoDetail::withDefaultFloats(
        AttributeInfo(id, AT_FLOAT2, false, description, minVersion, endVersion), value.x, value.y, 0, 0);
}

AttributeInfo AttributeInfo::makeFloat3(AttributeId id, const char* description, const Zizuza::Vec3<float>& value,
                                        uint32_t minVersion, uint32_t endVersion)
{
    return attributeInfoDetail::withDefaultFloats(
        AttributeInfo(id, AT_FLOAT3, false, description, minVersion, endVersion), value.x, value.y, value.z, 0);
}

AttributeInfo AttributeInfo::makeFloat4(AttributeId id, const char* description, const Zizuza::Vec4<float>& value,
                                        uint32_t minVersion, uint32_t endVersion)
{
    return attributeInfoDetail::withDefaultFloats(
        AttributeInfo(id, AT_FLOAT4, false, description, minVersion, endVersion), value.x, value.y, value.z, value.w);
}

AttributeInfo AttributeInfo::makeString(AttributeId id, const char* description, const char* value,
                                        uint32_t minVersion, uint32_t endVersion)
{
    AttributeInfo info(id, AT_STRING, false, description, minVersion, endVersion);
    // Keeps the pointer, not a copy, so the text must live as long as the info is used for resets,
    // as a literal does. Null becomes empty text.
    info.defaultString = value != nullptr ? value : "";
    return info;
}

AttributeInfo AttributeInfo::makeFilename(AttributeId id, const char* description, AttributeId packageAttributeId,
                                          uint32_t minVersion, uint32_t endVersion)
{
    AttributeInfo info(id, AT_FILENAME, false, description, minVersion, endVersion);
    // Links the file name to another attribute by id; whether a layout contains that id is not
    // checked here. The default text stays empty, as the constructor left it.
    info.packageAttributeId = packageAttributeId;
    return info;
}
