/*
 * Shows the progress of work done elsewhere and holds the modal wait for that work. A report
 * travels from post through the message queue to handleMessage, which either updates the bar and
 * the label or calls finish to change the state. runModalWait dispatches messages in short slices
 * and looks at the state between them, so a change made by any handler ends it. The item also
 * keeps the global progress in step, from its construction until it leaves its parent or is
 * destroyed.
 */
#include "ui/ProgressBarItem.h"

#include "base/Log.h"
#include "base/MainWindow.h"
#include "nodes/FloatConversion.h"
#include "ui/ProgressBarCallbackMessage.h"
#include "ui/ProgressBarItemOwner.h"

namespace progressBarItem
{
constexpr int buttonWidth = 60;
constexpr int barWidth = 100;
constexpr int labelWidth = 250;
constexpr int itemHeight = 20;
constexpr int dispatchSliceMilliseconds = 10;
constexpr int quitWaitMilliseconds = 5000;
} // namespace progressBarItem

ProgressBarItem::ProgressBarItem(bool isDeterminate, bool isCancellable, ProgressBarItemOwner* workOwner)
    : determinate(isDeterminate), cancellable(isCancellable), owner(workOwner), statusLabel("Status Label", {}),
      self(this)
{
    if (!determinate)
        bar.setMode(ProgressBarComponent::busyMode);
    addAndMakeVisible(bar);
    statusLabel.setJustificationType(juce::Justification::centredLeft);
    statusLabel.setEditable(false, false, false);
    statusLabel.setMinimumHorizontalScale(1.0f);
    addAndMakeVisible(statusLabel);
    if (cancellable)
    {
        cancelButton = std::make_unique<juce::TextButton>("Cancel", "Cancel");
        cancelButton->setButtonText("Cancel");
        cancelButton->addListener(this);
        addAndMakeVisible(*cancelButton);
    }
    showGlobalProgress();
    resized();
}

ProgressBarItem::~ProgressBarItem()
{
    clearGlobalProgress();
}

void ProgressBarItem::showGlobalProgress() const
{
    setGlobalProgress(determinate ? 0.0 : -1.0, 100.0);
}

void ProgressBarItem::setProgress(const juce::String& text, float progress)
{
    // The mode is switched before the percentage is set, because the bar ignores percentages in
    // busy mode: 12 followed by -1 leaves 12 in place. NaN fails both comparisons and so keeps the
    // current mode.
    if (progress >= 0.0f && !determinate)
    {
        determinate = true;
        bar.setMode(ProgressBarComponent::percentageMode);
    }
    else if (progress < 0.0f && determinate)
    {
        determinate = false;
        bar.setMode(ProgressBarComponent::busyMode);
    }
    bar.setPercent(truncateToInt(progress));
    statusLabel.setText(text, juce::dontSendNotification);
    repaint();
}

void ProgressBarItem::post(int type, const juce::String& text, float progress) const
{
    const juce::MessageManager::MessageBase::Ptr message(new ProgressBarCallbackMessage(self, progress, text, type));
    message->post();
}

void ProgressBarItem::postProgress(const juce::String& text, float progress)
{
    post(ProgressBarCallbackMessage::progressUpdate, text, progress);
}

void ProgressBarItem::postFinished()
{
    // Goes through the same queue as the progress reports, so those the worker posted earlier are
    // shown before the wait ends.
    post(ProgressBarCallbackMessage::finished, {}, 0.0f);
}

void ProgressBarItem::handleMessage(int type, const juce::String& text, float progress)
{
    switch (type)
    {
    case ProgressBarCallbackMessage::progressUpdate:
        setProgress(text, progress);
        setGlobalProgress(truncateToInt(progress), 100.0);
        break;
    case ProgressBarCallbackMessage::finished:
        finish(stateFinished);
        break;
    default:
        reportError("Invalid message type %d\n", type);
        break;
    }
}

void ProgressBarItem::finish(int result)
{
    repaint();
    // Any value but stateRunning ends the wait, and only stateFinished makes it return true.
    state = result;
}

bool ProgressBarItem::runModalWait()
{
    juce::MouseCursor::showWaitCursor();
    MainWindow* window = mainWindow();
    const bool enableAgain = window != nullptr && window->isUiEnabled();
    if (enableAgain)
        window->setUiEnabled(false);

    // Whatever the dispatched messages do, the wait must not outlive the item.
    const juce::Component::SafePointer<ProgressBarItem> alive(this);
    // A finish still queued now ends the wait, as nothing is dispatched before the loop below; one
    // handled earlier is overwritten here.
    state = stateRunning;
    juce::MessageManager* messages = juce::MessageManager::getInstance();
    while (alive != nullptr && state == stateRunning)
        if (!messages->runDispatchLoopUntil(progressBarItem::dispatchSliceMilliseconds))
        {
            // The loop is quitting: no more messages arrive, so wait for the work itself.
            if (owner != nullptr)
                while (!owner->waitUntilFinished(progressBarItem::quitWaitMilliseconds))
                {
                }
            // The state stays stateRunning, so the wait returns false even though the work has
            // ended.
            break;
        }

    juce::MouseCursor::hideWaitCursor();
    // A dispatched message may have replaced the window, so the old pointer is only compared until
    // it proves to be the current one.
    if (enableAgain && mainWindow() == window)
        window->setUiEnabled(true);
    return alive != nullptr && state == stateFinished;
}

void ProgressBarItem::parentHierarchyChanged()
{
    // An item put back under a parent starts the global progress anew at 0 or -1, not at the bar's
    // percentage.
    if (getParentComponent() != nullptr)
        showGlobalProgress();
    else
        clearGlobalProgress();
}

void ProgressBarItem::resized()
{
    int x = 4;
    if (cancelButton != nullptr)
    {
        cancelButton->setBounds(4, 2, progressBarItem::buttonWidth, 16);
        x = 8 + progressBarItem::buttonWidth;
    }
    bar.setBounds(x, 4, progressBarItem::barWidth, 12);
    statusLabel.setBounds(x + progressBarItem::barWidth, 2, progressBarItem::labelWidth, 16);
    // The item sets its own size from its parts: 68 + 100 + 250 = 418 with a button, 354 without.
    // setSize calls resized again only when the size changes, so the second pass ends the
    // recursion.
    setSize(x + progressBarItem::barWidth + progressBarItem::labelWidth, progressBarItem::itemHeight);
}

void ProgressBarItem::buttonClicked(juce::Button* button)
{
    if (button != cancelButton.get() || owner == nullptr)
        return;
    owner->cancel();
    // Cancelling is asked once.
    cancelButton->setEnabled(false);
}
