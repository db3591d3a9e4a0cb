/*
 * Turns text into attribute values. setAttributeFromString finds the value, settles which type's
 * syntax applies, sends the text to the array or the scalar branch, and then tells the container
 * about the write. Both branches rest on the readElement overloads, which move a shared read
 * position through the text and return false where nothing fits. The scalar branch stores through
 * the value's ops table, so text in one type's syntax is converted to the stored type there. The
 * array branch builds a new array of the requested element type and passes it to the matching
 * setter.
 */
#include "AttributeFromText.h"

#include <cstring>

#include "nodes/NodeItem.h"
#include "nodes/NullObjects.h"
#include "nodes/NumberText.h"

namespace attributeFromTextDetail
{
using Zizuza::Matrix;
using Zizuza::Vec2;
using Zizuza::Vec3;
using Zizuza::Vec4;

// The overloads stand before the templates that call them: their arguments are built-in or Zizuza
// types, so argument-dependent lookup would not find a readElement declared further down in this
// namespace.
bool readElement(const char*& pos, const char* end, int& out) { return NumberText::readInt(pos, end, out); }
bool readElement(const char*& pos, const char* end, float& out) { return NumberText::readFloat(pos, end, out); }

// Bytes are written as decimal numbers; values outside 0..255 saturate.
bool readElement(const char*& pos, const char* end, unsigned char& out)
{
    int32_t value = 0;
    if (!NumberText::readInt(pos, end, value))
        return false;
    // -4 gives 0 and 300 gives 255; a plain cast would wrap 300 to 44.
    out = static_cast<unsigned char>(value < 0 ? 0 : value > 255 ? 255 : value);
    return true;
}

bool readElement(const char*& pos, const char* end, bool& out)
{
    const char* wordStart;
    const char* wordEnd;
    if (!NumberText::readWord(pos, end, wordStart, wordEnd))
        return false;
    const std::string_view word(wordStart, size_t(wordEnd - wordStart));
    // The comparison is exact and case-sensitive, so FALSE, no and 00 read as true.
    out = !(word == "false" || word == "0");
    return true;
}

// Reads count values into consecutive memory starting at components. On failure the components
// read so far stay written, so a caller must not use the element.
template <typename V>
bool readComponents(const char*& pos, const char* end, V* components, int count)
{
    for (int i = 0; i < count; ++i)
        if (!readElement(pos, end, components[i]))
            return false;
    return true;
}

bool readElement(const char*& pos, const char* end, Vec2<int>& out) { return readComponents(pos, end, &out.x, 2); }
bool readElement(const char*& pos, const char* end, Vec3<int>& out) { return readComponents(pos, end, &out.x, 3); }
bool readElement(const char*& pos, const char* end, Vec4<int>& out) { return readComponents(pos, end, &out.x, 4); }
bool readElement(const char*& pos, const char* end, Vec2<float>& out) { return readComponents(pos, end, &out.x, 2); }
bool readElement(const char*& pos, const char* end, Vec3<float>& out) { return readComponents(pos, end, &out.x, 3); }
bool readElement(const char*& pos, const char* end, Vec4<float>& out) { return readComponents(pos, end, &out.x, 4); }
// A matrix is three rows of four floats in one run, so 12 values are read starting at the x of the
// first row.
bool readElement(const char*& pos, const char* end, Matrix<float>& out)
{
    return readComponents(pos, end, &out.m[0].x, 12);
}

// Elements while complete ones can be read; the first incomplete one ends the list.
template <typename T>
void readItems(const char*& pos, const char* end, DynArray<T>& out)
{
    // One element is reused for all reads. It is appended only after a complete read, so the
    // remains of a failed one do not reach the list.
    T element;
    while (readElement(pos, end, element))
        out.append(element);
}

// release() hands the collected items over as a reference-counted array. For Vec2<float>, the text
// 1 2 3 gives the one element (1, 2).
template <typename T>
RefPtr<ConstRefArray<T>> readArray(const char* text)
{
    const char* pos = text;
    DynArray<T> items;
    readItems(pos, text + std::strlen(text), items);
    return items.release();
}

// Scalar components: the first one that is missing or fails, and all after it, read as 0.
template <typename T>
void readScalarComponents(const char* text, T* components, int count)
{
    const char* pos = text;
    const char* end = text + std::strlen(text);
    // Zeros go in first because the loop below may stop before it reaches every component.
    for (int i = 0; i < count; ++i)
        components[i] = T(0);
    for (int i = 0; i < count; ++i)
    {
        if (!readElement(pos, end, components[i]))
        {
            // The failed read may have touched this component, so it is cleared again: 1 x 3 gives
            // 1 0 0, and the 3 is not reached.
            components[i] = T(0);
            break;
        }
    }
}

// Derives the component count from the sizes, so V must consist of T components only, starting at
// x: a Vec3<float> gives 12 / 4 = 3.
template <typename V, typename T>
V readScalarVec(const char* text)
{
    V value;
    readScalarComponents(text, &value.x, int(sizeof(V) / sizeof(T)));
    return value;
}

// The element type follows the type argument, not the attribute. An array that does not fit the
// attribute is refused by the setter with an error line.
void setArrayFromText(AttributeValue& value, AttributeType type, const char* text)
{
    switch (type)
    {
        case AT_BOOL: value.setBoolArray(readArray<bool>(text)); break;
        case AT_INT: value.setIntArray(readArray<int>(text)); break;
        case AT_INT2: value.setInt2Array(readArray<Vec2<int>>(text)); break;
        case AT_INT3: value.setInt3Array(readArray<Vec3<int>>(text)); break;
        case AT_INT4: value.setInt4Array(readArray<Vec4<int>>(text)); break;
        case AT_FLOAT: value.setFloatArray(readArray<float>(text)); break;
        case AT_FLOAT2: value.setFloat2Array(readArray<Vec2<float>>(text)); break;
        case AT_FLOAT3: value.setFloat3Array(readArray<Vec3<float>>(text)); break;
        case AT_FLOAT4: value.setFloat4Array(readArray<Vec4<float>>(text)); break;
        case AT_MATRIX: value.setMatrixArray(readArray<Matrix<float>>(text)); break;
        case AT_BYTE: value.setByteArray(readArray<unsigned char>(text)); break;
        case AT_STRING:
        case AT_FILENAME:
        {
            const std::vector<std::string> items = splitStringItems(text);
            value.setStringArray(copyStringArray(items.data(), items.size()));
            break;
        }
        default: break;
    }
}

void setScalarFromText(AttributeValue& value, AttributeType type, const char* text)
{
    // The table belongs to the stored type while type gives the syntax: -2.9 read as AT_FLOAT into
    // an int attribute is converted by the table and stored as -2.
    const AttributeValueOps& ops = *value.info->ops;
    switch (type)
    {
        case AT_BOOL:
        {
            const char* pos = text;
            ops.setBoolOp(value, readBoolWord(pos, text + std::strlen(text)));
            break;
        }
        // A single number goes through a two-component read and takes x; a second number in the
        // text is ignored.
        case AT_INT: ops.setIntOp(value, readScalarVec<Vec2<int>, int>(text).x); break;
        case AT_INT2: ops.setInt2Op(value, readScalarVec<Vec2<int>, int>(text)); break;
        case AT_INT3: ops.setInt3Op(value, readScalarVec<Vec3<int>, int>(text)); break;
        case AT_INT4: ops.setInt4Op(value, readScalarVec<Vec4<int>, int>(text)); break;
        case AT_FLOAT: ops.setFloatOp(value, readScalarVec<Vec2<float>, float>(text).x); break;
        case AT_FLOAT2: ops.setFloat2Op(value, readScalarVec<Vec2<float>, float>(text)); break;
        case AT_FLOAT3: ops.setFloat3Op(value, readScalarVec<Vec3<float>, float>(text)); break;
        case AT_FLOAT4: ops.setFloat4Op(value, readScalarVec<Vec4<float>, float>(text)); break;
        case AT_MATRIX:
        {
            Matrix<float> m;
            readScalarComponents(text, &m.m[0].x, 12);
            ops.setMatrixOp(value, m);
            break;
        }
        case AT_BYTE:
        {
            unsigned char byte = 0;
            readScalarComponents(text, &byte, 1);
            ops.setByteOp(value, byte);
            break;
        }
        case AT_STRING:
        // The size counts the terminator, so empty text has size 1, which the text table treats as
        // no text.
        case AT_FILENAME: ops.setStringOp(value, text, std::strlen(text) + 1); break;
        default: break;
    }
}
} // namespace attributeFromTextDetail

