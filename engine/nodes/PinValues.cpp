// Typed reading and writing of the value behind a pin: the A_VALUE attribute of the value node
// the pin reads, clamped to the pin's ranges, snapped to its enum values, converted between a
// float and a colour for texture pins.
#include <algorithm>

#include "base/Log.h"
#include "nodes/AttributeContainer.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/NodeTypeRegistry.h"

namespace pinValuesDetail
{
using Zizuza::Vec2;
using Zizuza::Vec3;

// If low exceeds high the result is high, whereas std::clamp leaves that case undefined.
template <typename T>
T clampTo(T value, T low, T high)
{
    return std::min(std::max(value, low), high);
}

// The weights add up to 1, so a grey colour (v, v, v) yields v again, apart from rounding. Turning
// a float into a grey and back therefore keeps its value.
float luminance(const Vec3<float>& colour)
{
    return 0.3086f * colour.x + 0.6094f * colour.y + 0.082f * colour.z;
}

// The component index must be 0 to 2. A component left at its defaults has limits 0 and 0, so
// reading a vector from a scalar pin gives 0 for the extra components.
float clampFloatComponent(const FloatRangeInfo& range, int component, float value)
{
    return clampTo(value, range.components[component].minimum, range.components[component].maximum);
}

int32_t clampIntComponent(const IntRangeInfo& range, int component, int32_t value)
{
    return clampTo(value, range.components[component].minimum, range.components[component].maximum);
}

float clampTexture(const TexturePinDefault& texture, float value)
{
    return clampTo(value, texture.minimum, texture.maximum);
}

// The smallest enum value not below the given one; past the end the largest, or the default
// when the list is empty.
int32_t snapToEnum(const EnumPinInfo& info, int32_t value)
{
    // The index is ordered by enum value. With the values 0, 2 and 5, an input of 3 gives 5 and an
    // input of 1 gives 2: it rounds upward, not to the nearest. An input of 9 runs past the end
    // and falls to the largest, 5.
    auto found = info.valueIndex.lower_bound(value);
    if (found != info.valueIndex.end())
        return found->first;
    // The emptiness test protects rbegin, which must not be dereferenced on an empty index.
    if (info.count != 0 && !info.valueIndex.empty())
        return info.valueIndex.rbegin()->first;
    return info.defaultValue;
}

// The format must hold exactly one %s, which receives the description of the pin's owner. The
// temporary string lives until reportError returns, so its c_str stays valid for the call.
void refuse(const char* format, const NodePin& pin)
{
    reportError(format, describeItemOwner(&pin).c_str());
}

// The A_VALUE of a texture value node, or null (silently) when it has none.
AttributeValue* textureValue(Node& node)
{
    return node.attributes().find(A_VALUE);
}

// Reads go through the const view: they never give the value node a value of its own.
const AttributeValue* textureValue(const Node& node)
{
    return node.attributes().find(A_VALUE);
}

// Call this after the value has been set. The write is noted before any evaluation starts. Mode 0
// stops at the note; other modes evaluate the node, with true passed only for mode 4.
void finishWrite(Node& valueNode, AttributeValue& value, EvaluationMode mode)
{
    valueNode.attributes().noteWrite(value);
    if (mode != 0)
        valueNode.evaluate(mode == 4);
}
} // namespace pinValuesDetail

// The readers and writers below all reach their node through here. Null is a normal answer:
// numeric, bool and enum readers then give the pin's default, and writers do nothing.
Node* NodePin::valueNode() const
{
    return inputNode();
}

// A pin of the wrong type is reported and reads as false, while a missing node silently gives the
// default.
bool NodePin::readBool() const
{
    if (type() != PT_BOOL)
    {
        pinValuesDetail::refuse("Can't read bool from %s", *this);
        return false;
    }
    const Node* node = valueNode();
    return node ? node->attributes().valueById(A_VALUE).getBool() : pinInfo->boolDefaultValue;
}

