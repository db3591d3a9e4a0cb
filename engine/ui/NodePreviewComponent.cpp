/*
 * Shows a square rendered preview of a node item, with shape buttons, a scale and settings for
 * resolution and samples. Changes of item, shape, density or size start a job through
 * requestPreview or alter the outstanding one through updatePreview; jobId is non-zero while one
 * is outstanding. previewRendered copies the result and posts it to setImage, which clears jobId
 * and asks again if the image is out of date. The density is in pixels per metre, while the
 * resolution box holds dpi. Settings are read from the map on construction and stored back on
 * destruction.
 */
#include "ui/NodePreviewComponent.h"

#include <cmath>

#include "base/ResourceData.h"
#include "image/RenderResult.h"
#include "nodes/ApplicationSettings.h"
#include "nodes/AttributeContainer.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "render/PreviewJobManager.h"
#include "ui/AppLookAndFeel.h"
#include "ui/MiniIconButton.h"
#include "ui/ScaleImageCache.h"
#include "ui/inspector/NodeStackResizerBar.h"
#include "ui/inspector/PreviewSettingsMap.h"

namespace nodePreviewComponentDetail
{
constexpr int previewSphereIcon = 95;
constexpr int previewPlaneIcon = 68;
constexpr int previewSettingsIcon = 137;
constexpr int previewBusyIcon = 33;
constexpr int previewNoneIcon = 54;
constexpr float metresPerInch = 0.0254f;
// 96 dpi, when the preferences hold nothing.
constexpr float defaultPixelsPerMetre = 3779.528f;
constexpr int panelMinimumWidth = 170;
// 81 less the 8 of margin leaves 73, the height of the four settings rows.
constexpr int minimumHeight = 81;

struct ScaleUnit
{
    const char* label;
    float unitsPerMetre;
    float thresholdMetres;
};
// Ordered from the largest unit to the smallest: scaleUnit takes the first row whose threshold is
// at most a quarter of the edge, and the zero in the last row catches the short lengths.
const ScaleUnit scaleUnits[] = {{"m", 1.0f, 0.49f}, {"cm", 100.0f, 0.009f}, {"mm", 1000.0f, 0.0f}};

bool differsRelatively(float value, float current)
{
    // The relative tolerance absorbs the rounding of a density that goes through dpi and back;
    // around 3779.5 a difference below about 0.037 counts as none.
    return std::fabs(value - current) > 0.00001f * std::fabs(current);
}

std::unique_ptr<MiniIconButton> shapeButton(int icon, const char* tooltip, juce::Button::Listener* listener)
{
    auto button = std::make_unique<MiniIconButton>(resourceImage(icon), juce::Image());
    button->setTooltip(tooltip);
    // The click itself must not flip the state: buttonClicked reads it to see whether the shape
    // was already chosen, and selectShapeButton sets it.
    button->setClickingTogglesState(false);
    button->addListener(listener);
    return button;
}
} // namespace nodePreviewComponentDetail

using namespace nodePreviewComponentDetail;

// Carries a delivered image to the message thread; a component deleted meanwhile gets nothing.
class NodePreviewComponent::RenderDoneMessage : public juce::CallbackMessage
{
public:
    RenderDoneMessage(juce::WeakReference<juce::Component> component, juce::Image delivered)
        : target(std::move(component)), image(std::move(delivered))
    {
    }

    void messageCallback() override
    {
        if (auto* preview = dynamic_cast<NodePreviewComponent*>(target.get()))
            preview->setImage(image);
    }

private:
    juce::WeakReference<juce::Component> target;
    juce::Image image;
};

PreviewJobManager* NodePreviewComponent::jobs()
{
    return PreviewJobManager::instance();
}

PreviewSettingsMap* NodePreviewComponent::settingsMap()
{
    return PreviewSettingsMap::instance();
}

float NodePreviewComponent::preferredDensity()
{
    const Node* local = localPreferencesNode();
    const AttributeValue* dpi = local != nullptr ? local->attributes().find(A_MAT_PREVIEW_DPI) : nullptr;
    // The attribute is returned unconverted and used as pixels per metre, like the default.
    return dpi != nullptr ? dpi->getFloat() : defaultPixelsPerMetre;
}

