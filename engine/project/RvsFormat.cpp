/*
 * Answers questions about the scene format from small constant tables searched front to back.
 * Element names are first turned into an ElementKind and the nesting rules work on kinds, so the
 * overloads taking strings only translate. The form of a value is looked up by its type code, and
 * animatorWithStrings builds a new animator around replaced strings.
 */
#include "project/RvsFormat.h"

#include <cstring>

#include "nodes/RegularAnimator.h"

namespace Rvs
{
bool isLegacyRoot(const char* elementName)
{
    // strcmp must not be given null, so a missing name is answered here.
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
    ElementKind parent;
    ElementKind child;
};

// A pair that is not listed is forbidden. A node therefore cannot stand directly in a node but
// needs a pin between them, and root, listed only as a parent, cannot be nested at all.
constexpr Nesting allowedNestings[] = {
    {ElementKind::root, ElementKind::graph},
    {ElementKind::graph, ElementKind::attribute},
    {ElementKind::graph, ElementKind::animator},
    {ElementKind::graph, ElementKind::node},
    {ElementKind::graph, ElementKind::graph},
    {ElementKind::node, ElementKind::attribute},
    {ElementKind::node, ElementKind::animator},
    {ElementKind::node, ElementKind::pin},
    {ElementKind::pin, ElementKind::node},
    {ElementKind::pin, ElementKind::graph},
};

struct NamedKind
{
    const char* name;
    ElementKind kind;
};

// The most frequent elements first.
constexpr NamedKind formatElements[] = {
    {Element::attribute, ElementKind::attribute}, {Element::node, ElementKind::node},
    {Element::pin, ElementKind::pin},             {Element::graph, ElementKind::graph},
    {Element::animator, ElementKind::animator},   {Element::root, ElementKind::root},
};
} // namespace formatDetail

ElementKind elementKind(const char* elementName)
{
    if (elementName != nullptr)
        for (const formatDetail::NamedKind& element : formatDetail::formatElements)
            if (std::strcmp(element.name, elementName) == 0)
                return element.kind;
    // Null and unknown names both end here.
    return ElementKind::none;
}

const char* elementName(ElementKind kind)
{
    for (const formatDetail::NamedKind& element : formatDetail::formatElements)
        if (element.kind == kind)
            return element.name;
    // ElementKind::none has no row in the table and so gets the empty name.
    return "";
}

bool mayHold(ElementKind parent, ElementKind child)
{
    for (const formatDetail::Nesting& nesting : formatDetail::allowedNestings)
        if (nesting.parent == parent && nesting.child == child)
            return true;
    return false;
}

bool mayHold(const char* parent, const char* child)
{
    // An unknown name becomes none, which no allowed pair contains, so the answer is false.
    return mayHold(elementKind(parent), elementKind(child));
}

bool isElementOfFormat(const char* elementName)
{
    return elementKind(elementName) != ElementKind::none;
}

ValueForm valueForm(AttributeType type)
{
    // Indexed by the numeric type code, so the rows must keep the order of the AttributeType
    // codes. There are 14 rows: code 13 is the matrix, while 14 and -1 fall back to row 0.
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
    // Signed, so that a negative code is caught by the range check instead of turning into a large
    // index.
    const auto code = static_cast<int32_t>(type);
    if (code < 0 || code >= int32_t(sizeof forms / sizeof forms[0]))
        return forms[0];
    return forms[code];
}

RefPtr<RegularAnimator> animatorWithStrings(const RegularAnimator& source, const std::vector<std::string>& strings)
{
    RefPtr<RegularAnimator> made(new RegularAnimator(source.pattern(), source.period()));
    RefPtr<ConstRefArray<const char*>> values = copyStringArray(strings.data(), strings.size());
    // A nonzero count is handed on so that the strings are grouped per array element as in the
    // source; zero takes the plain setter.
    if (source.timesPerElement() != 0)
        made->setArrayValues(values, source.timesPerElement());
    else
        made->setValues(values);
    return made;
}
} // namespace Rvs
