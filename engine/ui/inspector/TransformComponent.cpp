#include "ui/inspector/TransformComponent.h"

#include <algorithm>

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/NodePinInfo.h"
#include "nodes/NullObjects.h"
#include "nodes/ValueRangeDefaults.h"
#include "ui/NumericBox.h"
#include "ui/inspector/ItemEdit.h"
#include "ui/inspector/TransformGroup.h"

namespace transformComponentDetail
{
constexpr const char* rotationOrders[] = {"XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX"};
constexpr const char* scaleLabels[] = {"S.X", "S.Y", "S.Z"};
constexpr const char* translationLabels[] = {"T.X", "T.Y", "T.Z"};
} // namespace transformComponentDetail

using namespace transformComponentDetail;

TransformComponent::TransformComponent(const ValueRangeDefaults& merged, Node* node)
    : ItemSubComponent(node), pin(nullptr), ranges(merged)
{
    buildRows();
}

TransformComponent::TransformComponent(NodePin* transformPin, Node* node)
    : ItemSubComponent(node), pin(transformPin != nullptr ? transformPin : &nullNodePin()),
      ranges(pin->info().transformDefault)
{
    buildRows();
}

TransformComponent::~TransformComponent()
{
    translation.reset();
    scale.reset();
    rotation.reset();
    orderBox.reset();
    orderLabel.reset();
}

bool TransformComponent::scaleLooksLocked(float x, float y, float z)
{
    const float ratio = std::max({x, y, z}) / std::min({x, y, z});
    return ratio > 0.999f && ratio < 1.001f;
}

bool TransformComponent::initialLock()
{
    if (pin != nullptr && pin->aspectRatioLock() != 2)
        return pin->aspectRatioLock() == 1;
    const Zizuza::Vec3<float> stored = item().attributes().valueById(A_SCALE).getFloat3();
    const bool locked = scaleLooksLocked(stored.x, stored.y, stored.z);
    if (pin != nullptr)
        pin->setAspectRatioLock(locked);
    return locked;
}

void TransformComponent::buildRows()
{
    setOpaque(false);
    Node* node = item().isNode() ? &static_cast<Node&>(item()) : nullptr;
    const int dimensions = ranges.dimCount;
    if (dimensions == 3)
    {
        orderLabel = createLabel("Rotation Order", juce::Justification::centredRight);
        addAndMakeVisible(*orderLabel);
        orderBox = std::make_unique<juce::ComboBox>("");
        for (int i = 0; i < int(std::size(rotationOrders)); ++i)
            orderBox->addItem(rotationOrders[i], i + 1);
        orderBox->setSelectedId(item().attributes().valueById(A_ROTATION_ORDER).getInt() + 1,
                                juce::dontSendNotification);
        orderBox->setEditableText(false);
        orderBox->addListener(this);
        addAndMakeVisible(*orderBox);
    }

    rotation = std::make_unique<SliderGroup>(node, A_ROTATION);
    const auto rotationRow = [&](int component, const char* text) {
        rotation->addRow(component, text, false, ranges.rotationDefault, ranges.rotationMin, ranges.rotationMax,
                         ranges.rotationMin, ranges.rotationMax, 0.1);
    };
    if (dimensions == 3)
    {
        rotationRow(0, "R.X");
        rotationRow(1, "R.Y");
        rotationRow(2, "R.Z");
    }
    else if (dimensions == 2)
        rotationRow(2, "R.Z");
    else
        rotationRow(0, "R.X");

    // At most three rows, whatever dimension count a scripted pin declares.
    const int rows = std::min(dimensions, 3);
    scale = std::make_unique<SliderGroup>(node, A_SCALE);
    for (int i = 0; i < rows; ++i)
        scale->addRow(i, scaleLabels[i], true, ranges.scaleDefault, -NumericBox::noBound, NumericBox::noBound,
                      ranges.scaleMin, ranges.scaleMax, 0.001);
    scale->addLockButton(initialLock());

    translation = std::make_unique<LabelGroup>(node, A_TRANSLATION);
    for (int i = 0; i < rows; ++i)
        translation->addRow(translationLabels[i]);

    for (TransformGroup* group : groups())
    {
        group->setSize(getWidth(), group->groupHeight());
        addAndMakeVisible(*group);
    }
    for (TransformGroup* group : groups())
        group->updateFromNode();
}

std::vector<TransformGroup*> TransformComponent::groups() const
{
    return {rotation.get(), scale.get(), translation.get()};
}

int TransformComponent::getPreferredHeight() const
{
    int height = orderBox != nullptr ? 19 : 0;
    for (TransformGroup* group : groups())
        height += group->groupHeight();
    return height + 5 * (int(groups().size()) - 1);
}

void TransformComponent::resized()
{
    if (orderBox != nullptr)
    {
        orderLabel->setBounds(0, 0, 120, 16);
        orderBox->setBounds(123, 0, 40, 16);
    }
    int y = orderBox != nullptr ? 19 : 0;
    for (TransformGroup* group : groups())
    {
        group->setBounds(0, y, getWidth(), group->groupHeight());
        y += group->groupHeight() + 5;
    }
}

void TransformComponent::itemChanged(const ChangeEvent&)
{
    if (orderBox != nullptr)
        orderBox->setSelectedId(item().attributes().valueById(A_ROTATION_ORDER).getInt() + 1,
                                juce::dontSendNotification);
    for (TransformGroup* group : groups())
        group->updateFromNode();
}

void TransformComponent::comboBoxChanged(juce::ComboBox* box)
{
    if (box != orderBox.get() || orderBox->getSelectedId() == 0)
        return;
    // The node keeps the matrix and recomputes the angles for the new order.
    ItemEdit(item()).setInt(A_ROTATION_ORDER, orderBox->getSelectedId() - 1).finish();
}