NodePreviewComponent::NodePreviewComponent(NodeItem* item, bool withResizer) : previewed(item), self(this)
{
    NodePreviewSettings stored = PreviewSettingsMap::defaultSettings(item);
    if (PreviewSettingsMap* map = settingsMap(); map != nullptr && item != nullptr)
    {
        map->addComponent(this);
        stored = map->getSettings(item);
    }
    if (ChangeManager* changes = ChangeManager::instance(); changes != nullptr && item != nullptr)
        changes->observe(item, this, ITEM_DELETE, nullptr);
    density = stored.resolution;

    if (withResizer)
    {
        resizer = std::make_unique<NodeStackResizerBar>();
        addAndMakeVisible(*resizer);
        resizer->setAlwaysOnTop(true);
        resizer->setHeightLimits(minimumHeight, getWidth());
    }
    plane = shapeButton(previewPlaneIcon, "Preview in 2D", this);
    addAndMakeVisible(*plane);
    sphere = shapeButton(previewSphereIcon, "Preview on a sphere", this);
    addAndMakeVisible(*sphere);
    settings = shapeButton(previewSettingsIcon, "Change settings", this);
    addAndMakeVisible(*settings);

    customResolution = std::make_unique<juce::ToggleButton>("Use custom resolution (dpi)");
    customResolution->addListener(this);
    resolution = std::make_unique<NumericBox>(0.0001);
    resolution->setRange(1, 10000, 1, 10000);
    resolution->setLogarithmic(false);
    resolution->addListener(this);
    samplesLabel = std::make_unique<juce::Label>("max samples", "Samples per pixel");
    samples = std::make_unique<NumericBox>(1);
    samples->setRange(32, 5000, 32, 5000);
    samples->setLogarithmic(true);
    samples->addListener(this);
    panel = std::make_unique<juce::Component>();
    // layoutSettingsRows stacks the rows in this order. The panel only shows them; the component
    // owns them.
    for (juce::Component* row : {static_cast<juce::Component*>(customResolution.get()),
                                 static_cast<juce::Component*>(resolution.get()),
                                 static_cast<juce::Component*>(samplesLabel.get()),
                                 static_cast<juce::Component*>(samples.get())})
        panel->addAndMakeVisible(row);

    plane->setBounds(4, 4, 16, 16);
    sphere->setBounds(4, 23, 16, 16);
    selectShapeButton(stored.shape == PREVIEW_PLANE ? plane.get() : sphere.get());

    // A stored resolution of 0 means that the preview follows the preferences; the destructor
    // writes 0 back in that case.
    const bool custom = density != 0.0f;
    resolution->setEnabled(custom);
    customResolution->setToggleState(custom, juce::dontSendNotification);
    if (!custom)
        density = preferredDensity();
    resolution->setValue(double(density) * metresPerInch, false);
    samples->setValue(stored.samplesPerPixel, false);
    // This comes last because setSize calls resized, which uses the buttons, the panel and the
    // samples box and can request the first preview. The image has 23 pixels to its left and 4 on
    // the other sides, so an image of 200 gives 227 by 208.
    setSize(stored.imageSize + 27, stored.imageSize + 8);
}

NodePreviewComponent::~NodePreviewComponent()
{
    if (ChangeManager* changes = ChangeManager::instance())
        changes->stopObserving(this);
    // Once the item is deleted the map has dropped its entry, with this component in it: there
    // is nothing left to store or remove.
    PreviewSettingsMap* map = settingsMap();
    if (NodeItem* shownItem = item(); map != nullptr && shownItem != nullptr)
    {
        NodePreviewSettings last;
        last.shape = currentShape();
        last.imageSize = getHeight() - 8;
        last.resolution = customResolution->getToggleState() ? density : 0.0f;
        last.samplesPerPixel = samplesRendered;
        map->setSettings(shownItem, last);
        map->removeComponent(this);
    }
    // Under the manager's lock: no callback comes after this.
    if (jobId != 0)
        if (PreviewJobManager* manager = jobs())
            manager->cancelJob(jobId);
    panel->removeAllChildren();
    samples.reset();
    samplesLabel.reset();
    resolution.reset();
    customResolution.reset();
    panel.reset();
}

void NodePreviewComponent::notify(const ChangeEvent& event, void*)
{
    // With the pointer gone, later render requests return early and the destructor stores nothing.
    if (event.type == ITEM_DELETE && event.item == item())
        previewed = nullptr;
}

std::int32_t NodePreviewComponent::currentShape() const
{
    if (sphere->getToggleState())
        return PREVIEW_SPHERE;
    return plane->getToggleState() ? PREVIEW_PLANE : PREVIEW_SPHERE;
}