void setAttributeFromString(AttributeContainer& container, uint32_t index, AttributeType type, const char* text)
{
    AttributeValue& value = container.valueByIndex(index);
    if (text == nullptr)
        text = "";
    // Must be settled before the branches, since both switch on type and would set nothing for
    // AT_UNKNOWN.
    if (type == AT_UNKNOWN)
        type = value.info->type;
    if (value.info->isArray)
        attributeFromTextDetail::setArrayFromText(value, type, text);
    else
        attributeFromTextDetail::setScalarFromText(value, type, text);
    // Comes after the setters, so the container sees the dirty mark they leave on the value.
    container.noteWrite(value);
}

void setAttributeFromString(NodeItem* item, uint32_t index, AttributeType type, const char* text)
{
    NodeItem& target = item != nullptr ? *item : nullItem();
    setAttributeFromString(target.attributes(), index, type, text);
}

// Skips blanks, then reads either a quoted or a bare item. A quote matters only at the start of an
// item, so x"y stays one item with its quote, while two quotes with nothing between them give an
// empty item.
std::vector<std::string> splitStringItems(const char* text)
{
    std::vector<std::string> items;
    if (text == nullptr)
        return items;
    const char* p = text;
    while (true)
    {
        while (*p != '\0' && NumberText::isBlank(*p))
            ++p;
        if (*p == '\0')
            break;
        std::string item;
        if (*p == '"')
        {
            ++p;
            while (*p != '\0')
            {
                if (*p == '"')
                {
                    // Looking at p[1] stays inside the text: *p is a quote, so the terminator
                    // comes at p[1] at the earliest.
                    if (p[1] != '"')
                        break;
                    ++p; // a doubled quote stands for one
                }
                item += *p++;
            }
            items.push_back(std::move(item));
            if (*p == '\0')
                break; // not closed: it took the rest of the text
            // Steps over the closing quote. No blank is required after it, so text that follows
            // directly starts a new item.
            ++p;
            continue;
        }
        while (*p != '\0' && !NumberText::isBlank(*p))
            item += *p++;
        items.push_back(std::move(item));
    }
    return items;
}

