#pragma once
// The library's own windows that the exported interface opens: the modal node graph window, the
// material database window and the log window. They live in the user interface, above this
// layer: the application registers their calls at start and removes them at stop. Every call
// runs on the message thread.

class NodeItem;
class RootNodeGraph;

struct ApiWindowCalls
{
    // Runs the modal node graph window for the item (a graph to edit; a node gives no graph)
    // until it is closed.
    void (*runNodeGraphWindow)(NodeItem& item, bool unfold);
    // Ends the running node graph window (result 0) without storing its place; its panes are
    // gone when this returns.
    void (*closeNodeGraphWindow)();
    // The one database window, tied to the root graph's item id.
    void (*showDbWindow)(int rootGraphId, void (*callback)(void* userData, bool closed), void* userData, bool flag);
    void (*closeDbWindow)(bool destroy);
    void (*showLogWindow)();
};

// Not owned; null removes the calls.
void setApiWindowCalls(const ApiWindowCalls* calls);

namespace apiWindows
{
// Whether the modal node graph window runs; any thread.
bool nodeGraphWindowOpen();
// The window step of a project reset: ends the node graph window and closes a showing database
// window as its close button does; any thread, waiting for the message thread.
void closeProjectWindows();
} // namespace apiWindows
