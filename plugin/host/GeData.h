// One typed value of a container or parameter. Reads with another type's accessor convert
// between the numeric types (bool, int, float): floats to ints truncate and saturate, NaN gives
// 0; any other mismatch gives the zero value of the type asked for.
#pragma once

#include <memory>
#include <variant>
#include <vector>

#include "BaseLink.h"
#include "BaseTime.h"
#include "CustomDataType.h"
#include "Filename.h"
#include "Matrix64.h"
#include "String.h"

class BaseContainer;
class BaseList2D;
class BaseDocument;

enum DEFAULTVALUETYPE { DEFAULTVALUE };

class GeData
{
public:
    GeData() = default;
    GeData(Int32 v) : value_(v), type_(DA_LONG_ID) {}
    GeData(Int64 v) : value_(v), type_(DA_LLONG_ID) {}
    GeData(Float v) : value_(v), type_(DA_REAL_ID) {}
    GeData(const Vector64& v) : value_(v), type_(DA_VECTOR_ID) {}
    GeData(const Matrix64& v) : value_(v), type_(DA_MATRIX_ID) {}
    GeData(const String& v) : value_(v), type_(DA_STRING_ID) {}
    GeData(const char* v) : value_(String(v)), type_(DA_STRING_ID) {}
    GeData(const Filename& v) : value_(v), type_(DA_FILENAME_ID) {}
    GeData(const BaseTime& v) : value_(v), type_(DA_TIME_ID) {}
    GeData(const BaseContainer& v);
    GeData(BaseList2D* link);
    GeData(const BaseLink& link) : value_(link), type_(DA_ALIASLINK_ID) {}
    GeData(Int32 type, const CustomDataType& data);
    // The default value of a type; nil when the type is a custom type nobody registered.
    GeData(Int32 type, DEFAULTVALUETYPE);
    GeData(const GeData& o);
    GeData& operator=(const GeData& o);
    GeData(GeData&&) noexcept = default;
    GeData& operator=(GeData&&) noexcept = default;
    ~GeData();

    Int32 GetType() const { return type_; }
    void SetVoid(void* p)
    {
        value_ = p;
        type_ = DA_VOID_ID;
    }
    void SetInt32(Int32 v) { *this = GeData(v); }
    void SetFloat(Float v) { *this = GeData(v); }

    // Any non-zero number is true; NaN is false.
    Bool GetBool() const;
    Int32 GetInt32() const;
    Int64 GetInt64() const;
    Float GetFloat() const;
    void* GetVoid() const;
    Vector64 GetVector() const;
    Matrix64 GetMatrix() const;
    String GetString() const;
    Filename GetFilename() const;
    BaseTime GetTime() const;
    // Null when the value is no container.
    BaseContainer* GetContainer() const;
    // Null when the value is no link.
    BaseLink* GetBaseLink() const;
    BaseList2D* GetLink(const BaseDocument* doc, Int32 instanceOf = 0) const;
    // Null unless the value is custom data of that type.
    CustomDataType* GetCustomDataType(Int32 type) const;

    bool operator==(const GeData& o) const;
    bool operator!=(const GeData& o) const { return !(*this == o); }

    // Type ids (DA_... in HostIds.h), kept here so this header stands alone.
    static constexpr Int32 DA_NIL_ID = 0, DA_VOID_ID = 14, DA_LONG_ID = 15, DA_LLONG_ID = 16, DA_REAL_ID = 19,
                           DA_TIME_ID = 22, DA_VECTOR_ID = 23, DA_MATRIX_ID = 25, DA_CONTAINER_ID = 129,
                           DA_STRING_ID = 130, DA_FILENAME_ID = 131, DA_ALIASLINK_ID = 133;

private:
    struct Custom
    {
        std::unique_ptr<CustomDataType> data;
    };
    struct Container
    {
        std::unique_ptr<BaseContainer> data;
    };
    using Value = std::variant<std::monostate, void*, Int32, Int64, Float, BaseTime, Vector64, Matrix64, String, Filename,
                               Container, BaseLink, Custom>;
    mutable Value value_;
    Int32 type_ = DA_NIL_ID;
};
