/*
 * Control callbacks write to the settings node, the display preferences or the project's graphs,
 * and timeChanged and notify bring the results back to the controls. Values brought back are set
 * without notification, which keeps the two directions from feeding each other. The time is held
 * in seconds and the shutter attribute is in seconds too; frames and percentages are converted for
 * display from the frame rate and the span start. Whatever changes one of those inputs therefore
 * has to refresh the controls that depend on it.
 */
#include "ui/viewport/TimeComponent.h"

#include <cmath>

#include "nodes/ApplicationSettings.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NullObjects.h"
#include "nodes/ProjectSettingsGraph.h"
#include "nodes/UndoManager.h"
#include "project/ProjectManager.h"
#include "ui/AppLookAndFeel.h"
#include "ui/panes/WorkPaneComponent.h"

namespace timeComponentDetail
{
constexpr int gap = 8;
constexpr int boxWidth = 80;

// Gives the null node when there are no preferences, so callers can use the reference without a
// test.
Node& localPreferences()
{
    Node* local = localPreferencesNode();
    return local != nullptr ? *local : NullNode::instance();
}

AttributeValue& valueOf(Node& node, AttributeId id)
{
    return node.attributes().valueById(id);
}

// Null without a manager or a project. The pointer is borrowed from the project, so callers fetch
// it anew and test it each time.
RootNodeGraph* sceneGraph()
{
    ProjectManager* manager = ProjectManager::instance();
    return manager != nullptr && manager->project ? manager->project->sceneGraph.get() : nullptr;
}

RootNodeGraph* settingsGraph()
{
    ProjectManager* manager = ProjectManager::instance();
    return manager != nullptr && manager->project ? manager->project->settingsGraph.get() : nullptr;
}

// Equal ends, such as 0 and 0, count as no span.
bool validSpan(Zizuza::Vec2<float> span)
{
    return span.x < span.y;
}

// Rounds the widest text up so it isn't cut: 61.2 pixels give 62 + 30 = 92. A box without items
// takes no width.
int comboWidth(const juce::ComboBox& box, const juce::Font& font)
{
    float widest = 0.0f;
    for (int index = 0; index < box.getNumItems(); ++index)
        widest = juce::jmax(widest, font.getStringWidthFloat(box.getItemText(index)));
    return box.getNumItems() == 0 ? 0 : int(std::ceil(widest)) + 30;
}
} // namespace timeComponentDetail

using namespace timeComponentDetail;

Node& TimeComponent::settings()
{
    // The project settings of the pane's project: the null node without a project.
    return WorkPaneComponent::projectSettings();
}

TimeComponent::TimeComponent(RenderViewComponent& owner) : view(owner)
{
    for (juce::Component* child : std::initializer_list<juce::Component*>{&frameRate, &shutter, &slider, &frameRateLabel,
                                                                          &alignment, &shutterMode, &timeMode})
        addAndMakeVisible(child);
    ChangeManager* changes = ChangeManager::instance();
    if (changes != nullptr)
        changes->addTimeObserver(this);
    slider.addListener(this);
    frameRate.addListener(this);
    shutter.addListener(this);

    Node& node = settings();
    frameRate.setValue(valueOf(node, A_FRAMES_PER_SECOND).getFloat(), false);
    frameRate.setRange(0.0, 1000.0, -NumericBox::noBound, NumericBox::noBound);
    frameRate.setLogarithmic(true);
    // These ids are written straight into the alignment attribute, so renumbering them would
    // change what saved settings mean.
    alignment.addItem("Before", 1);
    alignment.addItem("Symmetric", 2);
    alignment.addItem("After", 3);
    shutterMode.addItem("Shutter interval (sec):", shutterSeconds);
    shutterMode.addItem("Shutter interval (%):", shutterPercent);
    timeMode.addItem("Time:", timeInSeconds);
    timeMode.addItem("Frame:", timeInFrames);
    timeMode.setSelectedId(valueOf(timeComponentDetail::localPreferences(), A_TIME_DISPLAY).getInt(), juce::dontSendNotification);
    shutterMode.setSelectedId(valueOf(timeComponentDetail::localPreferences(), A_SHUTTER_TIME_DISPLAY).getInt(), juce::dontSendNotification);
    alignment.setSelectedId(valueOf(node, A_SHUTTER_ALIGNMENT).getInt(), juce::dontSendNotification);
    // Listening starts after the stored choices are selected, so filling the boxes doesn't write
    // them back.
    for (juce::ComboBox* box : {&alignment, &shutterMode, &timeMode})
        box->addListener(this);
    // From here on the order matters: the shutter box and the slider read the selected modes and
    // the frame rate, and the slider range needs the span read first.
    updateShutterBox();
    readTimeSpan();
    updateTimeSlider();
    time = valueOf(node, A_TIME).getFloat();
    showTime();
    // The null node isn't observed. observedSettings then stays null and notify ignores its
    // events.
    if (changes != nullptr && &node != &NullNode::instance())
    {
        observedSettings = &node;
        changes->observe(&node, this, ITEM_VALUE_CHANGED, nullptr);
    }
}

