#pragma once
// How the change manager reaches the layers above the node system without including them: the
// project layer and the viewport each register one link when they are created at start and
// remove it when they are destroyed at stop.

class NodeItem;

// The project layer: told of the target of every change event before its observers, so the
// current project can mark itself modified. Events are delivered only while a project link is
// registered, so edits made before the start or after the stop reach nobody.
class ProjectLink
{
public:
    virtual void itemChanged(NodeItem* target) = 0;

protected:
    ~ProjectLink() = default;
};

// The viewport: told when a selected item was replaced by a node or graph of another type, so
// it can go on showing the replacement.
class ViewportLink
{
public:
    virtual void itemReplaced(NodeItem* oldItem, NodeItem* newItem) = 0;

protected:
    ~ViewportLink() = default;
};