bool readBoolWord(const char*& pos, const char* end)
{
    // Without a word, readElement returns before it writes value, which is how missing text
    // becomes true.
    bool value = true;
    attributeFromTextDetail::readElement(pos, end, value);
    return value;
}

void readInt2Items(const char*& pos, const char* end, DynArray<Zizuza::Vec2<int>>& out)
{
    attributeFromTextDetail::readItems(pos, end, out);
}
void readInt3Items(const char*& pos, const char* end, DynArray<Zizuza::Vec3<int>>& out)
{
    attributeFromTextDetail::readItems(pos, end, out);
}
void readInt4Items(const char*& pos, const char* end, DynArray<Zizuza::Vec4<int>>& out)
{
    attributeFromTextDetail::readItems(pos, end, out);
}
void readFloat2Items(const char*& pos, const char* end, DynArray<Zizuza::Vec2<float>>& out)
{
    attributeFromTextDetail::readItems(pos, end, out);
}
void readFloat3Items(const char*& pos, const char* end, DynArray<Zizuza::Vec3<float>>& out)
{
    attributeFromTextDetail::readItems(pos, end, out);
}
void readFloat4Items(const char*& pos, const char* end, DynArray<Zizuza::Vec4<float>>& out)
{
    attributeFromTextDetail::readItems(pos, end, out);
}

void readMatrix(const char*& pos, const char* end, float values[12])
{
    // Cleared first so that the values after the one that stops the loop are defined: 1 2 3 fills
    // three and leaves nine zeros.
    for (int i = 0; i < 12; ++i)
        values[i] = 0.0f;
    for (int i = 0; i < 12; ++i)
        if (!NumberText::readFloat(pos, end, values[i]))
            break;
}