TimeComponent::~TimeComponent()
{
    // The manager was given a raw pointer to this object, so both registrations must end here. It
    // may already be gone, hence the test.
    if (ChangeManager* changes = ChangeManager::instance())
    {
        changes->removeTimeObserver(this);
        changes->stopObserving(this);
    }
}

// Callers divide by the result, so it has to stay above zero.
float TimeComponent::framesPerSecond() const
{
    const float fps = float(frameRate.getValue());
    return fps > 0.0f ? fps : 1000.0f;
}

// Shows the stored seconds in the slider's current unit: 1.5 s at 24 fps from a span start of 0 is
// frame 36.
void TimeComponent::showTime()
{
    if (timeMode.getSelectedId() != timeInFrames)
    {
        slider.setValue(time, false);
        return;
    }
    const float frame = (time - spanStart) * framesPerSecond();
    const float whole = std::floor(frame + 0.5f);
    // Hides float rounding: at frame 36 the tolerance is 0.00036, so 35.9999 shows as 36 while
    // 35.5 stays. The tolerance grows with the frame number because float error does too.
    slider.setValue(std::fabs(frame - whole) < 1e-5f * frame ? whole : frame, false);
}

// The attribute stays in seconds and only its display changes: 0.02 s at 25 fps is 0.02 * 100 * 25
// = 50 percent. Range and step are switched before the value, as the two units differ widely in
// size.
void TimeComponent::updateShutterBox()
{
    const bool seconds = shutterMode.getSelectedId() == shutterSeconds;
    shutter.setRange(0.0, seconds ? 1000.0 : 100000.0, -NumericBox::noBound, NumericBox::noBound);
    shutter.setStep(seconds ? 0.0001 : 0.1);
    const float interval = valueOf(settings(), A_SHUTTER_TIME).getFloat();
    shutter.setValue(seconds ? double(interval) : double(interval) * 100.0 * frameRate.getValue(), false);
}

void TimeComponent::updateTimeSlider()
{
    const bool valid = spanStart < spanEnd;
    slider.setEnabled(valid);
    if (!valid)
    {
        // The disabled slider still gets a range that isn't empty.
        slider.setRange(0.0, 1.0, 1.0);
        return;
    }
    const float f = framesPerSecond();
    if (timeMode.getSelectedId() != timeInFrames)
    {
        slider.setRange(spanStart, spanEnd, 1.0 / double(f));
        return;
    }
    // Frames count from 0 at the span start. The small subtraction stops rounding error from
    // adding a frame: 48.00005 still gives 48, while a real part frame such as 48.5 gives 49. The
    // value is shown again because frame numbers depend on the rate and the span start, which
    // seconds don't.
    slider.setRange(0.0, std::ceil(double(f) * double(spanEnd - spanStart) - 0.0001), 1.0);
    showTime();
}