float NodePin::readFloat() const
{
    using namespace pinValuesDetail;
    // The node is looked up only for the accepted types; a refused pin goes straight to the report
    // at the end.
    const Node* node = type() == PT_FLOAT || type() == PT_TEXTURE ? valueNode() : nullptr;
    if (type() == PT_FLOAT)
    {
        // The default is returned as it stands; only values that come from a node are clamped.
        if (!node)
            return pinInfo->floatRange.defaultValue[0];
        return clampFloatComponent(pinInfo->floatRange, 0, node->attributes().valueById(A_VALUE).getFloat());
    }
    if (type() == PT_TEXTURE)
    {
        const TexturePinDefault& texture = pinInfo->textureDefault;
        // A texture node without A_VALUE is treated like no node at all and gives the default. The
        // lookup used for float pins would report the missing id instead.
        const AttributeValue* value = node ? textureValue(*node) : nullptr;
        if (!value)
            return texture.value[0];
        if (value->info->type == AT_FLOAT3)
        {
            Vec3<float> colour = value->getFloat3();
            // Clamp first, then reduce to one number. With limits 0 to 1, the colour (2, 0, 0)
            // becomes (1, 0, 0) and reads as 0.3086; the other order would give 0.6172.
            for (int i = 0; i < 3; ++i)
                colour[i] = clampTexture(texture, colour[i]);
            return luminance(colour);
        }
        return clampTexture(texture, value->getFloat());
    }
    refuse("Can't read float from %s", *this);
    return 0.0f;
}

Zizuza::Vec2<float> NodePin::readFloat2() const
{
    using namespace pinValuesDetail;
    const Node* node = type() == PT_FLOAT || type() == PT_TEXTURE ? valueNode() : nullptr;
    if (type() == PT_FLOAT)
    {
        const FloatRangeInfo& range = pinInfo->floatRange;
        if (!node)
            return {range.defaultValue[0], range.defaultValue[1]};
        const Vec2<float> v = node->attributes().valueById(A_VALUE).getFloat2();
        // Each component has its own limits on a float pin, while a texture pin applies one pair
        // to all of them.
        return {clampFloatComponent(range, 0, v.x), clampFloatComponent(range, 1, v.y)};
    }
    if (type() == PT_TEXTURE)
    {
        const TexturePinDefault& texture = pinInfo->textureDefault;
        const AttributeValue* value = node ? textureValue(*node) : nullptr;
        if (!value)
            return {texture.value[0], texture.value[1]};
        const Vec2<float> v = value->getFloat2();
        return {clampTexture(texture, v.x), clampTexture(texture, v.y)};
    }
    refuse("Can't read float_2 from %s", *this);
    return {0.0f, 0.0f};
}

Zizuza::Vec3<float> NodePin::readFloat3() const
{
    using namespace pinValuesDetail;
    const Node* node = type() == PT_FLOAT || type() == PT_TEXTURE ? valueNode() : nullptr;
    if (type() == PT_FLOAT)
    {
        const FloatRangeInfo& range = pinInfo->floatRange;
        if (!node)
            return {range.defaultValue[0], range.defaultValue[1], range.defaultValue[2]};
        Vec3<float> v = node->attributes().valueById(A_VALUE).getFloat3();
        for (int i = 0; i < 3; ++i)
            v[i] = clampFloatComponent(range, i, v[i]);
        return v;
    }
    if (type() == PT_TEXTURE)
    {
        const TexturePinDefault& texture = pinInfo->textureDefault;
        const AttributeValue* value = node ? textureValue(*node) : nullptr;
        if (!value)
            return {texture.value[0], texture.value[1], texture.value[2]};
        // The counterpart of the luminance in readFloat: a stored 0.5 reads as (0.5, 0.5, 0.5). It
        // is clamped once, before being spread.
        if (value->info->type == AT_FLOAT)
        {
            const float grey = clampTexture(texture, value->getFloat());
            return {grey, grey, grey};
        }
        Vec3<float> v = value->getFloat3();
        for (int i = 0; i < 3; ++i)
            v[i] = clampTexture(texture, v[i]);
        return v;
    }
    refuse("Can't read float_3 from %s", *this);
    return {0.0f, 0.0f, 0.0f};
}

int32_t NodePin::readInt() const
{
    using namespace pinValuesDetail;
    if (type() == PT_INT)
    {
        const Node* node = valueNode();
        if (!node)
            return pinInfo->intRange.defaultValue[0];
        return clampIntComponent(pinInfo->intRange, 0, node->attributes().valueById(A_VALUE).getInt());
    }
    if (type() == PT_ENUM)
    {
        const Node* node = valueNode();
        if (!node)
            return pinInfo->enumeration.defaultValue;
        // Snapped on reading as well as on writing, so a stored number that is not in the enum
        // still yields a listed value as long as the list has entries. The stored number itself
        // stays unchanged.
        return snapToEnum(pinInfo->enumeration, node->attributes().valueById(A_VALUE).getInt());
    }
    refuse("Can't read int from %s", *this);
    return 0;
}

