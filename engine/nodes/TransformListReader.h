#pragma once
// Transform lists from text (scatter transform files, the inspector's transform list): every
// twelve numbers form one 3x4 matrix, row by row. Anything that is no number character separates
// numbers, so commas, semicolons, line breaks and brackets all work.

#include <cstddef>
#include <cstdint>

#include "nodes/DynArray.h"

namespace juce { class File; }

// Digits and the characters . e E + -
bool isNumberCharacter(uint32_t codePoint);

// Appends the matrices read from [start, end) (end null: up to the NUL); a last group of fewer
// than twelve numbers is dropped.
void readTransformList(const char* start, const char* end, DynArray<Zizuza::Matrix<float>>& out);
void readTransformListFromText(const char* text, DynArray<Zizuza::Matrix<float>>& out);
void readTransformListFromMemory(const void* data, size_t size, DynArray<Zizuza::Matrix<float>>& out);
// False when the file cannot be read.
bool readTransformListFromFile(const juce::File& file, DynArray<Zizuza::Matrix<float>>& out);