void TimeComponent::readTimeSpan()
{
    const Zizuza::Vec2<float> none{0.0f, 0.0f};
    const RootNodeGraph* scene = sceneGraph();
    const RootNodeGraph* settingsTree = settingsGraph();
    const Zizuza::Vec2<float> a = scene != nullptr ? scene->animationTimeSpan() : none;
    const Zizuza::Vec2<float> b = settingsTree != nullptr ? settingsTree->animationTimeSpan() : none;
    Zizuza::Vec2<float> span = b;
    // Two valid spans are joined, so 0 to 2 and 1 to 5 give 0 to 5. With only one valid, that one
    // counts. With none, the settings span is kept as it is, and updateTimeSlider disables the
    // slider.
    if (validSpan(a))
        span = validSpan(b) ? Zizuza::Vec2<float>{std::min(a.x, b.x), std::max(a.y, b.y)} : a;
    spanStart = span.x;
    spanEnd = span.y;
}

void TimeComponent::ueberSliderValueChanged(UeberSlider*)
{
    const double value = slider.getValue();
    // The reverse of showTime: frame 36 at 24 fps is 1.5 s after the span start.
    time = timeMode.getSelectedId() == timeInFrames ? float(value) / framesPerSecond() + spanStart : float(value);
    UndoManager::beginMergeableTransaction(this, 1000, 0);
    if (RootNodeGraph* scene = sceneGraph())
    {
        // Recorded before the update, while the graph still has the old time for undo to return
        // to.
        UndoManager::recordTimeChange(scene, 0);
        scene->updateTime(time, false);
    }
    if (RootNodeGraph* settingsTree = settingsGraph())
    {
        UndoManager::recordTimeChange(settingsTree, 0);
        settingsTree->updateTime(time, true);
    }
    UndoManager::endTransaction(0);
}

void TimeComponent::ueberSliderDragEnded(UeberSlider*)
{
    // The next change then starts an undo step of its own instead of joining this drag.
    UndoManager::resetMerge();
}

void TimeComponent::numericBoxDragEnded(NumericBox*)
{
    UndoManager::resetMerge();
}

void TimeComponent::numericBoxValueChanged(NumericBox* changed)
{
    if (changed == &frameRate)
        frameRateChanged();
    else if (changed == &shutter)
        shutterChanged();
}

void TimeComponent::frameRateChanged()
{
    updateTimeSlider();
    const bool percent = shutterMode.getSelectedId() == shutterPercent;
    // Read before the evaluation, because notify rewrites the shutter box during it.
    const double kept = shutter.getValue();
    Node& node = settings();
    // While dragged no deadline ends the step: the whole drag is one undo step.
    UndoManager::beginMergeableTransaction(this, frameRate.isDragging() ? 0 : 1000, 0);
    UndoManager::recordAttributeChange(&node, A_FRAMES_PER_SECOND, 0);
    AttributeValue& value = valueOf(node, A_FRAMES_PER_SECOND);
    value.setFloat(float(frameRate.getValue()));
    node.attributes().noteWrite(value);
    node.evaluate(false);
    UndoManager::endTransaction(0);
    // The evaluation showed the old interval's share of the new frame: the share is kept instead.
    if (percent)
        shutter.setValue(kept, true);
}

void TimeComponent::shutterChanged()
{
    const double fps = frameRate.getValue();
    float seconds = float(shutter.getValue());
    // Turns the share back into seconds: 50 percent at 25 fps is 50 / 2500 = 0.02 s. A rate of 0
    // has no frame length, so 0 is written instead of dividing by zero.
    if (shutterMode.getSelectedId() == shutterPercent)
        seconds = fps != 0.0 ? float(shutter.getValue()) / float(fps * 100.0) : 0.0f;
    Node& node = settings();
    UndoManager::beginMergeableTransaction(this, shutter.isDragging() ? 0 : 1000, 0);
    UndoManager::recordAttributeChange(&node, A_SHUTTER_TIME, 0);
    AttributeValue& value = valueOf(node, A_SHUTTER_TIME);
    value.setFloat(seconds);
    node.attributes().noteWrite(value);
    node.evaluate(true);
    UndoManager::endTransaction(0);
}