Zizuza::Vec2<int> NodePin::readInt2() const
{
    using namespace pinValuesDetail;
    // Enum pins are refused here, although readInt accepts them: an enum has a single value.
    if (type() != PT_INT)
    {
        refuse("Can't read int32_2 from %s", *this);
        return {0, 0};
    }
    const IntRangeInfo& range = pinInfo->intRange;
    const Node* node = valueNode();
    if (!node)
        return {range.defaultValue[0], range.defaultValue[1]};
    const Vec2<int> v = node->attributes().valueById(A_VALUE).getInt2();
    return {clampIntComponent(range, 0, v.x), clampIntComponent(range, 1, v.y)};
}

Zizuza::Vec3<int> NodePin::readInt3() const
{
    using namespace pinValuesDetail;
    if (type() != PT_INT)
    {
        refuse("Can't read int32_3 from %s", *this);
        return {0, 0, 0};
    }
    const IntRangeInfo& range = pinInfo->intRange;
    const Node* node = valueNode();
    if (!node)
        return {range.defaultValue[0], range.defaultValue[1], range.defaultValue[2]};
    Vec3<int> v = node->attributes().valueById(A_VALUE).getInt3();
    // Clamps the local copy; the node keeps what it stored.
    for (int i = 0; i < 3; ++i)
        v[i] = clampIntComponent(range, i, v[i]);
    return v;
}

// Never returns null: a refused pin, a missing node and a null text all give an empty string.
// Strings have no default from the pin info here.
const char* NodePin::readString() const
{
    if (type() != PT_STRING)
    {
        pinValuesDetail::refuse("Can't read string from %s", *this);
        return "";
    }
    const Node* node = valueNode();
    if (!node)
        return "";
    const char* text = node->attributes().valueById(A_VALUE).getString();
    return text ? text : "";
}

// Relies on readString never returning null, since building a std::string from null is undefined.
// The copy does not depend on the storage behind the pointer.
std::string NodePin::readStringCopy() const
{
    return readString();
}

// Null has two causes: a refused type, which is reported with the given format, and a pin without
// a node, which is silent. Callers need not tell them apart.
Node* NodePin::writableValueNode(bool typeAccepted, const char* refusal) const
{
    if (!typeAccepted)
    {
        pinValuesDetail::refuse(refusal, *this);
        return nullptr;
    }
    return valueNode();
}

namespace pinValuesDetail
{
// Texture value nodes without A_VALUE are skipped silently; others report the missing id and
// are answered by the null value, which takes no write.
AttributeValue* writeTarget(Node* node, bool texture)
{
    // Passes on the null from writableValueNode, so a writer needs just one check, on the target.
    if (!node)
        return nullptr;
    // For non-texture pins this is the address of a reference, so the result is null only when the
    // node is.
    return texture ? textureValue(*node) : &node->attributes().valueById(A_VALUE);
}
} // namespace pinValuesDetail

void NodePin::writeBool(bool value, EvaluationMode mode)
{
    Node* node = writableValueNode(type() == PT_BOOL, "Can't write bool to %s");
    // A target implies a node, which is why the node can be dereferenced below without a check of
    // its own. A write that finds no target is neither noted nor evaluated.
    if (AttributeValue* target = pinValuesDetail::writeTarget(node, false))
    {
        target->setBool(value);
        pinValuesDetail::finishWrite(*node, *target, mode);
    }
}

void NodePin::writeFloat(float value, EvaluationMode mode)
{
    using namespace pinValuesDetail;
    Node* node = writableValueNode(type() == PT_FLOAT || type() == PT_TEXTURE, "Can't write float to %s");
    AttributeValue* target = writeTarget(node, type() == PT_TEXTURE);
    // Covers a refused type, a missing node and a texture node without A_VALUE. Past this point
    // the type is float or texture, so the else branch below means texture.
    if (!target)
        return;
    if (type() == PT_FLOAT)
        target->setFloat(clampFloatComponent(pinInfo->floatRange, 0, value));
    else
    {
        const float v = clampTexture(pinInfo->textureDefault, value);
        // Written as a grey. If the node holds it as a colour, readFloat returns v again, apart
        // from rounding, because the luminance weights add up to 1.
        target->setFloat3({v, v, v});
    }
    finishWrite(*node, *target, mode);
}

