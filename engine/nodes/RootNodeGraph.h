#pragma once
// The top of an item tree: a graph without owner. Besides the graph behaviour it keeps the
// process-wide list of live root graphs, the animators used anywhere in its tree with the
// resulting animation time span, applies an animation time to the tree and converts trees
// stored by older versions to the current one.

#include <map>
#include <vector>

#include "nodes/NodeGraph.h"

class AttributeAnimator;
class ConversionContext;

class RootNodeGraph : public NodeGraph
{
public:
    // A plain root graph named "Root".
    RootNodeGraph();
    // Settings and preview graphs: named by the info's default name.
    explicit RootNodeGraph(const NodeGraphInfo& info);
    ~RootNodeGraph() override;

    RootNodeGraph* asRootGraph() override { return this; }

    static void allRootGraphs(std::vector<RootNodeGraph*>& out);
    // The info of plain root graphs (never created through the registry).
    static const NodeGraphInfo& rootGraphInfo();

    // Empties the graph and stores the version (at most the current one) before a reader fills it.
    void init(unsigned version, bool flush);
    // Applies the time to every animated value of the tree and tells the time observers.
    void updateTime(float time, bool flush);
    // Brings every item of an older version to the current one and evaluates the whole tree.
    void convertAndEvaluate(bool flush);
    // True while a tree that a reader filled is being converted and evaluated: items evaluated
    // then came from a file.
    static bool isConverting();
    // An attribute of an item of this tree got another animator or lost one; either may be null.
    void replaceAnimator(AttributeAnimator* oldAnimator, AttributeAnimator* newAnimator);

    // First and last time of all registered animators; (0, 0) when there are none.
    Zizuza::Vec2<float> animationTimeSpan() const { return span; }
    // How many attributes of the tree use the animator (0 when it is not registered).
    int animatorUseCount(const AttributeAnimator* animator) const;

private:
    std::map<const AttributeAnimator*, int> animators; // each holds one reference
    Zizuza::Vec2<float> span{0.0f, 0.0f};

    void releaseAnimators();
    static void setTimeRecursive(NodeItem& item, float time);
    static void convertItem(NodeItem& item, ConversionContext& context);
    static void finishConversion(NodeItem& item);
};
