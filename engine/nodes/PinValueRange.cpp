/*
 * Fills the range records of float and int pins and narrows several of them into one. Apart from
 * the resolution builder, the builders share one template, which resets the record, writes each
 * component with its slider clipped to the hard limits, then derives the slider and editing flags.
 * Merging starts from an unlimited record, intersects the inputs component by component, and
 * settles labels and flags once all inputs have been seen. The two traits types supply what
 * depends on the number type: the unlimited ends, the standard step and the test for a usable
 * slider.
 */
#include "PinValueRange.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstring>

namespace
{
const char* const pinRangeAxisLabels[3] = {"X", "Y", "Z"};

struct FloatRangeTraits
{
    using Value = float;
    static constexpr float lowest = -FLT_MAX;
    static constexpr float highest = FLT_MAX;
    static constexpr float step = 0.001f;
    // A slider needs a limit at both ends, in rising order. An end at the float limit counts as
    // unlimited, so 0 to FLT_MAX gets no slider, and neither does 1 to 1.
    static bool hasSlider(float sliderMinimum, float sliderMaximum)
    {
        return sliderMaximum > sliderMinimum && sliderMinimum > -FLT_MAX && sliderMaximum < FLT_MAX;
    }
};

struct IntRangeTraits
{
    using Value = int32_t;
    static constexpr int32_t lowest = INT_MIN;
    static constexpr int32_t highest = INT_MAX;
    static constexpr float step = 1.0f;
    // INT_MIN or INT_MAX at either end stands for no limit, as the float limits do above; 1 to 8
    // passes.
    static bool hasSlider(int32_t sliderMinimum, int32_t sliderMaximum)
    {
        return sliderMinimum != INT_MIN && sliderMinimum < sliderMaximum && sliderMaximum != INT_MAX;
    }
};

template <typename Component, typename Value>
void setRangeComponent(Component& c, const char* label, Value minimum, Value maximum, Value sliderMinimum,
                       Value sliderMaximum, float step)
{
    // Only the pointer is kept, so the label text must outlive the record; the callers here pass
    // string literals.
    c.label = label;
    c.minimum = minimum;
    c.maximum = maximum;
    // A slider of -5 to 20 on hard limits 0 to 10 becomes 0 to 10. One wholly outside, such as 20
    // to 30, becomes 20 to 10, and hasSlider then rejects it because its ends are reversed.
    c.sliderMinimum = std::max(sliderMinimum, minimum);
    c.sliderMaximum = std::min(sliderMaximum, maximum);
    c.step = step;
}

template <typename Range>
void setRangeFlags(Range& range, uint32_t flags)
{
    const bool allowed = (flags & RANGE_LOGARITHMIC_ALLOWED) != 0;
    range.logarithmicAllowed = allowed;
    // The default bit counts only beside the allowed bit: flags 2 sets neither field, flags 3 sets
    // both.
    range.logarithmicDefault = allowed && (flags & RANGE_LOGARITHMIC_DEFAULT) != 0;
}

void setAspectFlag(FloatRangeInfo& range, uint32_t flags)
{
    range.offerAspectLock = (flags & RANGE_LOGARITHMIC_ALLOWED) != 0 && (flags & RANGE_ASPECT_LOCK) != 0;
}
// The int record has no aspect lock field; this overload lets setUniformRange compile for both
// records.
void setAspectFlag(IntRangeInfo&, uint32_t) {}

// The same limits for each of count components, labelled "" for a scalar, else X, Y, Z.
template <typename Traits, typename Range, typename Value = typename Traits::Value>
Range& setUniformRange(Range& range, uint32_t flags, uint8_t count, const Value* defaults, Value minimum, Value maximum,
                       Value sliderMinimum, Value sliderMaximum, float step)
{
    // Clears whatever an earlier builder or merge left, so components from count upward keep a
    // null label and zero limits. The defaults must not point into this record, since they are
    // read after the reset. count may be at most 3, the size of the arrays.
    range = Range();
    range.count = count;
    for (uint8_t k = 0; k < count; ++k)
    {
        setRangeComponent(range.components[k], count == 1 ? "" : pinRangeAxisLabels[k], minimum, maximum,
                          sliderMinimum, sliderMaximum, step);
        // Stored as given: a default outside the hard limits is not clamped here.
        range.defaultValue[k] = defaults[k];
    }
    // Must follow the loop, because it judges the clipped slider limits. Component 0 can speak for
    // the others since all of them received the same limits.
    range.hasSliderRange = Traits::hasSlider(range.components[0].sliderMinimum, range.components[0].sliderMaximum);
    setRangeFlags(range, flags);
    setAspectFlag(range, flags);
    return range;
}

// strcmp must not be given null, so a null label equals only another null one; otherwise the text
// is compared, not the pointer.
bool sameRangeLabel(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

// These four helpers let mergeRanges handle both records alike: an int range reports no lock and
// drops the one to be stored.
bool mergedAspectLock(const FloatRangeInfo& r) { return r.offerAspectLock; }
bool mergedAspectLock(const IntRangeInfo&) { return false; }
void storeAspectLock(FloatRangeInfo& r, bool value) { r.offerAspectLock = value; }
void storeAspectLock(IntRangeInfo&, bool) {}

// The result must not be among the inputs, because it is overwritten before they are read. Default
// values are not merged; they stay zero.
template <typename Traits, typename Range>
Range& mergeRanges(Range& result, const std::vector<const Range*>& ranges)
{
    Range start;
    start.count = 3;
    for (int k = 0; k < 3; ++k)
        setRangeComponent(start.components[k], pinRangeAxisLabels[k], Traits::lowest, Traits::highest,
                          Traits::lowest, Traits::highest, Traits::step);
    result = start;
    // With nothing to narrow it, the result is three unlimited components without a slider.
    if (ranges.empty())
        return result;

    uint8_t largestCount = 0;
    bool slider = false, logAllowed = true, logDefault = true, aspect = false, mixedLabels = false;
    bool labelTaken[3] = {false, false, false};
    for (const Range* input : ranges)
    {
        if (input == nullptr)
            continue;
        const uint8_t inputCount = std::min<uint8_t>(input->count, 3);
        largestCount = std::max(largestCount, inputCount);
        // One input with a slider is enough at this point: an unlimited partner leaves its ends as
        // they are, and the checks after the loop withdraw the slider if no stretch of it remains.
        // The logarithmic flags, in contrast, need the consent of every input that is not null.
        slider = slider || input->hasSliderRange;
        logAllowed = logAllowed && input->logarithmicAllowed;
        logDefault = logDefault && input->logarithmicDefault;
        aspect = aspect || mergedAspectLock(*input);
        for (uint8_t k = 0; k < inputCount; ++k)
        {
            auto& c = result.components[k];
            const auto& in = input->components[k];
            // Intersection: 0 to 1 and -1 to 0.5 leave 0 to 0.5. A component that only some inputs
            // have is narrowed by those alone.
            c.minimum = std::max(c.minimum, in.minimum);
            c.maximum = std::min(c.maximum, in.maximum);
            c.sliderMinimum = std::max(c.sliderMinimum, in.sliderMinimum);
            c.sliderMaximum = std::min(c.sliderMaximum, in.sliderMaximum);
            // Steps are not combined; the last input that has this component decides.
            c.step = in.step;
            // The starting record already carries axis labels, so a separate flag tells whether an
            // input has supplied one. Later labels are compared with that first one.
            if (!labelTaken[k])
            {
                c.label = in.label;
                labelTaken[k] = true;
            }
            else if (!sameRangeLabel(c.label, in.label))
                mixedLabels = true;
        }
    }
    // Null inputs and inputs without components end like an empty list.
    if (largestCount == 0)
    {
        result = start;
        return result;
    }
    for (uint8_t k = 0; k < 3; ++k)
    {
        auto& c = result.components[k];
        if (k >= largestCount)
        {
            // Drops the unlimited limits and axis label that the starting record put here.
            c = {};
            continue;
        }
        // No common stretch, as with 0 to 1 and 2 to 3, which intersect to 2 to 1. The component
        // becomes unlimited instead of impossible. Ranges that merely touch, such as 0 to 1 and 1
        // to 2, are treated the same way. The slider flag is shared, so one such component removes
        // it for the whole record.
        if (c.minimum >= c.maximum)
        {
            c.minimum = Traits::lowest;
            c.maximum = Traits::highest;
            slider = false;
        }
        if (c.sliderMinimum >= c.sliderMaximum)
            slider = false;
        // A disagreement in one component relabels all of them, so Width and Height never mix with
        // X and Y.
        if (mixedLabels)
            c.label = pinRangeAxisLabels[k];
    }
    result.count = largestCount;
    result.hasSliderRange = slider;
    // Logarithmic editing goes when the slider goes, even if all inputs allowed it.
    result.logarithmicAllowed = slider && logAllowed;
    result.logarithmicDefault = slider && logDefault;
    storeAspectLock(result, aspect);
    return result;
}
} // namespace

FloatRangeInfo& FloatRangeInfo::setScalar(uint32_t flags, float defaultX, float minimum, float maximum,
                                          float sliderMinimum, float sliderMaximum, float step)
{
    return setUniformRange<FloatRangeTraits>(*this, flags, 1, &defaultX, minimum, maximum, sliderMinimum,
                                             sliderMaximum, step);
}

FloatRangeInfo& FloatRangeInfo::setVec2(uint32_t flags, float defaultX, float defaultY, float minimum, float maximum,
                                        float sliderMinimum, float sliderMaximum)
{
    const float defaults[2] = {defaultX, defaultY};
    return setUniformRange<FloatRangeTraits>(*this, flags, 2, defaults, minimum, maximum, sliderMinimum, sliderMaximum,
                                             FloatRangeTraits::step);
}

FloatRangeInfo& FloatRangeInfo::setVec3(uint32_t flags, float defaultX, float defaultY, float defaultZ, float minimum,
                                        float maximum, float sliderMinimum, float sliderMaximum)
{
    const float defaults[3] = {defaultX, defaultY, defaultZ};
    return setUniformRange<FloatRangeTraits>(*this, flags, 3, defaults, minimum, maximum, sliderMinimum, sliderMaximum,
                                             FloatRangeTraits::step);
}

FloatRangeInfo& FloatRangeInfo::setAngles(float defaultX, float defaultY, float defaultZ)
{
    const float defaults[3] = {defaultX, defaultY, defaultZ};
    setUniformRange<FloatRangeTraits>(*this, 0, 3, defaults, -360.0f, 360.0f, -360.0f, 360.0f, 0.1f);
    hasSliderRange = true;
    return *this;
}

FloatRangeInfo& FloatRangeInfo::setColour(float red, float green, float blue)
{
    static const char* const colourLabels[3] = {"Red", "Green", "Blue"};
    const float defaults[3] = {red, green, blue};
    setUniformRange<FloatRangeTraits>(*this, 0, 3, defaults, 0.0f, 1.0f, 0.0f, 1.0f, FloatRangeTraits::step);
    // Must come after the shared builder, which has just written X, Y and Z.
    for (int k = 0; k < 3; ++k)
        components[k].label = colourLabels[k];
    hasSliderRange = true;
    return *this;
}

FloatRangeInfo& FloatRangeInfo::merge(const std::vector<const FloatRangeInfo*>& ranges)
{
    return mergeRanges<FloatRangeTraits>(*this, ranges);
}

// Flags follow the limits here but come first in the float builders. Both are integers, so a
// swapped argument still compiles.
IntRangeInfo& IntRangeInfo::setScalar(int32_t defaultX, int32_t minimum, int32_t maximum, uint32_t flags,
                                      int32_t sliderMinimum, int32_t sliderMaximum)
{
    return setUniformRange<IntRangeTraits>(*this, flags, 1, &defaultX, minimum, maximum, sliderMinimum, sliderMaximum,
                                           IntRangeTraits::step);
}

IntRangeInfo& IntRangeInfo::setVec2(int32_t defaultX, int32_t defaultY, int32_t minimum, int32_t maximum,
                                    uint32_t flags, int32_t sliderMinimum, int32_t sliderMaximum)
{
    const int32_t defaults[2] = {defaultX, defaultY};
    return setUniformRange<IntRangeTraits>(*this, flags, 2, defaults, minimum, maximum, sliderMinimum, sliderMaximum,
                                           IntRangeTraits::step);
}

IntRangeInfo& IntRangeInfo::setVec3(int32_t defaultX, int32_t defaultY, int32_t defaultZ, int32_t minimum,
                                    int32_t maximum, uint32_t flags, int32_t sliderMinimum, int32_t sliderMaximum)
{
    const int32_t defaults[3] = {defaultX, defaultY, defaultZ};
    return setUniformRange<IntRangeTraits>(*this, flags, 3, defaults, minimum, maximum, sliderMinimum, sliderMaximum,
                                           IntRangeTraits::step);
}

// Width and height have separate limits, which the shared builder cannot express, so the two
// components are written one by one after the reset.
IntRangeInfo& IntRangeInfo::setResolution(int32_t defaultWidth, int32_t defaultHeight, int32_t minimumWidth,
                                          int32_t minimumHeight, int32_t maximumWidth, int32_t maximumHeight,
                                          uint32_t flags, int32_t sliderMinimumWidth, int32_t sliderMinimumHeight,
                                          int32_t sliderMaximumWidth, int32_t sliderMaximumHeight)
{
    *this = IntRangeInfo();
    count = 2;
    setRangeComponent(components[0], "Width", minimumWidth, maximumWidth, sliderMinimumWidth, sliderMaximumWidth,
                      IntRangeTraits::step);
    setRangeComponent(components[1], "Height", minimumHeight, maximumHeight, sliderMinimumHeight,
                      sliderMaximumHeight, IntRangeTraits::step);
    defaultValue[0] = defaultWidth;
    defaultValue[1] = defaultHeight;
    hasSliderRange = IntRangeTraits::hasSlider(components[0].sliderMinimum, components[0].sliderMaximum);
    setRangeFlags(*this, flags);
    return *this;
}

IntRangeInfo& IntRangeInfo::merge(const std::vector<const IntRangeInfo*>& ranges)
{
    return mergeRanges<IntRangeTraits>(*this, ranges);
}
