#pragma once
// The typed value through which engine objects, script components and render results are
// described to scripts, and the array of such values that a property entry may hold. A value
// converts nothing between types: a getter asked for another type than the value holds reports
// the mismatch and answers that type's default, so a caller's mistake never ends the process.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "image/ImageBuffer.h"
#include "nodes/RefCounter.h"

namespace Zizuza
{
class ApiItem;
class ApiItemArray;
class ApiNode;
class ApiNodeArray;
class ApiNodeGraph;
} // namespace Zizuza

class LuaComponent;

// A function of a script, kept as its reference in the registry of the script's Lua state.
struct LuaFunctionRef
{
    // Lua's "no reference".
    static constexpr int32_t none = -2;
    int32_t ref = none;

    // -1 is Lua's reference of nil.
    bool isValid() const { return ref != -1 && ref != none; }
};

class LuaValue
{
public:
    enum Type : int32_t
    {
        BOOLEAN = 1,
        INTEGER = 2,
        FLOAT = 3,
        STRING = 4,
        FUNCTION = 5,
        APINODE = 6,
        APINODEGRAPH = 7,
        APIITEM = 8,
        COMPONENT = 9,
        IMAGE = 10,
        POINTER = 11,
    };

    // The default value of the type; a code outside BOOLEAN..POINTER is reported and kept.
    explicit LuaValue(Type type);
    LuaValue(bool value);
    LuaValue(int32_t value);
    LuaValue(uint32_t value);
    LuaValue(float value);
    // A null text gives the empty text.
    LuaValue(const char* text);
    LuaValue(const std::string& text);
    LuaValue(LuaFunctionRef function);
    LuaValue(Zizuza::ApiNode* node);
    LuaValue(Zizuza::ApiNodeGraph* graph);
    LuaValue(Zizuza::ApiItem* item);
    LuaValue(LuaComponent* component);
    LuaValue(const RefPtr<ImageBuffer>& image);
    // POINTER: the address is kept unchecked.
    LuaValue(const void* pointer);

    Type type() const { return valueType; }
    int luaType() const { return luaType(valueType); }
    // The Lua type code of the type; -1 (no value) outside BOOLEAN..POINTER.
    static int luaType(Type type);
    static const char* typeName(Type type);

    bool getBool() const;
    int32_t getInt() const;
    float getFloat() const;
    // Valid while the value is neither changed nor destroyed.
    const char* getString() const;
    int32_t getFunction() const;
    Zizuza::ApiNode* getNode() const;
    Zizuza::ApiNodeGraph* getNodeGraph() const;
    Zizuza::ApiItem* getItem() const;
    LuaComponent* getComponent() const;
    RefPtr<ImageBuffer> getImage() const;
    void* getPointer() const { return pointer; }
    // Reports a value of another type; nothing else.
    void checkType(Type expected) const;

    // At most 999 characters.
    std::string toString() const;

private:
    using Content = std::variant<bool, int32_t, float, std::string, LuaFunctionRef, Zizuza::ApiNodeGraph*,
                                 Zizuza::ApiNode*, Zizuza::ApiItem*, LuaComponent*, RefPtr<ImageBuffer>>;

    Type valueType;
    Content value;
    void* pointer = nullptr;

    // The content when the value has the type; the report and null otherwise.
    template <typename T>
    const T* contentIf(Type expected) const;
};

class LuaValueArray
{
public:
    // count copies of the type's default.
    LuaValueArray(size_t count = 0, LuaValue::Type type = LuaValue::INTEGER);
    explicit LuaValueArray(const Zizuza::ApiItemArray& items);
    explicit LuaValueArray(const Zizuza::ApiNodeArray& nodes);
    LuaValueArray(const int32_t* values, size_t count);
    explicit LuaValueArray(const std::vector<std::string>& texts);

    static LuaValueArray fromInt2(const int32_t* values);
    static LuaValueArray fromInt4(const int32_t* values);
    static LuaValueArray fromUInt2(const uint32_t* values);
    static LuaValueArray fromFloat2(const float* values);
    static LuaValueArray fromFloat4(const float* values);

    size_t size() const { return values.size(); }
    bool isEmpty() const { return values.empty(); }
    LuaValue::Type type() const { return elementType; }
    int luaType() const { return LuaValue::luaType(elementType); }

    // An index past the end is reported and answers a value of the array's type's default,
    // without reading outside the array.
    const LuaValue& at(size_t index) const;
    // An index past the end is reported and stores nothing. A value of another type is reported
    // and stored all the same.
    void set(size_t index, const LuaValue& value);

    std::string toString() const;

private:
    LuaValue::Type elementType;
    std::vector<LuaValue> values;
};
