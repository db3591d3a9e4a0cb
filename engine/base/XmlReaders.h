#pragma once
// Readers of values from tinyxml2 elements and attributes. They never fail: missing text or a
// missing attribute reads as 0, false or the empty string. Numbers are read in the C locale,
// whatever locale the process runs in.

#include <cstdint>
#include <string>

namespace tinyxml2 { class XMLElement; }

bool xmlElementBool(const tinyxml2::XMLElement* element);
std::string xmlElementText(const tinyxml2::XMLElement* element);
int xmlElementInt(const tinyxml2::XMLElement* element);
int16_t xmlElementShort(const tinyxml2::XMLElement* element);
uint16_t xmlElementUShort(const tinyxml2::XMLElement* element);
float xmlElementFloat(const tinyxml2::XMLElement* element);

bool xmlAttributeBool(const tinyxml2::XMLElement* element, const char* name);
std::string xmlAttributeText(const tinyxml2::XMLElement* element, const char* name);
int xmlAttributeInt(const tinyxml2::XMLElement* element, const char* name);
int16_t xmlAttributeShort(const tinyxml2::XMLElement* element, const char* name);
uint16_t xmlAttributeUShort(const tinyxml2::XMLElement* element, const char* name);
float xmlAttributeFloat(const tinyxml2::XMLElement* element, const char* name);

// Vector readers: every output is set to 0, then the white-space separated numbers of the
// element's text are read in order; a number that does not parse and all after it stay 0.
// They always return true.
bool xmlElementFloat2(const tinyxml2::XMLElement* element, float& x, float& y);
bool xmlElementFloat3(const tinyxml2::XMLElement* element, float& x, float& y, float& z);
bool xmlElementFloat4(const tinyxml2::XMLElement* element, float& x, float& y, float& z, float& w);
bool xmlElementInt2(const tinyxml2::XMLElement* element, int& x, int& y);
bool xmlElementInt3(const tinyxml2::XMLElement* element, int& x, int& y, int& z);
bool xmlElementUInt2(const tinyxml2::XMLElement* element, unsigned& x, unsigned& y);

// The integer and float readings of a text as the readers above use them: leading white space,
// an optional sign and the longest number that follows; 0 when there is none. Integers beyond
// the int range saturate instead of being undefined.
int xmlTextToInt(const char* text);
float xmlTextToFloat(const char* text);