void NodePreviewComponent::setPreviewSize(int size)
{
    setSize(size + 27, size + 8);
}

void NodePreviewComponent::selectShapeButton(MiniIconButton* button)
{
    plane->setToggleState(button == plane.get(), juce::dontSendNotification);
    sphere->setToggleState(button == sphere.get(), juce::dontSendNotification);
}

void NodePreviewComponent::layoutSettingsRows(int width)
{
    int y = 0;
    for (juce::Component* row : panel->getChildren())
    {
        // Rows are 16 high and 19 apart, so four of them start at 0, 19, 38 and 57 and end at 73.
        row->setBounds(0, y, width, 16);
        y += 19;
    }
}

void NodePreviewComponent::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    if (width != 0 && resizer != nullptr)
    {
        resizer->setTopLeftPosition(width - resizer->getWidth(), height - resizer->getHeight());
        // The image edge is height - 8 and needs 27 more in width, so a height of at most width -
        // 19 keeps the square inside.
        resizer->setHeightLimits(minimumHeight, width - 19);
    }
    settings->setBounds(4, height - 20, 16, 16);
    // The panel starts at height + 46 and leaves 4 at the right. At a height of 208 it needs a
    // width of 428 to get its 170; below that the settings button offers the same panel in a menu.
    const int panelWidth = width - height - 50;
    settings->setVisible(panelWidth < panelMinimumWidth);
    if (panelWidth >= panelMinimumWidth)
    {
        // The popup menu may have taken the panel as its child, so the parent is checked rather
        // than assumed.
        if (panel->getParentComponent() != this)
            addAndMakeVisible(*panel);
        panel->setBounds(height + 46, 4, panelWidth, height - 8);
        layoutSettingsRows(panelWidth);
    }
    else if (panel->getParentComponent() == this)
        removeChildComponent(panel.get());
    if (item() != nullptr && height - 8 != sizeRendered)
    {
        // An outstanding job is altered rather than joined by a second one.
        if (jobId != 0)
            updatePreview();
        else
            requestPreview();
    }
}

void NodePreviewComponent::requestPreview()
{
    PreviewSettingsMap* map = settingsMap();
    PreviewJobManager* manager = jobs();
    NodeItem* shownItem = item();
    if (map == nullptr || manager == nullptr || shownItem == nullptr)
        return;
    std::uint16_t root = 0;
    const std::shared_ptr<ShaderSystem> shaders = map->getShaderSystem(shownItem, root);
    // Recorded before the check below, so an item without shaders is not asked for again on each
    // refresh until something changes.
    sizeRendered = getHeight() - 8;
    samplesRendered = int(samples->getValue());
    dirty = false;
    if (shaders == nullptr || sizeRendered <= 0 || density <= 0.0f)
        return;
    const auto edge = std::uint32_t(sizeRendered);
    // The edge goes in as pixels and as metres: 200 pixels at 3779.528 per metre are about 0.053
    // m. The result reaches setImage as a posted message, so on the message thread jobId is
    // assigned here before it can be cleared.
    jobId = manager->addJob(*shaders, root, std::uint32_t(samplesRendered), packPreviewSize(edge, edge),
                            currentShape(), float(sizeRendered) / density, this);
}

void NodePreviewComponent::updatePreview()
{
    PreviewSettingsMap* map = settingsMap();
    PreviewJobManager* manager = jobs();
    NodeItem* shownItem = item();
    if (map == nullptr || manager == nullptr || shownItem == nullptr)
        return;
    std::uint16_t root = 0;
    const std::shared_ptr<ShaderSystem> shaders = map->getShaderSystem(shownItem, root);
    const int size = getHeight() - 8;
    const int maxSamples = int(samples->getValue());
    // Unlike in requestPreview, nothing is recorded on this early return; the new values are taken
    // over only once the manager accepts them.
    if (shaders == nullptr || size <= 0 || density <= 0.0f)
        return;
    const auto edge = std::uint32_t(size);
    // A job a render thread took already keeps the component dirty: its delivery starts the next.
    if (manager->updateJob(jobId, *shaders, root, std::uint32_t(maxSamples), packPreviewSize(edge, edge),
                           float(size) / density, currentShape()))
    {
        sizeRendered = size;
        samplesRendered = maxSamples;
        dirty = false;
    }
}

