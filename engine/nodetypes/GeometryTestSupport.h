/*
 * Gives the geometry node tests probe node types and short ways to write attributes. GeometryProbe
 * counts its instances in the constructor and destructor, so a test can tell whether removing a
 * pin destroyed the item on it. The set helpers store a value, mark it dirty and report the write,
 * but do not evaluate; the caller does that when the node is to react.
 */
#pragma once
// Test helpers of the geometry node types: a geometry source type that counts its living
// instances, to see the items a removed pin took along.

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/NodeInfo.h"
#include "nodes/TestNodeTypeIds.h"

namespace geometryTest
{
constexpr NodeType GEOMETRY_PROBE = NodeType(testNodeTypeIds::GEOMETRY_PROBE);
constexpr NodeType MATERIAL_PROBE = NodeType(testNodeTypeIds::MATERIAL_PROBE);

class GeometryProbe : public Node
{
public:
    // The count lasts for the whole test program and is not reset between tests, so compare it
    // with an earlier reading instead of a fixed number.
    static int& living()
    {
        static int count = 0;
        return count;
    }
    GeometryProbe(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool configurePins,
                  Vec2f position)
        : Node(info, owner, name, configurePins, position)
    {
        ++living();
    }
    ~GeometryProbe() override { --living(); }
    static Node* create(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool, bool configurePins,
                        Vec2f position)
    {
        return new GeometryProbe(info, owner, name, configurePins, position);
    }
};

// The local statics are constructed on the first call alone, so a SetUp that runs before each test
// can call this repeatedly. Both types are created as GeometryProbe, so material probes count as
// living too.
inline void registerGeometryProbe()
{
    static const NodeInfo info(GEOMETRY_PROBE, PT_GEOMETRY, "", "Geometry probe", 0, 0, &GeometryProbe::create,
                               nullptr, 0, nullptr, 0);
    static const NodeInfo material(MATERIAL_PROBE, PT_MATERIAL, "", "Material probe", 0, 0, &GeometryProbe::create,
                                   nullptr, 0, nullptr, 0);
}

inline std::vector<std::string> pinNames(const Node& node)
{
    std::vector<std::string> names;
    for (const NodePin* pin : node.dynamicPinList())
        names.emplace_back(pin->name());
    return names;
}

inline void setInt(NodeItem& item, AttributeId id, int value)
{
    AttributeValue& attribute = item.attributes().valueById(id);
    attribute.setInt(value);
    // Marks the value changed even when it equals the old one.
    attribute.dirty = true;
    item.attributes().noteWrite(attribute);
}

inline void setNames(NodeItem& item, AttributeId id, const std::vector<std::string>& names)
{
    AttributeValue& attribute = item.attributes().valueById(id);
    attribute.setStringArray(copyStringArray(names.data(), names.size()));
    attribute.dirty = true;
    item.attributes().noteWrite(attribute);
}

inline void setText(NodeItem& item, AttributeId id, const std::string& text)
{
    AttributeValue& attribute = item.attributes().valueById(id);
    attribute.setString(text.c_str());
    attribute.dirty = true;
    item.attributes().noteWrite(attribute);
}

inline void setBool(NodeItem& item, AttributeId id, bool value)
{
    AttributeValue& attribute = item.attributes().valueById(id);
    attribute.setBool(value);
    attribute.dirty = true;
    item.attributes().noteWrite(attribute);
}
} // namespace geometryTest
