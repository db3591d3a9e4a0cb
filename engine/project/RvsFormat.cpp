#include "project/RvsFormat.h"

#include <cstring>

#include "nodes/RegularAnimator.h"

namespace Rvs
{
bool isLegacyRoot(const char* elementName)
{
    if (elementName == nullptr)
        return false;
    for (const char* root : legacyRoots)
        if (std::strcmp(root, elementName) == 0)
            return true;
    return false;
}

ValueForm valueForm(AttributeType type)
{
    static constexpr ValueForm forms[] = {
        {ValueKind::nothing, 0}, // AT_UNKNOWN
        {ValueKind::boolean, 1}, // AT_BOOL
        {ValueKind::integer, 1}, // AT_INT
        {ValueKind::integer, 2}, // AT_INT2
        {ValueKind::integer, 3}, // AT_INT3
        {ValueKind::integer, 4}, // AT_INT4
        {ValueKind::real, 1},    // AT_FLOAT
        {ValueKind::real, 2},    // AT_FLOAT2
        {ValueKind::real, 3},    // AT_FLOAT3
        {ValueKind::real, 4},    // AT_FLOAT4
        {ValueKind::text, 1},    // AT_STRING
        {ValueKind::text, 1},    // AT_FILENAME
        {ValueKind::byte, 1},    // AT_BYTE
        {ValueKind::real, 12},   // AT_MATRIX: three rows of four
    };
    const auto code = static_cast<int32_t>(type);
    if (code < 0 || code >= int32_t(sizeof forms / sizeof forms[0]))
        return forms[0];
    return forms[code];
}

RefPtr<RegularAnimator> animatorWithStrings(const RegularAnimator& source, const std::vector<std::string>& strings)
{
    RefPtr<RegularAnimator> made(new RegularAnimator(source.pattern(), source.period()));
    RefPtr<ConstRefArray<const char*>> values = copyStringArray(strings.data(), strings.size());
    if (source.timesPerElement() != 0)
        made->setArrayValues(values, source.timesPerElement());
    else
        made->setValues(values);
    return made;
}
} // namespace Rvs
