/*
 * Turns raw mouse and key state into navigation decisions. Bindings come from the preferences or
 * the defaults, and an Input captures the state of one event; chooseAction weighs the two against
 * each other through modifierWeight and buttonMatches, while speedFactor reads the same pair for
 * the movement's size. WheelIntegrator alone keeps state between calls. The zoom, pan and pixel
 * functions depend only on their arguments.
 */
#include "ui/viewport/ViewportNavigation.h"

#include <algorithm>
#include <cmath>

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeIds.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"

namespace viewportNavigation
{

namespace
{

struct BindingAttributes
{
    AttributeId button, modifier, invert;
};

// Indexed by Action.
constexpr BindingAttributes bindingAttributes[5] = {
    {A_CAM_ROT_MOUSE_BUTTON, A_CAM_ROT_MOD_KEY, A_CAM_ROT_INVERT_FLAG},
    {A_CAM_PAN_MOUSE_BUTTON, A_CAM_PAN_MOD_KEY, A_CAM_PAN_INVERT_FLAG},
    {A_CAM_ZOOM_MOUSE_BUTTON, A_CAM_ZOOM_MOD_KEY, A_CAM_ZOOM_INVERT_FLAG},
    {A_IMAGE_PAN_MOUSE_BUTTON, A_IMAGE_PAN_MOD_KEY, A_IMAGE_PAN_INVERT_FLAG},
    {A_IMAGE_ZOOM_MOUSE_BUTTON, A_IMAGE_ZOOM_MOD_KEY, A_IMAGE_ZOOM_INVERT_FLAG},
};

// The Ctrl entries share the left button and the wheel with camera actions and still win, because
// a held key weighs 2. WHEEL_AND_MMB answers to the wheel and to a middle drag, WHEEL to the wheel
// alone.
constexpr Binding defaultBindings[5] = {
    {LMB, MOD_NONE, false}, {RMB, MOD_NONE, false}, {WHEEL_AND_MMB, MOD_NONE, false},
    {LMB, MOD_CTRL, false}, {WHEEL, MOD_CTRL, false},
};

const AttributeValue* attribute(const Node* node, AttributeId id)
{
    return node != nullptr ? node->attributes().find(id) : nullptr;
}

std::int32_t readInt(const Node* node, AttributeId id)
{
    const AttributeValue* value = attribute(node, id);
    return value != nullptr ? value->getInt() : 0;
}

bool readBool(const Node* node, AttributeId id)
{
    const AttributeValue* value = attribute(node, id);
    return value != nullptr && value->getBool();
}

float readFloat(const Node* node, AttributeId id)
{
    const AttributeValue* value = attribute(node, id);
    return value != nullptr ? value->getFloat() : 0.0f;
}

// Ctrl and Cmd/Win read one flag, since Input::from folds both keys into ctrl; a binding to either
// reacts to both.
bool keyHeld(std::int32_t modifier, const Input& input)
{
    switch (modifier)
    {
    case MOD_SHIFT:
        return input.shift;
    case MOD_CTRL:
    case MOD_CMD_WIN:
        return input.ctrl;
    case MOD_ALT:
        return input.alt;
    default:
        return false;
    }
}

} // namespace

Bindings Bindings::defaults()
{
    Bindings bindings;
    std::copy(std::begin(defaultBindings), std::end(defaultBindings), bindings.actions.begin());
    bindings.multiplierKey = MOD_SHIFT;
    bindings.multiplier = 10.0f;
    return bindings;
}

// Does not fall back to defaults(): with a null node every button reads 0, which matches neither a
// drag nor the wheel, so no action is ever chosen.
Bindings Bindings::fromPreferences(const Node* localPreferences)
{
    Bindings bindings;
    for (std::size_t i = 0; i < bindings.actions.size(); ++i)
    {
        const BindingAttributes& names = bindingAttributes[i];
        bindings.actions[i] = {readInt(localPreferences, names.button), readInt(localPreferences, names.modifier),
                               readBool(localPreferences, names.invert)};
    }
    bindings.multiplierKey = readInt(localPreferences, A_CAM_MULTIPLIER_MOD_KEY);
    bindings.multiplier = readFloat(localPreferences, A_CAM_MOD_KEY_MULTIPLIER);
    return bindings;
}

Input Input::from(const juce::ModifierKeys& keys, bool wheel)
{
    Input input;
    input.wheel = wheel;
    input.shift = keys.isShiftDown();
    input.ctrl = keys.isCtrlDown() || keys.isCommandDown();
    input.alt = keys.isAltDown();
    input.left = keys.isLeftButtonDown();
    input.middle = keys.isMiddleButtonDown();
    input.right = keys.isRightButtonDown();
    return input;
}

int modifierWeight(std::int32_t modifier, const Input& input)
{
    if (modifier == MOD_NULL || modifier == MOD_NONE)
        return 1;
    // An unknown value such as 9 disables its binding instead of counting as no modifier.
    if (modifier > MOD_CMD_WIN || modifier < MOD_NULL)
        return 0;
    return keyHeld(modifier, input) ? 2 : 0;
}

bool buttonMatches(std::int32_t button, const Input& input)
{
    // Held buttons are ignored for a wheel event. The range test needs WHEEL to WHEEL_AND_LMB to
    // stay consecutive (4 to 7).
    if (input.wheel)
        return button >= WHEEL && button <= WHEEL_AND_LMB;
    switch (button)
    {
    case LMB:
    case WHEEL_AND_LMB:
        return input.left;
    case MMB:
    case WHEEL_AND_MMB:
        return input.middle;
    case RMB:
    case WHEEL_AND_RMB:
        return input.right;
    default:
        return false;
    }
}

Action chooseAction(const Bindings& bindings, const Input& input, bool cameraAvailable)
{
    int weights[5] = {};
    // Starts at 1, not 0, so that when nothing matches no zero weight equals it and the result is
    // none.
    int best = 1;
    for (int i = 0; i < 5; ++i)
    {
        // Relies on the camera actions coming before the image actions in Action.
        const bool camera = i <= int(Action::cameraZoom);
        if (camera && !cameraAvailable)
            continue;
        const Binding& binding = bindings.actions[std::size_t(i)];
        const int weight = modifierWeight(binding.modifier, input);
        weights[i] = weight > 0 && buttonMatches(binding.button, input) ? weight : 0;
        best = std::max(best, weights[i]);
    }
    // The first action with the best weight wins a tie. A Ctrl left drag under the defaults gives
    // weights 1, 0, 0, 2, 0, so index 3, imagePan, is taken.
    for (int i = 0; i < 5; ++i)
        if (weights[i] == best)
            return Action(i);
    return Action::none;
}

bool multiplierHeld(const Bindings& bindings, const Input& input)
{
    return bindings.multiplierKey >= MOD_SHIFT && bindings.multiplierKey <= MOD_CMD_WIN &&
           keyHeld(bindings.multiplierKey, input);
}

float speedFactor(const Bindings& bindings, const Input& input)
{
    return multiplierHeld(bindings, input) ? bindings.multiplier : 1.0f;
}

// The sum is signed, so steps in opposite directions cancel out. A gap of more than 1000 ms since
// the last wheel event drops the sum and restores the low threshold.
bool WheelIntegrator::add(float delta, juce::Time now)
{
    if ((now - last).inMilliseconds() > 1000)
    {
        accumulator = 0.0f;
        threshold = 2.0f;
    }
    accumulator += delta;
    last = now;
    // The comparison lets an exact hit wait: after a zoom, four steps of 2.5 reach 10 and do
    // nothing, and the fifth zooms at 12.5.
    if (std::fabs(accumulator) <= threshold)
        return false;
    accumulator = 0.0f;
    threshold = 10.0f;
    return true;
}

// The limit is tested before the step, so the result stays in range only if zoom is already a
// power of two within it. A delta of 0 counts as zooming in.
float nextZoom(float zoom, float delta, bool fitToViewport)
{
    const float lower = fitToViewport ? 1.0f : minimumZoom;
    if (delta > 0.0f)
        return zoom > lower ? zoom * 0.5f : zoom;
    return zoom < maximumZoom ? zoom * 2.0f : zoom;
}

std::int32_t panLimit(float scale, std::uint32_t imageSize, std::int32_t viewSize)
{
    const auto shown = std::int64_t(scale * float(imageSize));
    // Half the image plus half the view would push the image just out of sight; the subtracted
    // margin keeps a strip visible. For 200 shown pixels in a view of 40 this is 120 - 20 = 100.
    const std::int64_t limit = (shown + viewSize) / 2 - std::min<std::int64_t>(viewSize / 2, 30);
    return std::int32_t(std::max<std::int64_t>(limit, 0));
}

Pixel pixelAt(float x, float y, float viewWidth, float viewHeight, std::int32_t panX, std::int32_t panY, float scale,
              std::uint32_t imageWidth, std::uint32_t imageHeight)
{
    // Undoes centring, pan and zoom in turn, so scale must not be 0. At x 0, view width 200, pan
    // 10, zoom 2 and image width 100 this is 50 - 110 / 2 = -5.
    const float px = float(imageWidth) / 2.0f + (x - viewWidth / 2.0f - float(panX)) / scale;
    const float py = float(imageHeight) / 2.0f + (y - viewHeight / 2.0f - float(panY)) / scale;
    // Floor keeps points just outside the image negative; a plain cast would turn -0.5 into pixel
    // 0.
    return {std::int32_t(std::floor(px)), std::int32_t(std::floor(py))};
}

} // namespace viewportNavigation
