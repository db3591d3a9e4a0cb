/*
 * Turns the text of an XML element or attribute into a bool, string, number or short vector. Each
 * scalar reader first fetches a C string, which is null when there is nothing to read, and hands
 * it to a converter that maps null to the default. The 16-bit readers narrow the int result, and
 * the vector readers share one stream-based template. Parsing is tied to the classic locale on
 * both paths, through strtol_l and strtod_l for scalars and an imbued stream for vectors.
 */
#include "base/XmlReaders.h"

#include <tinyxml2.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>

namespace xmlReadersDetail
{

const char* elementText(const tinyxml2::XMLElement* element)
{
    // GetText gives null for an empty element and for one whose content starts with a child
    // element. The text belongs to the document, so the pointer must not outlive it.
    return element ? element->GetText() : nullptr;
}

const char* attributeText(const tinyxml2::XMLElement* element, const char* name)
{
    return element && name ? element->Attribute(name) : nullptr;
}

bool textIsTrue(const char* text)
{
    // The match is exact: "True", "1" and " true" all read as false.
    return text && std::strcmp(text, "true") == 0;
}

std::string textOrEmpty(const char* text)
{
    // Building a std::string from a null pointer is undefined, hence the test.
    return text ? std::string(text) : std::string();
}

locale_t classicLocale()
{
    // Created once on first use and kept for the life of the process, so callers must not free it.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

// Reads count numbers of type T in order; the first that fails to parse ends the reading.
template <typename T>
bool readVector(const tinyxml2::XMLElement* element, T* const* outputs, int count)
{
    // Zeroing comes before the text is looked at, so the early return and a broken-off read both
    // leave zeros rather than the caller's old values.
    for (int i = 0; i < count; ++i)
        *outputs[i] = 0;
    const char* text = elementText(element);
    if (!text)
        return true;
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    for (int i = 0; i < count; ++i)
    {
        // Extraction goes through a local because a failed one can still write: an int overflow
        // stores INT_MAX in its target. With the local, "7 99999999999 8" read as ints gives 7, 0,
        // 0.
        T value{};
        if (!(stream >> value))
            break;
        *outputs[i] = value;
    }
    return true;
}

} // namespace xmlReadersDetail

int xmlTextToInt(const char* text)
{
    if (!text)
        return 0;
    // strtol_l saturates at the range of long, and where long is wider than int the next line
    // narrows that range to int.
    const long value = strtol_l(text, nullptr, 10, xmlReadersDetail::classicLocale());
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

float xmlTextToFloat(const char* text)
{
    return text ? static_cast<float>(strtod_l(text, nullptr, xmlReadersDetail::classicLocale())) : 0.0f;
}

bool xmlElementBool(const tinyxml2::XMLElement* element)
{
    return xmlReadersDetail::textIsTrue(xmlReadersDetail::elementText(element));
}

std::string xmlElementText(const tinyxml2::XMLElement* element)
{
    return xmlReadersDetail::textOrEmpty(xmlReadersDetail::elementText(element));
}

int xmlElementInt(const tinyxml2::XMLElement* element)
{
    return xmlTextToInt(xmlReadersDetail::elementText(element));
}

int16_t xmlElementShort(const tinyxml2::XMLElement* element)
{
    // Keeps the low 16 bits instead of saturating: 70000 becomes 70000 - 65536 = 4464.
    return static_cast<int16_t>(xmlElementInt(element));
}

uint16_t xmlElementUShort(const tinyxml2::XMLElement* element)
{
    // Negative text wraps: -42 becomes 65494.
    return static_cast<uint16_t>(xmlElementInt(element));
}

float xmlElementFloat(const tinyxml2::XMLElement* element)
{
    return xmlTextToFloat(xmlReadersDetail::elementText(element));
}

bool xmlAttributeBool(const tinyxml2::XMLElement* element, const char* name)
{
    return xmlReadersDetail::textIsTrue(xmlReadersDetail::attributeText(element, name));
}

std::string xmlAttributeText(const tinyxml2::XMLElement* element, const char* name)
{
    return xmlReadersDetail::textOrEmpty(xmlReadersDetail::attributeText(element, name));
}

int xmlAttributeInt(const tinyxml2::XMLElement* element, const char* name)
{
    return xmlTextToInt(xmlReadersDetail::attributeText(element, name));
}

int16_t xmlAttributeShort(const tinyxml2::XMLElement* element, const char* name)
{
    return static_cast<int16_t>(xmlAttributeInt(element, name));
}

uint16_t xmlAttributeUShort(const tinyxml2::XMLElement* element, const char* name)
{
    return static_cast<uint16_t>(xmlAttributeInt(element, name));
}

float xmlAttributeFloat(const tinyxml2::XMLElement* element, const char* name)
{
    return xmlTextToFloat(xmlReadersDetail::attributeText(element, name));
}

bool xmlElementFloat2(const tinyxml2::XMLElement* element, float& x, float& y)
{
    float* const outputs[] = {&x, &y};
    return xmlReadersDetail::readVector(element, outputs, 2);
}

bool xmlElementFloat3(const tinyxml2::XMLElement* element, float& x, float& y, float& z)
{
    float* const outputs[] = {&x, &y, &z};
    return xmlReadersDetail::readVector(element, outputs, 3);
}

bool xmlElementFloat4(const tinyxml2::XMLElement* element, float& x, float& y, float& z, float& w)
{
    float* const outputs[] = {&x, &y, &z, &w};
    return xmlReadersDetail::readVector(element, outputs, 4);
}

bool xmlElementInt2(const tinyxml2::XMLElement* element, int& x, int& y)
{
    int* const outputs[] = {&x, &y};
    return xmlReadersDetail::readVector(element, outputs, 2);
}

bool xmlElementInt3(const tinyxml2::XMLElement* element, int& x, int& y, int& z)
{
    int* const outputs[] = {&x, &y, &z};
    return xmlReadersDetail::readVector(element, outputs, 3);
}

bool xmlElementUInt2(const tinyxml2::XMLElement* element, unsigned& x, unsigned& y)
{
    // Parsed directly as unsigned, so 3000000000 is kept, where the int readers would stop and
    // leave 0.
    unsigned* const outputs[] = {&x, &y};
    return xmlReadersDetail::readVector(element, outputs, 2);
}
