/*
 * Holds a value in a variant beside a type id, and the two have to change together: the numeric
 * reads pick the alternative by the id, and a mismatch would make std::get throw. Containers and
 * custom data sit behind unique_ptr, so copying a value copies them in full. Because the variant
 * is mutable, const reads can hand out writable pointers to the contents; these remain owned by
 * the value and end when it is reassigned or destroyed.
 */
#include "GeData.h"

#include <cmath>
#include <limits>

#include "BaseContainer.h"
#include "BaseList2D.h"

GeData::GeData(const BaseContainer& v) : value_(Container {std::make_unique<BaseContainer>(v)}), type_(DA_CONTAINER_ID) {}

GeData::GeData(BaseList2D* link) : type_(DA_ALIASLINK_ID)
{
    BaseLink l;
    l.SetLink(link);
    value_ = l;
}

// Clones the data, so the caller keeps its own object.
GeData::GeData(Int32 type, const CustomDataType& data) : value_(Custom {std::unique_ptr<CustomDataType>(data.Clone())}), type_(type) {}

GeData::GeData(Int32 type, DEFAULTVALUETYPE)
{
    switch (type)
    {
    case DA_LONG_ID: *this = GeData(Int32(0)); break;
    case DA_LLONG_ID: *this = GeData(Int64(0)); break;
    case DA_REAL_ID: *this = GeData(0.0); break;
    case DA_TIME_ID: *this = GeData(BaseTime()); break;
    case DA_VECTOR_ID: *this = GeData(Vector64()); break;
    case DA_MATRIX_ID: *this = GeData(Matrix64()); break;
    case DA_STRING_ID: *this = GeData(String()); break;
    case DA_FILENAME_ID: *this = GeData(Filename()); break;
    case DA_CONTAINER_ID: *this = GeData(BaseContainer()); break;
    case DA_ALIASLINK_ID: *this = GeData(BaseLink()); break;
    case DA_VOID_ID: SetVoid(nullptr); break;
    default:
        // The new object passes straight into the value's ownership. If none is created, neither
        // member is touched and the value stays nil.
        if (CustomDataType* d = CreateCustomDataType(type))
        {
            value_ = Custom {std::unique_ptr<CustomDataType>(d)};
            type_ = type;
        }
        break;
    }
}

GeData::GeData(const GeData& o) : type_(o.type_)
{
    // A unique_ptr cannot be copied, so the owned kinds are duplicated by hand and the copy shares
    // nothing with its source.
    if (const auto* c = std::get_if<Container>(&o.value_))
        value_ = Container {std::make_unique<BaseContainer>(*c->data)};
    else if (const auto* d = std::get_if<Custom>(&o.value_))
        value_ = Custom {std::unique_ptr<CustomDataType>(d->data->Clone())};
    else if (const auto* l = std::get_if<BaseLink>(&o.value_))
        value_ = *l;
    else
        std::visit(
            [this](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // The visitor is compiled for every alternative, and this assignment would not
                // compile for the two that cannot be copied. They were handled above.
                if constexpr (!std::is_same_v<T, Container> && !std::is_same_v<T, Custom>)
                    value_ = v;
            },
            o.value_);
}

GeData& GeData::operator=(const GeData& o)
{
    if (this != &o)
    {
        // The copy is complete before the old value goes. That keeps the old value if copying
        // throws, and allows assigning from something inside this value's own container.
        GeData copy(o);
        *this = std::move(copy);
    }
    return *this;
}

// Defined here because deleting through unique_ptr needs the full BaseContainer type, which the
// header only declares.
GeData::~GeData() = default;

Bool GeData::GetBool() const
{
    // Reals are tested directly, since going through GetInt64 would truncate 0.5 to 0 and make it
    // false. NaN needs its own test because it compares unequal to 0.
    if (type_ == DA_REAL_ID)
    {
        const Float v = std::get<Float>(value_);
        return v != 0.0 && !std::isnan(v);
    }
    return GetInt64() != 0;
}

Int64 GeData::GetInt64() const
{
    switch (type_)
    {
    case DA_LONG_ID: return std::get<Int32>(value_);
    case DA_LLONG_ID: return std::get<Int64>(value_);
    case DA_REAL_ID: return SaturateToInt64(std::get<Float>(value_));
    default: return 0;
    }
}

