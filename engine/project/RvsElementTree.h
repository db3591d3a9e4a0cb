#pragma once
// The elements of a scene document in document order, each with its attributes, the text it
// begins with and the line it starts on: what the scene reader walks. Documents in the plain XML
// that writers write are scanned straight from their text, without building an XML document
// object per element; anything beyond that (comments, CDATA, character references, carriage
// returns in values, deep nesting, any error) is left to tinyxml2, and its parsed document is
// copied into the same form. A document the scan accepts is one tinyxml2 accepts and reads the
// same way, so both give one reading of every file.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tinyxml2
{
class XMLElement;
} // namespace tinyxml2

class RvsElementTree
{
public:
    struct Attribute
    {
        const char* name;
        const char* value;
    };

    struct Element
    {
        const char* name;
        // The element's first child when that is text, as tinyxml2's GetText gives it; else null.
        const char* text;
        uint32_t firstAttribute;
        uint32_t attributeCount;
        // The index after the element's last descendant: its first child is the next element,
        // and the next sibling of a child stands at the child's end.
        uint32_t end;
        int line;
    };

    // False (and the tree empty) when the text is not in the plain form: parse it with tinyxml2
    // and copy its root instead.
    bool scan(const char* text, size_t length);
    // The element and everything below it, from a parsed document that must outlive the tree.
    void copy(const tinyxml2::XMLElement& root);

    bool empty() const { return elements.empty(); }
    const Element& root() const { return elements.front(); }
    const Element& at(uint32_t index) const { return elements[index]; }
    uint32_t indexOf(const Element& element) const { return uint32_t(&element - elements.data()); }
    const Attribute* attributesOf(const Element& element) const { return attributes.data() + element.firstAttribute; }
    // The value of the element's attribute of that name, or null.
    const char* attribute(const Element& element, const char* name) const;

private:
    class Scanner;

    std::vector<char> buffer;
    std::vector<Element> elements;
    std::vector<Attribute> attributes;

    void copyElement(const tinyxml2::XMLElement& element);
    void clear();
};
