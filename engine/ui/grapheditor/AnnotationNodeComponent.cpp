#include "ui/grapheditor/AnnotationNodeComponent.h"

#include <cmath>

#include "base/Utf8Text.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "ui/AppLookAndFeel.h"
#include "ui/grapheditor/NodeGraphEditorPanel.h"

AnnotationNodeComponent::AnnotationNodeComponent(NodeGraphEditorPanel& panel, Node* node)
    : NodeItemComponent(panel, node)
{
    if (ChangeManager* changes = ChangeManager::instance())
        changes->observe(node, this, ITEM_VALUE_CHANGED, nullptr);
    updateText();
}

AnnotationNodeComponent::~AnnotationNodeComponent()
{
    if (ChangeManager* changes = ChangeManager::instance())
        changes->stopObserving(this);
}

void AnnotationNodeComponent::notify(const ChangeEvent&, void*)
{
    auto lock = ChangeManager::holdLock();
    updateText();
}

void AnnotationNodeComponent::updateText()
{
    const char* value = item->attributes().valueById(A_VALUE).getString();
    text = utf8ToJuceString(value != nullptr ? value : "");
    textExtent = unmeasured;
    repaint();
}

juce::Rectangle<int> AnnotationNodeComponent::getBounds()
{
    const float z = panel->getZoom();
    const juce::Point<float> offset = panel->getViewOffset();
    const float c = position.y * z + offset.y;
    const int left = int(std::floor(position.x * z + offset.x - 1.0f));
    const int top = int(std::floor(c - 1.0f));
    const int bottom = int(std::ceil(c + textExtent + 1.0f));
    return {left, top, int(std::floor(size.x * z + 3.5f)), bottom - top};
}

void AnnotationNodeComponent::paint(juce::Graphics& g)
{
    if (!g.clipRegionIntersects(getBounds()))
        return;
    paintBox(g);
    const float z = panel->getZoom();
    if (text.isEmpty())
    {
        textExtent = 25.0f * z + 2.0f;
        return;
    }
    const juce::Point<float> offset = panel->getViewOffset();
    const juce::Font font = AppLookAndFeel::get().getUiFont(z);
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText(font, text, std::floor((position.x + 4.5f) * z + offset.x),
                            std::floor((position.y + 25.0f) * z + offset.y + font.getHeight()), (size.x - 6.0f) * z,
                            juce::Justification::horizontallyJustified);
    glyphs.draw(g);
    const juce::Rectangle<float> drawn = glyphs.getBoundingBox(0, -1, false);
    textExtent = drawn.getBottom() - (position.y * z + offset.y);
}
