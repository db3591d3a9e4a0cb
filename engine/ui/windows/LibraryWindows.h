#pragma once
// The library's windows that the exported interface opens, one of each at a time: the modal node
// graph window, the material database window (tied to the root graph it was opened for) and the
// log window. Every call runs on the message thread; the application registers them with the
// interface at start.

class NodeItem;

// Runs the node graph window for the item until it is closed, then deletes it.
void runNodeGraphWindow(NodeItem& item, bool unfold);
// Ends the running node graph window with the result 0, its place not stored; its panes are gone
// at once, so nothing shows a graph that is about to go.
void closeNodeGraphWindow();

// Shows the database window for the root graph: a window of another root graph is closed (its
// callback told, when it was showing) and deleted first; the hidden window of the same root graph
// is shown again with its callback.
void showDbWindow(int rootGraphId, void (*callback)(void* userData, bool closed), void* userData, bool flag);
// Closes a showing window as its close button does; with destroy it is deleted too.
void closeDbWindow(bool destroy);

void showLogWindow();
void closeLogWindow();

// The application stop: the log window closes and the database window is deleted.
void stopLibraryWindows();
