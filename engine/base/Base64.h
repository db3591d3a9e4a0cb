#pragma once
// Base64 in the standard alphabet with '=' as fill character.

#include <cstddef>
#include <string>

std::string base64Encode(const void* bytes, size_t length);
std::string base64Encode(const std::string& bytes);

// Lenient decoding: white space is skipped, and decoding ends quietly at the first '=' or other
// character outside the alphabet; what came before is decoded.
std::string base64Decode(const char* text, size_t length);
std::string base64Decode(const std::string& text);
