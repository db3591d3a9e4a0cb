#pragma once
// Attribute values from their text form in scene files and legacy preference documents. Text
// never makes a read fail: unparsable parts read as 0 (scalars) or end the list (arrays).
// Numbers are read independently of the process locale.

#include <cstdint>
#include <string>
#include <vector>

#include "nodes/AttributeContainer.h"
#include "nodes/DynArray.h"

class NodeItem;

// Parses the text in the syntax of the type (0: the attribute's own type) and sets the
// attribute with the index; an index outside the container is reported and nothing is set.
void setAttributeFromString(AttributeContainer& container, uint32_t index, AttributeType type, const char* text);
// The same on an item's attributes; a null item is the null item, after its error line.
void setAttributeFromString(NodeItem* item, uint32_t index, AttributeType type, const char* text);

// Items separated by white space; an item starting with a double quote runs to the next one,
// and two double quotes inside it stand for one.
std::vector<std::string> splitStringItems(const char* text);

// false for the words "false" and "0" only; any other word, and no word, is true.
bool readBoolWord(const char*& pos, const char* end);

// Append elements of 2, 3 or 4 components while complete elements can be read.
void readInt2Items(const char*& pos, const char* end, DynArray<Zizuza::Vec2<int>>& out);
void readInt3Items(const char*& pos, const char* end, DynArray<Zizuza::Vec3<int>>& out);
void readInt4Items(const char*& pos, const char* end, DynArray<Zizuza::Vec4<int>>& out);
void readFloat2Items(const char*& pos, const char* end, DynArray<Zizuza::Vec2<float>>& out);
void readFloat3Items(const char*& pos, const char* end, DynArray<Zizuza::Vec3<float>>& out);
void readFloat4Items(const char*& pos, const char* end, DynArray<Zizuza::Vec4<float>>& out);
// 12 floats in row order; missing values read as 0.
void readMatrix(const char*& pos, const char* end, float values[12]);
