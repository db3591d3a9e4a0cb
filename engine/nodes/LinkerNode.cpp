/*
 * Builds the node types for graph inputs and outputs from a table, one of each direction per row.
 * Loading the library runs the table through a constructor that creates the texts, pin info and
 * type info. The type infos carry the factory that makes the nodes, so a single class serves both
 * directions.
 */
#include "nodes/LinkerNode.h"

#include <array>
#include <deque>
#include <memory>

#include "nodes/NodeTypeRegistry.h"

namespace linkerNodeDetail
{
struct LinkerTypeRow
{
    NodePinType pinType;
    const char* word;
    int32_t iconId;
};

// Registered in this order (the order of the creator lists), input before output.
constexpr std::array<LinkerTypeRow, 23> linkerTypeRows{{
    {PT_BOOL, "Bool", 74},
    {PT_CAMERA, "Camera", 75},
    {PT_DISPLACEMENT, "Displacement", 77},
    {PT_EMISSION, "Emission", 78},
    {PT_ENUM, "Enum", 79},
    {PT_ENVIRONMENT, "Environment", 80},
    {PT_FLOAT, "Float", 81},
    {PT_GEOMETRY, "Geometry", 82},
    {PT_IMAGER, "Imager", 83},
    {PT_INT, "Int", 84},
    {PT_KERNEL, "Kernel", 85},
    {PT_MATERIAL, "Material", 86},
    {PT_MEDIUM, "Medium", 87},
    {PT_OBJECTLAYER, "Object layer", 88},
    {PT_PHASEFUNCTION, "Phase function", 89},
    {PT_POSTPROCESSING, "Post processing", 90},
    {PT_PROJECTION, "Projection", 0},
    {PT_RENDER_LAYER, "Render layer", 91},
    {PT_RENDER_PASSES, "Render passes", 92},
    {PT_RENDERTARGET, "Render target", 93},
    {PT_STRING, "String", 94},
    {PT_TEXTURE, "Texture", 95},
    {PT_TRANSFORM, "Transform", 96},
}};

// The 46 type records with their texts and single pin infos, alive until the library unloads.
struct LinkerTypeRecords
{
    struct Entry
    {
        std::string name;
        std::string path;
        std::unique_ptr<NodePinInfo> pin;
        std::unique_ptr<NodeInfo> info;
    };
    // A deque leaves existing entries in place as it grows at the end, so the text pointers taken
    // from name and path stay valid; moving a short std::string could move its characters.
    std::deque<Entry> entries;

    LinkerTypeRecords()
    {
        for (const LinkerTypeRow& row : linkerTypeRows)
            for (bool output : {false, true})
            {
                Entry& entry = entries.emplace_back();
                // The Float row gives "Float in" with the path "|Input|Float in", then "Float out"
                // with "|Output|Float out".
                entry.name = std::string(row.word) + (output ? " out" : " in");
                entry.path = std::string(output ? "|Output|" : "|Input|") + entry.name;
                entry.pin = std::make_unique<NodePinInfo>(P_INPUT, row.pinType, entry.name.c_str(), "", NT_UNKNOWN);
                entry.info = std::make_unique<NodeInfo>(linkerType(output, row.pinType), row.pinType,
                                                        entry.path.c_str(), entry.name.c_str(), row.iconId,
                                                        output ? 2u : 1u, &LinkerNode::create, entry.pin.get(), 1u,
                                                        nullptr, 0u);
            }
    }
};

const LinkerTypeRecords& registerLinkerTypes()
{
    // Built on the first call only, so a repeated call does not create a second set of types.
    static const LinkerTypeRecords records;
    return records;
}

// Initialising this reference makes the call at load time, before any graph asks for a linker.
const LinkerTypeRecords& linkerTypesAtLoad = registerLinkerTypes();
} // namespace linkerNodeDetail

NodeType linkerType(bool outputLinker, NodePinType pinType)
{
    // With offsets 20000 and 30000, a pin type of value 5 gives 20005 and 30005; pin type values
    // must stay below 10000 or the two ranges would overlap.
    return NodeType((outputLinker ? NT_OUT_OFFSET : NT_IN_OFFSET) + pinType);
}

Node* LinkerNode::create(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool,
                         bool configurePins, Vec2f position)
{
    return new LinkerNode(info, owner, name, configurePins, position);
}

LinkerNode::LinkerNode(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool configurePins,
                       Vec2f position)
    : Node(info, owner, name, configurePins, position)
{
    // Runs whatever configurePins says, so the Node constructor must already have made the pin.
    pin(P_INPUT).useNodeNameAsLabel();
}
