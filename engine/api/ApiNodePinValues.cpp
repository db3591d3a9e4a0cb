// The pin value family of the node interface: nine value types, each read as a result, read
// into the caller's variable and written, by pin id, name and index. The node system's typed
// pin readers and writers do the work (linkers, types, ranges, enums); this file finds the pin
// and writes the optional lines.
#include "api/ApiEditLock.h"
#include "api/ApiPinAccess.h"
#include "api/zizuza.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/NodeItem.h"

using namespace apiPinAccess;

namespace Zizuza
{
namespace apiNodePinValuesDetail
{
// Texts have no typed writer of the node system: the value node's A_VALUE takes them.
void writeString(NodePin& pin, const char* text, EvaluationMode mode)
{
    if (pin.type() != PT_STRING)
    {
        Log::error("Can't write string to %s", describeItemOwner(&pin).c_str());
        return;
    }
    Node* valueNode = pin.inputNode();
    if (valueNode == nullptr)
        return;
    AttributeValue* value = valueNode->attributes().find(A_VALUE);
    if (value == nullptr)
    {
        reportInvalidAttributeId(A_VALUE);
        return;
    }
    value->setString(text);
    valueNode->attributes().noteWrite(*value);
    if (mode != 0)
        valueNode->evaluate(false);
}

// The reader and writer of each value type.
template <typename T>
struct PinAccess;

#define ZIZUZA_PIN_ACCESS(T, READ, WRITE)                                                              \
    template <>                                                                                        \
    struct PinAccess<T>                                                                                \
    {                                                                                                  \
        static T read(const NodePin& pin) { return pin.READ(); }                                      \
        static void write(NodePin& pin, const T& value, EvaluationMode mode) { pin.WRITE(value, mode); } \
    };
ZIZUZA_PIN_ACCESS(bool, readBool, writeBool)
ZIZUZA_PIN_ACCESS(float, readFloat, writeFloat)
ZIZUZA_PIN_ACCESS(Vec2<float>, readFloat2, writeFloat2)
ZIZUZA_PIN_ACCESS(Vec3<float>, readFloat3, writeFloat3)
ZIZUZA_PIN_ACCESS(int, readInt, writeInt)
ZIZUZA_PIN_ACCESS(Vec2<int>, readInt2, writeInt2)
ZIZUZA_PIN_ACCESS(Vec3<int>, readInt3, writeInt3)
ZIZUZA_PIN_ACCESS(Matrix<float>, readMatrix, writeMatrix)
#undef ZIZUZA_PIN_ACCESS

template <>
struct PinAccess<const char*>
{
    static const char* read(const NodePin& pin) { return pin.readString(); }
    static void write(NodePin& pin, const char* value, EvaluationMode mode) { writeString(pin, value, mode); }
};

template <typename T, typename Address>
T readPin(const ApiNode* self, Address address)
{
    return PinAccess<T>::read(queriedPin(self, address));
}

template <typename T, typename Address>
void writePin(ApiNode* self, Address address, const T& value, bool evaluate)
{
    const auto edit = apiEditLock::hold();
    if (apiItemAccess::loggingWrites())
    {
        NodePin& pin = resolvePin(nodeOf(self), address);
        if (isNullPin(pin))
            reportMissingPin(self, address);
        else
            Log::prefixed(LogFlags::apiNodeSystemPrefix, "setting value of %s via %s to %s",
                          describeItem(pin.inputNode()).c_str(), describeItemOwner(&pin).c_str(),
                          apiItemAccess::valueText(value).c_str());
    }
    PinAccess<T>::write(resolvePin(nodeOf(self), address), value, evaluate ? 3 : 0);
}
} // namespace apiNodePinValuesDetail

using apiNodePinValuesDetail::readPin;
using apiNodePinValuesDetail::writePin;

#define ZIZUZA_PIN_VALUE(Suffix, T, In)                                                                \
    T ApiNode::getPin##Suffix(PinId id) const { return readPin<T>(this, PinById{id}); }                   \
    T ApiNode::getPin##Suffix(const char* pinName) const { return readPin<T>(this, PinByName{pinName}); } \
    T ApiNode::getPin##Suffix##Ix(unsigned int index) const { return readPin<T>(this, PinByIndex{index}); } \
    void ApiNode::getPinValue(PinId id, T& value) const { value = readPin<T>(this, PinById{id}); }        \
    void ApiNode::getPinValue(const char* pinName, T& value) const                                     \
    {                                                                                                  \
        value = readPin<T>(this, PinByName{pinName});                                                     \
    }                                                                                                  \
    void ApiNode::getPinValueIx(unsigned int index, T& value) const                                    \
    {                                                                                                  \
        value = readPin<T>(this, PinByIndex{index});                                                      \
    }                                                                                                  \
    void ApiNode::setPinValue(PinId id, In value, bool evaluate) { writePin<T>(this, PinById{id}, value, evaluate); } \
    void ApiNode::setPinValue(const char* pinName, In value, bool evaluate)                            \
    {                                                                                                  \
        writePin<T>(this, PinByName{pinName}, value, evaluate);                                           \
    }                                                                                                  \
    void ApiNode::setPinValueIx(unsigned int index, In value, bool evaluate)                           \
    {                                                                                                  \
        writePin<T>(this, PinByIndex{index}, value, evaluate);                                            \
    }

ZIZUZA_PIN_VALUE(Bool, bool, bool)
ZIZUZA_PIN_VALUE(Float, float, float)
ZIZUZA_PIN_VALUE(Float2, Vec2<float>, Vec2<float>)
ZIZUZA_PIN_VALUE(Float3, Vec3<float>, Vec3<float>)
ZIZUZA_PIN_VALUE(Int, int, int)
ZIZUZA_PIN_VALUE(Int2, Vec2<int>, Vec2<int>)
ZIZUZA_PIN_VALUE(Int3, Vec3<int>, Vec3<int>)
ZIZUZA_PIN_VALUE(Matrix, Matrix<float>, const Matrix<float>&)
ZIZUZA_PIN_VALUE(String, const char*, const char*)
#undef ZIZUZA_PIN_VALUE
} // namespace Zizuza