void NodePin::writeFloat2(Zizuza::Vec2<float> value, EvaluationMode mode)
{
    using namespace pinValuesDetail;
    Node* node = writableValueNode(type() == PT_FLOAT || type() == PT_TEXTURE, "Can't write float_2 to %s");
    AttributeValue* target = writeTarget(node, type() == PT_TEXTURE);
    if (!target)
        return;
    if (type() == PT_FLOAT)
    {
        const FloatRangeInfo& range = pinInfo->floatRange;
        target->setFloat2({clampFloatComponent(range, 0, value.x), clampFloatComponent(range, 1, value.y)});
    }
    else
    {
        const TexturePinDefault& texture = pinInfo->textureDefault;
        // The value is stored as a colour with three components, so the one the caller did not
        // supply is written as 0.
        target->setFloat3({clampTexture(texture, value.x), clampTexture(texture, value.y), 0.0f});
    }
    finishWrite(*node, *target, mode);
}

void NodePin::writeFloat3(Zizuza::Vec3<float> value, EvaluationMode mode)
{
    using namespace pinValuesDetail;
    Node* node = writableValueNode(type() == PT_FLOAT || type() == PT_TEXTURE, "Can't write float_3 to %s");
    AttributeValue* target = writeTarget(node, type() == PT_TEXTURE);
    if (!target)
        return;
    // The value was passed by copy, so clamping in place does not touch the caller's vector.
    for (int i = 0; i < 3; ++i)
        value[unsigned(i)] = type() == PT_FLOAT ? clampFloatComponent(pinInfo->floatRange, i, value[unsigned(i)])
                                                : clampTexture(pinInfo->textureDefault, value[unsigned(i)]);
    // A node that holds a single float gets the luminance of the clamped colour, in the same order
    // as readFloat. With limits 0 to 1, (2, 0.5, 0) becomes (1, 0.5, 0) and is stored as about
    // 0.6133.
    if (type() == PT_TEXTURE && target->info->type == AT_FLOAT)
        target->setFloat(luminance(value));
    else
        target->setFloat3(value);
    finishWrite(*node, *target, mode);
}

void NodePin::writeInt(int32_t value, EvaluationMode mode)
{
    using namespace pinValuesDetail;
    Node* node = writableValueNode(type() == PT_INT || type() == PT_ENUM, "Can't write int to %s");
    if (AttributeValue* target = writeTarget(node, false))
    {
        // Only int and enum pins get this far, so anything but int is an enum. With the enum
        // values 0, 2 and 5, writing 3 stores 5.
        target->setInt(type() == PT_INT ? clampIntComponent(pinInfo->intRange, 0, value)
                                        : snapToEnum(pinInfo->enumeration, value));
        finishWrite(*node, *target, mode);
    }
}

void NodePin::writeInt2(Zizuza::Vec2<int> value, EvaluationMode mode)
{
    using namespace pinValuesDetail;
    Node* node = writableValueNode(type() == PT_INT, "Can't write int32_2 to %s");
    if (AttributeValue* target = writeTarget(node, false))
    {
        const IntRangeInfo& range = pinInfo->intRange;
        // Stored already clamped, so evaluation in finishWrite sees the limited value. On a scalar
        // pin whose second component was left at its defaults, y is stored as 0.
        target->setInt2({clampIntComponent(range, 0, value.x), clampIntComponent(range, 1, value.y)});
        finishWrite(*node, *target, mode);
    }
}

void NodePin::writeInt3(Zizuza::Vec3<int> value, EvaluationMode mode)
{
    using namespace pinValuesDetail;
    Node* node = writableValueNode(type() == PT_INT, "Can't write int32_3 to %s");
    if (AttributeValue* target = writeTarget(node, false))
    {
        // All three components are clamped before the single store, so the node never holds a
        // partly clamped vector.
        for (int i = 0; i < 3; ++i)
            value[unsigned(i)] = clampIntComponent(pinInfo->intRange, i, value[unsigned(i)]);
        target->setInt3(value);
        finishWrite(*node, *target, mode);
    }
}
