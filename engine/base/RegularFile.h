#pragma once
// Whole-file reads of files that scenes, packages and scripts name: only regular files, and only
// up to a bound the caller gives, so that a name such as /dev/zero, a pipe or a folder can
// neither exhaust memory nor block the reader. The size is checked before anything is
// allocated.

#include <cstdint>
#include <string>

namespace juce { class MemoryBlock; }

// Bounds of the readers of script texts and of encoded image files.
constexpr uint64_t maxTextFileBytes = uint64_t(64) << 20;
constexpr uint64_t maxImageFileBytes = uint64_t(1) << 30;

// False, with out unchanged, when the path names no regular file, one larger than maxBytes, or
// one that cannot be read whole.
bool readRegularFile(const std::string& path, uint64_t maxBytes, std::string& out);
bool readRegularFile(const std::string& path, uint64_t maxBytes, juce::MemoryBlock& out);
