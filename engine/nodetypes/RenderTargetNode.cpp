/*
 * Registers the render target type and gives each new node a name that no other render target in
 * the same graph tree has. RenderTargetNode::create passes the requested name to
 * uniqueRenderTargetName, which finds the top graph with nameScope and tests candidates with
 * isRenderTargetNameUsed. Where there is no such graph, no name counts as used, so a requested
 * name is kept and an empty one becomes the default name.
 */
#include "nodetypes/RenderTargetNode.h"

#include <regex>
#include <vector>

#include "nodes/NodeGraph.h"
#include "nodetypes/ImageResolutionNode.h"
#include "nodetypes/NodeTypeDeclaration.h"

namespace renderTargetNodeDetail
{

IntRangeInfo resolutionRange()
{
    IntRangeInfo range;
    range.setResolution(defaultImageWidth, defaultImageHeight, 4, 4, maximumImageWidth, maximumImageHeight,
                        RANGE_LOGARITHMIC_ALLOWED | RANGE_LOGARITHMIC_DEFAULT, 0, 0, INT32_MAX, INT32_MAX);
    return range;
}

// The mesh pin alone names no default node type. The render passes pin exists from version 2100000
// and the render layer pin from 2200000.
const NodePinInfo pins[] = {
    NodePinInfo(P_CAMERA, PT_CAMERA, "Camera", "Camera used for rendering", NT_CAM_THINLENS),
    NodePinInfo::makeIntPin(P_RESOLUTION, "Resolution", "Resolution of the render result", NT_IMAGE_RESOLUTION,
                            resolutionRange()),
    NodePinInfo(P_ENVIRONMENT, PT_ENVIRONMENT, "Environment", "Environment light used for rendering", NT_ENV_TEXTURE),
    NodePinInfo(P_MESH, PT_GEOMETRY, "Mesh", "Geometry used for rendering", NT_UNKNOWN),
    NodePinInfo(P_KERNEL, PT_KERNEL, "Kernel", "Kernel used for rendering", NT_KERN_DIRECTLIGHTING),
    NodePinInfo(P_RENDER_LAYER, PT_RENDER_LAYER, "Render layer", "Settings for the active render layer",
                NT_RENDER_LAYER, 2200000),
    NodePinInfo(P_RENDER_PASSES, PT_RENDER_PASSES, "Render passes", "Render passes settings for rendering",
                NT_RENDER_PASSES, 2100000),
    NodePinInfo(P_IMAGER, PT_IMAGER, "Imager", "Imager settings used for rendering", NT_IMAGER_CAMERA),
    NodePinInfo(P_POST_PROCESSING, PT_POSTPROCESSING, "Post processing", "Post-processing settings for rendering",
                NT_POSTPROCESSING),
};

// Uses its own create function, not createNodeOfClass, because the name has to be settled before
// the node is constructed.
const NodeInfo info(NT_RENDERTARGET, PT_RENDERTARGET, "|Render target", "Render target", 37, 0,
                    &RenderTargetNode::create, pins, uint32_t(std::size(pins)), nullptr, 0);

// The graph whose tree the new node joins: the top of the owner chain. A pin holds its item on
// its own, outside any tree's names.
const NodeGraph* nameScope(NodeItemOwner* owner)
{
    if (owner == nullptr || owner->isPin)
        return nullptr;
    // The cast rests on the test above: an owner that is not a pin is taken to be a graph.
    const NodeItem* item = static_cast<NodeGraph*>(owner);
    while (item->owner() != nullptr)
        item = item->ownerItem();
    // The climb can end at an item that is not a graph; there is then no scope to search.
    return item->isGraph() ? static_cast<const NodeGraph*>(item) : nullptr;
}

// One or more trailing groups of white space and a number in parentheses, as in "Beauty (4) (7)".
std::string withoutNumberSuffix(const std::string& name)
{
    // Static, so the pattern is compiled once. It is anchored at the end and needs the
    // parentheses: "Beauty 4" stays as it is, and a name that is just "(3)" becomes empty.
    static const std::regex suffix(R"(((\s)*\(\d+\))+$)");
    return std::regex_replace(name, suffix, "");
}

} // namespace renderTargetNodeDetail

// Collects the render targets first and then compares whole names, so "beauty" and "Beauty" are
// different names.
bool isRenderTargetNameUsed(const NodeGraph& graph, const std::string& name)
{
    std::vector<Node*> renderTargets;
    graph.findNodes(NT_RENDERTARGET, renderTargets, true);
    for (const Node* node : renderTargets)
        if (node->name() == name)
            return true;
    return false;
}

std::string uniqueRenderTargetName(NodeItemOwner* owner, const std::string& requested)
{
    using namespace renderTargetNodeDetail;
    const NodeGraph* scope = nameScope(owner);
    const auto isUsed = [scope](const std::string& name) { return scope && isRenderTargetNameUsed(*scope, name); };
    // A free name is kept exactly as requested, even with a number: "Beauty (4)" stays if nobody
    // has it.
    if (!requested.empty() && !isUsed(requested))
        return requested;
    std::string base = withoutNumberSuffix(requested);
    // Covers both an empty request and one that consisted of nothing but numbers in parentheses.
    if (base.empty())
        base = info.defaultName;
    std::string candidate = base;
    // The bare base is tried first, then numbers from 2 upwards. If "Beauty (4)" is requested but
    // taken, the result is "Beauty" if that is free, else "Beauty (2)", and so on. The loop ends
    // because a graph holds a finite number of names.
    for (uint64_t count = 2; isUsed(candidate); ++count)
        candidate = base + " (" + std::to_string(count) + ")";
    return candidate;
}

Node* RenderTargetNode::create(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool,
                               bool configurePins, Vec2f position)
{
    // The name is chosen before the node exists, so the search cannot find the new node itself and
    // number it needlessly.
    return new RenderTargetNode(info, owner, uniqueRenderTargetName(owner, name), configurePins, position);
}
