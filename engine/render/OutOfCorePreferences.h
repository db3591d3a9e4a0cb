#pragma once
// The out-of-core preferences as render threads read them. The GUI thread copies them from the
// local preferences node whenever it changes; render threads never touch the node tree.

#include <cstdint>

class Node;

class OutOfCorePreferences
{
public:
    struct Values
    {
        bool enabled = false;
        float gpuHeadroom = 314572800.0f; // bytes
        float ramLimit = 4294967296.0f;   // bytes
    };

    // On the GUI thread: copies the three attributes of the node (the defaults for a null node).
    static void refreshFrom(const Node* localPreferences);
    static void set(const Values& values);
    static Values current();

    // The RAM limit as a byte count: saturating, NaN and negative limits give 0.
    static std::uint64_t ramLimitBytes();
};
