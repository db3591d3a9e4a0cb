/*
 * Builds a fixed table of icons once, in the constructor, and serves them by id afterwards. The
 * group tables name a base slot and perhaps a badge slot for each id; makeIcon decodes and
 * combines them, and an icon that fails is replaced by the placeholder. Every entry is therefore a
 * valid image, and a lookup needs only a range check. The resource data must be loaded before a
 * set is constructed, as nothing is decoded later.
 */
#include "base/IconSet.h"

#include "base/Log.h"
#include "base/ResourceData.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>
#include <vector>

namespace iconSetDetail {

// The atomic covers the pointer alone, not the lifetime of the set behind it: whoever registers a
// set must clear the pointer before destroying that set.
std::atomic<const IconSet*> registered{nullptr};

constexpr int noBadge = -1;

// Icon ids are handed out in the order of these groups; each group draws its badge slot's
// image (if any) over the top-left corner of every base slot's image.
constexpr int singleSlotsFrom0[] = {137, 2,   29,  127, 120, 119, 124, 124, 124, 125, 124, 126, 118,
                                    121, 122, 34,  35,  38,  36,  80,  0,   17,  102, 66,  103, 133,
                                    134, 135, 28,  138, 136, 40,  40,  41,  26,  91,  92,  89,  4,
                                    23,  81,  21,  88,  87,  128, 19,  18,  20,  111};
// The first entry is id 49: slot 125 under badge 30. Its 21 entries make the next group start at
// 70, so an entry inserted or removed here shifts every later id.
constexpr int badge30SlotsFrom49[] = {125, 134, 135, 133, 128, 38, 18, 4,   21,  23, 88,
                                      40,  0,   17,  103, 81,  23, 89, 135, 66, 138};
constexpr int singleSlotsFrom70[] = {6, 8, 9, 7};
constexpr int badge24SlotsFrom74[] = {133, 4,  23, 17,  18, 135, 21, 134, 40, 23, 135, 88,
                                      38,  0,  66, 103, 81, 91,  92, 89,  138, 125, 128};
constexpr int singleSlotsFrom97[] = {22, 29, 64};

struct IconGroup
{
    int badgeSlot;
    const int* baseSlots;
    int count;
};

// N is deduced from the array, so a group's count cannot disagree with its table.
template <int N>
constexpr IconGroup iconGroup(int badgeSlot, const int (&baseSlots)[N])
{
    return {badgeSlot, baseSlots, N};
}

constexpr IconGroup iconGroups[] = {
    iconGroup(noBadge, singleSlotsFrom0),   iconGroup(30, badge30SlotsFrom49),
    iconGroup(noBadge, singleSlotsFrom70),  iconGroup(24, badge24SlotsFrom74),
    iconGroup(noBadge, singleSlotsFrom97),
};

constexpr int countIcons()
{
    int total = 0;
    for (const IconGroup& group : iconGroups)
        total += group.count;
    return total;
}
static_assert(countIcons() == IconSet::iconCount, "every icon id needs exactly one source");

// A fresh decode rather than the shared cache, so the set owns its pixels outright.
juce::Image decodeSlotImage(int slot)
{
    const ResourceSlotData& bound = resourceSlots[static_cast<std::size_t>(slot)];
    if (!bound.holdsData())
        return {};
    return juce::ImageFileFormat::loadFrom(bound.data, static_cast<std::size_t>(bound.byteCount));
}

juce::Image makeIcon(int baseSlot, int badgeSlot)
{
    juce::Image image = decodeSlotImage(baseSlot);
    // A base that did not decode is returned invalid, without its badge, so that the constructor
    // reports it and puts the placeholder there.
    if (badgeSlot == noBadge || !image.isValid())
        return image;
    // An Image is a handle to shared pixels; drawing the badge must change this icon's pixels
    // alone.
    image.duplicateIfShared();
    juce::Graphics graphics(image);
    graphics.setOpacity(1.0f);
    graphics.drawImageAt(decodeSlotImage(badgeSlot), 0, 0);
    return image;
}

} // namespace iconSetDetail

struct IconSet::Images
{
    // One opaque black pixel: RGB has no alpha, and the last argument clears it.
    juce::Image placeholder{juce::Image::RGB, 1, 1, true};
    std::vector<juce::Image> icons;
};

IconSet::IconSet()
    : images(std::make_unique<Images>())
{
    using namespace iconSetDetail;
    images->icons.reserve(iconCount);
    for (const IconGroup& group : iconGroups)
        for (int i = 0; i < group.count; ++i)
            images->icons.push_back(makeIcon(group.baseSlots[i], group.badgeSlot));

    // Failed entries are replaced in place, since dropping one would move all later ids down.
    for (std::size_t id = 0; id < images->icons.size(); ++id)
    {
        if (images->icons[id].isValid())
            continue;
        reportError("Couldn't load icon %u", static_cast<unsigned>(id));
        images->icons[id] = images->placeholder;
    }
}

IconSet::~IconSet() = default;

juce::Image IconSet::icon(int iconId) const
{
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (iconId < 0 || iconId >= iconCount)
    {
        reportError("Unknown icon ID %d", iconId);
        return images->placeholder;
    }
    return images->icons[static_cast<std::size_t>(iconId)];
}

juce::Image IconSet::placeholder() const
{
    return images->placeholder;
}

std::unique_ptr<juce::SplashScreen> createSplashScreen()
{
    return std::make_unique<juce::SplashScreen>(juce::String(), resourceImage(ResourceSlot::splashImage), true);
}

const IconSet* IconSet::instance()
{
    return iconSetDetail::registered.load();
}

void IconSet::setInstance(const IconSet* icons)
{
    iconSetDetail::registered.store(icons);
}
