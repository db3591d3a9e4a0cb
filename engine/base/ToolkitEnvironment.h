#pragma once
// Forced into the compile of the toolkit's window system alone (cmake/Juce.cmake): its read of
// DISPLAY, an unqualified getenv inside namespace juce, finds this function before the C
// library's, and the engine (base/ToolkitDisplay.cpp) chooses the display it names.

namespace juce
{
char* getenv(const char* name);
}