void NodePreviewComponent::rerender()
{
    // Set before the early returns, so refreshIfStale can still pick the change up if no map or
    // manager was there.
    dirty = true;
    if (item() == nullptr)
        return;
    if (jobId != 0)
        updatePreview();
    else
        requestPreview();
}

void NodePreviewComponent::later(void (NodePreviewComponent::*call)())
{
    // The lambda holds the weak reference instead of this, because the component may be deleted
    // before the message runs.
    juce::MessageManager::callAsync([target = self, call] {
        if (auto* preview = dynamic_cast<NodePreviewComponent*>(target.get()))
            (preview->*call)();
    });
}

void NodePreviewComponent::itemChanged()
{
    later(&NodePreviewComponent::renderChangedItem);
}

void NodePreviewComponent::renderChangedItem()
{
    rerender();
    repaintMarker();
}

void NodePreviewComponent::adoptDensity(float value)
{
    if (!differsRelatively(value, density))
        return;
    // Stored before rerender, since the request divides the pixel size by it. The scale is
    // repainted too, as its length in metres depends on the density.
    density = value;
    rerender();
    repaintMarker();
    repaintScale();
}

void NodePreviewComponent::setPixelsPerMetre(float value)
{
    adoptDensity(value);
}

void NodePreviewComponent::preferencesChanged()
{
    later(&NodePreviewComponent::followPreferences);
}

void NodePreviewComponent::followPreferences()
{
    // Checked when the message runs, so a custom resolution chosen in the meantime is kept.
    if (customResolution->getToggleState())
        return;
    const float preferred = preferredDensity();
    resolution->setValue(double(preferred) * metresPerInch, false);
    adoptDensity(preferred);
}

bool NodePreviewComponent::needsRender() const
{
    // True after a change that no job has taken over, or when the current size differs from the
    // last one requested.
    return item() != nullptr && (dirty || getHeight() - 8 != sizeRendered);
}

void NodePreviewComponent::refreshIfStale()
{
    if (!needsRender())
        return;
    if (jobId != 0)
        updatePreview();
    else
        requestPreview();
}

void NodePreviewComponent::buttonClicked(juce::Button* button)
{
    if (button == sphere.get() || button == plane.get())
    {
        if (button->getToggleState())
            return;
        selectShapeButton(static_cast<MiniIconButton*>(button));
        rerender();
        repaintMarker();
    }
    else if (button == settings.get())
    {
        layoutSettingsRows(getWidth() - 8);
        juce::PopupMenu menu;
        // 73 is the height of the four rows. The final false keeps a click in the panel from
        // triggering the item and closing the menu. The menu refers to the panel without owning
        // it.
        menu.addCustomItem(1, *panel, getWidth() - 8, 73, false);
        menu.showMenu(juce::PopupMenu::Options().withTargetComponent(settings.get()));
    }
    else if (button == customResolution.get())
    {
        // This is the state after the click. Turned on, the value already in the box is adopted;
        // turned off, the preferred density is.
        const bool custom = customResolution->getToggleState();
        resolution->setEnabled(custom);
        if (custom)
            numericBoxValueChanged(resolution.get());
        else
            adoptDensity(preferredDensity());
    }
}

void NodePreviewComponent::numericBoxValueChanged(NumericBox* box)
{
    // Converts dpi to pixels per metre: 300 / 0.0254 is about 11811.
    if (box == resolution.get())
        adoptDensity(float(resolution->getValue() / metresPerInch));
    else if (box == samples.get())
    {
        // An outstanding job can take the new limit in place. Otherwise only a higher count
        // renders again: after 500 samples, 1000 starts a render and 200 leaves the image as it
        // is.
        const int wanted = int(samples->getValue());
        PreviewJobManager* manager = jobs();
        if (jobId != 0 && manager != nullptr && manager->setMaxSamples(jobId, std::uint32_t(wanted)))
            samplesRendered = wanted;
        else if (wanted > samplesRendered)
        {
            rerender();
            repaintMarker();
        }
    }
}

