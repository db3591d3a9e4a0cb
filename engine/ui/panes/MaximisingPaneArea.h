#pragma once
// An area that can show one of its work panes alone (the main window's pane area). A pane's
// maximise item finds the area among its parents; panes of other windows have none.

class WorkPaneComponent;

class MaximisingPaneArea
{
public:
    // Shows the pane alone, giving back a pane shown so before; null restores the whole layout.
    // Returns the pane now shown alone, or null.
    virtual WorkPaneComponent* setMaximisedPane(WorkPaneComponent* pane) = 0;
    virtual WorkPaneComponent* maximisedPane() const = 0;

protected:
    ~MaximisingPaneArea() = default;
};
