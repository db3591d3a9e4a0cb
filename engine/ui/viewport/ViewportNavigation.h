#pragma once
// The arithmetic of the render viewport's input, apart from any component: which navigation
// action a mouse movement triggers under the user's bindings, the speed multiplier, the image
// zoom's wheel integration and power-of-two steps, and how far the image may be panned.

#include <array>
#include <cstdint>

#include <juce_gui_basics/juce_gui_basics.h>

class Node;

namespace viewportNavigation
{

// Mouse-button values of the binding preferences.
enum MouseButton : std::int32_t
{
    LMB = 1,
    MMB = 2,
    RMB = 3,
    WHEEL = 4,
    WHEEL_AND_MMB = 5,
    WHEEL_AND_RMB = 6,
    WHEEL_AND_LMB = 7,
};

// Modifier values of the binding preferences; NULL acts like NONE.
enum ModifierKey : std::int32_t
{
    MOD_NULL = 0,
    MOD_NONE = 1,
    MOD_SHIFT = 2,
    MOD_CTRL = 3,
    MOD_ALT = 4,
    MOD_CMD_WIN = 5,
};

// In the order in which equal weights are resolved.
enum class Action
{
    cameraRotate,
    cameraPan,
    cameraZoom,
    imagePan,
    imageZoom,
    none,
};

struct Binding
{
    std::int32_t button = 0;
    std::int32_t modifier = MOD_NULL;
    bool invert = false;
};

struct Bindings
{
    // Indexed by Action.
    std::array<Binding, 5> actions{};
    std::int32_t multiplierKey = MOD_NULL;
    float multiplier = 1.0f;

    // The defaults of the preferences.
    static Bindings defaults();
    // From the local application preferences node; missing attributes read as the node
    // system's null values (0, false).
    static Bindings fromPreferences(const Node* localPreferences);

    const Binding& of(Action action) const { return actions[std::size_t(action)]; }
};

struct Input
{
    bool wheel = false;
    bool shift = false, ctrl = false, alt = false;
    bool left = false, middle = false, right = false;

    static Input from(const juce::ModifierKeys& keys, bool wheel);
};

// 0 when the modifier does not match, 1 for NULL and NONE, 2 for a held key.
int modifierWeight(std::int32_t modifier, const Input& input);
bool buttonMatches(std::int32_t button, const Input& input);
// The action to carry out; camera actions only when a camera can be moved.
Action chooseAction(const Bindings& bindings, const Input& input, bool cameraAvailable);
// The factor on every movement: the multiplier while its key is held, else 1.
float speedFactor(const Bindings& bindings, const Input& input);
// Whether the key of the multiplier binding is held (NULL and NONE name no key).
bool multiplierHeld(const Bindings& bindings, const Input& input);

// The image zoom's wheel integration: small wheel steps add up until they pass a threshold,
// which rises after the first zoom so that one flick of the wheel zooms only once.
class WheelIntegrator
{
public:
    // True when this step zooms.
    bool add(float delta, juce::Time now);
    // Every wheel event counts for the time, whatever it moved: steps of the image zoom that
    // follow camera zoom steps within a second go on with the same threshold.
    void noteWheel(juce::Time when) { last = when; }

private:
    juce::Time last;
    float accumulator = 0.0f;
    float threshold = 2.0f;
};

constexpr float minimumZoom = 0.03125f;
constexpr float maximumZoom = 32.0f;
// Halved for a positive delta, doubled otherwise, within [1/32, 32] (at least 1 when fitted).
float nextZoom(float zoom, float delta, bool fitToViewport);

// How far the pan may go on one axis: the image keeps min(view / 2, 30) pixels in view.
std::int32_t panLimit(float scale, std::uint32_t imageSize, std::int32_t viewSize);

// The image pixel under a view point, in float as the viewport computes it; may lie outside.
struct Pixel
{
    std::int32_t x = 0, y = 0;
};
Pixel pixelAt(float x, float y, float viewWidth, float viewHeight, std::int32_t panX, std::int32_t panY, float scale,
              std::uint32_t imageWidth, std::uint32_t imageHeight);

} // namespace viewportNavigation