void NodePreviewComponent::previewRendered(std::uint32_t, const RenderResult& result)
{
    // Stays null when there are no pixels, the format is another one or a side is 0; setImage then
    // sets noImage.
    juce::Image copy;
    if (result.pixels() != nullptr && result.type() == LDR_RGBA && result.width() > 0 && result.height() > 0)
    {
        copy = juce::Image(juce::Image::ARGB, int(result.width()), int(result.height()), false);
        const juce::Image::BitmapData target(copy, juce::Image::BitmapData::writeOnly);
        for (unsigned y = 0; y < result.height(); ++y)
        {
            // Rows start pitch bytes apart, which need not equal width times 4.
            const unsigned char* source = result.pixels() + size_t(y) * result.pitch();
            for (unsigned x = 0; x < result.width(); ++x, source += 4)
                target.setPixelColour(int(x), int(y), juce::Colour(source[0], source[1], source[2], source[3]));
        }
    }
    (new RenderDoneMessage(self, copy))->post();
}

void NodePreviewComponent::setImage(const juce::Image& delivered)
{
    shown = delivered;
    noImage = delivered.isNull();
    // Cleared before the request below, which stores the id of the next job when a change came too
    // late for this one.
    jobId = 0;
    repaint(23, 4, getHeight() - 8, getHeight() - 8);
    if (needsRender())
        requestPreview();
}

const char* NodePreviewComponent::scaleUnit(int pixels, float pixelsPerMetre, float& unitsPerMetre)
{
    // 200 pixels at 3779.528 per metre are about 0.053 m; a quarter is 0.013, below 0.49 but above
    // 0.009, so the unit is cm. A density of 0 or less counts as length 0 and gives mm.
    const float metres = pixelsPerMetre > 0.0f ? float(pixels) / pixelsPerMetre : 0.0f;
    for (const ScaleUnit& unit : scaleUnits)
        if (unit.thresholdMetres <= metres / 4.0f)
        {
            unitsPerMetre = unit.unitsPerMetre;
            return unit.label;
        }
    unitsPerMetre = scaleUnits[2].unitsPerMetre;
    return scaleUnits[2].label;
}

void NodePreviewComponent::paint(juce::Graphics& g)
{
    const int height = getHeight();
    const int side = height - 8;
    g.fillAll(AppLookAndFeel::get().outlineColour.withAlpha(0.2f));
    const bool flat = plane->getToggleState();
    if (shown.isValid())
    {
        const int w = shown.getWidth();
        // The image can lag behind the size until a new one arrives. Too large, it is cropped, the
        // plane from its top left corner and the sphere about its centre: 200 shown in 100 starts
        // at 50. Too small, it is drawn unscaled with the same anchoring.
        if (side < w)
        {
            const int offset = flat ? 0 : (w - side) / 2;
            g.drawImage(shown, 23, 4, side, side, offset, offset, side, side);
        }
        else
        {
            const int offset = flat ? 0 : (side - w) / 2;
            g.drawImageAt(shown, 23 + offset, 4 + offset);
        }
    }
    else
    {
        g.setColour(juce::Colour(0xff202020));
        g.fillRect(24, 5, height - 10, height - 10);
        g.setColour(juce::Colour(0xffacacac));
        g.drawRect(23, 4, side, side, 1);
    }
    const juce::Rectangle<float> marker(markerX, markerY, markerSize, markerSize);
    // The busy icon also covers a render that is needed but has no job yet.
    if (needsRender() || jobId != 0)
        g.drawImage(resourceImage(previewBusyIcon), marker, juce::RectanglePlacement::centred);
    else if (!shown.isValid())
        g.drawImage(resourceImage(previewNoneIcon), marker, juce::RectanglePlacement::centred);

    ScaleImageCache* scales = ScaleImageCache::current();
    if (scales == nullptr || side <= 0 || density <= 0.0f)
        return;
    float unitsPerMetre = 1.0f;
    const char* unit = scaleUnit(side, density, unitsPerMetre);
    const float metres = float(side) / density;
    const juce::Image scale = scales->getVerticalScale(juce::Colour(0xffa0a0a0), 25, side, false, 0.0f,
                                                       metres * unitsPerMetre);
    if (!scale.isValid())
        return;
    juce::Graphics::ScopedSaveState state(g);
    // The image ends at height + 15 and the panel starts at height + 46, so the 25-pixel scale
    // fits between them, from height + 18 to height + 43.
    g.drawImageAt(scale, height + 18, 4);
    g.setFont(AppLookAndFeel::get().getUiFont(0.85f));
    g.setColour(juce::Colour(0xffa0a0a0).brighter(0.3f));
    g.drawText(unit, juce::Rectangle<int>(height + 18, 3, 20, 16), juce::Justification::topRight, false);
}