Int32 GeData::GetInt32() const
{
    switch (type_)
    {
    case DA_LONG_ID: return std::get<Int32>(value_);
    case DA_LLONG_ID:
    {
        const Int64 v = std::get<Int64>(value_);
        // Clamps instead of dropping the upper bits: 3000000000 gives 2147483647.
        return v > std::numeric_limits<Int32>::max() ? std::numeric_limits<Int32>::max()
                                                     : (v < std::numeric_limits<Int32>::min() ? std::numeric_limits<Int32>::min() : Int32(v));
    }
    case DA_REAL_ID: return SaturateToInt32(std::get<Float>(value_));
    default: return 0;
    }
}

Float GeData::GetFloat() const
{
    switch (type_)
    {
    case DA_LONG_ID: return Float(std::get<Int32>(value_));
    // An Int64 beyond 2^53 may be rounded here.
    case DA_LLONG_ID: return Float(std::get<Int64>(value_));
    case DA_REAL_ID: return std::get<Float>(value_);
    default: return 0.0;
    }
}

// Null can mean another type or a stored null pointer; GetType tells them apart.
void* GeData::GetVoid() const
{
    const auto* p = std::get_if<void*>(&value_);
    return p ? *p : nullptr;
}

Vector64 GeData::GetVector() const
{
    const auto* p = std::get_if<Vector64>(&value_);
    return p ? *p : Vector64();
}

Matrix64 GeData::GetMatrix() const
{
    const auto* p = std::get_if<Matrix64>(&value_);
    return p ? *p : Matrix64();
}

String GeData::GetString() const
{
    const auto* p = std::get_if<String>(&value_);
    return p ? *p : String();
}

// The conversion goes one way only: GetString on a file name gives an empty text.
Filename GeData::GetFilename() const
{
    if (const auto* f = std::get_if<Filename>(&value_))
        return *f;
    // A text read as a file name is the path it names.
    if (const auto* s = std::get_if<String>(&value_))
        return Filename(*s);
    return Filename();
}

BaseTime GeData::GetTime() const
{
    const auto* p = std::get_if<BaseTime>(&value_);
    return p ? *p : BaseTime();
}

BaseContainer* GeData::GetContainer() const
{
    auto* p = std::get_if<Container>(&value_);
    return p ? p->data.get() : nullptr;
}

BaseLink* GeData::GetBaseLink() const
{
    return std::get_if<BaseLink>(&value_);
}

BaseList2D* GeData::GetLink(const BaseDocument* doc, Int32 instanceOf) const
{
    const BaseLink* l = GetBaseLink();
    return l ? l->GetLink(doc, instanceOf) : nullptr;
}

CustomDataType* GeData::GetCustomDataType(Int32 type) const
{
    auto* p = std::get_if<Custom>(&value_);
    // All custom types share one alternative, so the id has to match as well before a caller may
    // cast the result.
    return p && type_ == type ? p->data.get() : nullptr;
}

bool GeData::operator==(const GeData& o) const
{
    // Equal ids mean equal alternatives, which the std::get calls on the other value depend on. It
    // also makes integer 1 and real 1.0 unequal, although their numeric reads agree.
    if (type_ != o.type_)
        return false;
    if (const auto* c = std::get_if<Container>(&value_))
        return *c->data == *std::get<Container>(o.value_).data;
    // Compares contents through the data's own Equals, as two values never share one object.
    if (const auto* d = std::get_if<Custom>(&value_))
        return d->data->Equals(*std::get<Custom>(o.value_).data);
    return std::visit(
        [&o](const auto& v) -> bool {
            using T = std::decay_t<decltype(v)>;
            // Never reached with these two types; the branch exists so the visitor compiles for
            // them. A real NaN ends in the last branch and is unequal even to itself.
            if constexpr (std::is_same_v<T, Container> || std::is_same_v<T, Custom>)
                return false;
            else if constexpr (std::is_same_v<T, Filename>)
                return v.GetString() == std::get<T>(o.value_).GetString();
            else
                return v == std::get<T>(o.value_);
        },
        value_);
}
