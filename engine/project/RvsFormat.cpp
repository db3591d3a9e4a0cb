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

namespace formatDetail
{
struct Nesting
{
    const char* parent;
    const char* child;
};

constexpr Nesting allowedNestings[] = {
    {Element::root, Element::graph},
    {Element::graph, Element::attribute},
    {Element::graph, Element::animator},
    {Element::graph, Element::node},
    {Element::graph, Element::graph},
    {Element::node, Element::attribute},
    {Element::node, Element::animator},
    {Element::node, Element::pin},
    {Element::pin, Element::node},
    {Element::pin, Element::graph},
};

constexpr const char* formatElements[] = {Element::root, Element::graph,     Element::node,
                                          Element::pin,  Element::attribute, Element::animator};
} // namespace formatDetail

bool mayHold(const char* parent, const char* child)
{
    if (parent == nullptr || child == nullptr)
        return false;
    for (const formatDetail::Nesting& nesting : formatDetail::allowedNestings)
        if (std::strcmp(nesting.parent, parent) == 0 && std::strcmp(nesting.child, child) == 0)
            return true;
    return false;
}

bool isElementOfFormat(const char* elementName)
{
    if (elementName == nullptr)
        return false;
    for (const char* name : formatDetail::formatElements)
        if (std::strcmp(name, elementName) == 0)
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