// Uses a plain transaction, unlike the sliders and boxes, so mode switches aren't merged as a drag
// is.
void TimeComponent::storeDisplayMode(AttributeId id, int mode)
{
    Node& local = timeComponentDetail::localPreferences();
    UndoManager::beginTransaction(0);
    UndoManager::recordAttributeChange(&local, id, 0);
    AttributeValue& value = valueOf(local, id);
    value.setInt(mode);
    local.attributes().noteWrite(value);
    local.evaluate(false);
    UndoManager::endTransaction(0);
}

void TimeComponent::comboBoxChanged(juce::ComboBox* changed)
{
    if (changed == &alignment)
    {
        Node& node = settings();
        AttributeValue& value = valueOf(node, A_SHUTTER_ALIGNMENT);
        value.setInt(alignment.getSelectedId());
        node.attributes().noteWrite(value);
        node.evaluate(false);
        ChangeManager::update();
    }
    else if (changed == &shutterMode)
    {
        storeDisplayMode(A_SHUTTER_TIME_DISPLAY, shutterMode.getSelectedId());
        updateShutterBox();
    }
    else if (changed == &timeMode)
    {
        storeDisplayMode(A_TIME_DISPLAY, timeMode.getSelectedId());
        // The range changes unit before the value does. In seconds mode updateTimeSlider doesn't
        // show the time, so showTime has to follow.
        updateTimeSlider();
        showTime();
    }
}

void TimeComponent::timeChanged(const TimeChange& change)
{
    if (change.kind == TimeChange::ANIMATION_SPAN_CHANGED)
    {
        readTimeSpan();
        updateTimeSlider();
    }
    else if (change.kind == TimeChange::TIME_SET && change.graph != nullptr &&
             (change.graph == sceneGraph() || change.graph == settingsGraph()))
    {
        time = change.graph->time();
        showTime();
    }
}

void TimeComponent::notify(const ChangeEvent& event, void*)
{
    // The null test matters when the event's item is null too, since the two would then compare
    // equal.
    if (event.item != observedSettings || observedSettings == nullptr)
        return;
    const float interval = valueOf(*observedSettings, A_SHUTTER_TIME).getFloat();
    const bool seconds = shutterMode.getSelectedId() == shutterSeconds;
    shutter.setValue(seconds ? double(interval) : double(interval) * 100.0 * frameRate.getValue(), false);
    alignment.setSelectedId(valueOf(*observedSettings, A_SHUTTER_ALIGNMENT).getInt(), juce::dontSendNotification);
}

void TimeComponent::paint(juce::Graphics& g)
{
    g.fillAll(AppLookAndFeel::get().darkBackgroundColour);
}

void TimeComponent::resized()
{
    const juce::Font font = AppLookAndFeel::get().getUiFont();
    const int h = juce::jmax(0, getHeight() - 12);
    const juce::BorderSize<int> border = frameRateLabel.getBorderSize();
    const int labelWidth = int(std::ceil(font.getStringWidthFloat(frameRateLabel.getText()))) + border.getLeftAndRight();
    int x = gap;
    // Each call moves x on by the width and a gap, so the order of the calls is the order on
    // screen.
    const auto place = [&](juce::Component& child, int width) {
        child.setBounds(x, 6, width, h);
        x += width + gap;
    };
    place(frameRateLabel, labelWidth);
    place(frameRate, boxWidth);
    place(alignment, comboWidth(alignment, font));
    place(shutterMode, comboWidth(shutterMode, font));
    place(shutter, boxWidth);
    place(timeMode, comboWidth(timeMode, font));
    // The slider takes the width that is left, and never a negative one when the pane is too
    // narrow.
    slider.setBounds(x, 6, juce::jmax(0, getWidth() - 8 - x), h);
}
