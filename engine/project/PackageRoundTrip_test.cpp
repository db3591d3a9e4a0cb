// Scenes saved as packages and scene files load back as they were: every node and graph type of
// the registry, meshes with their arrays shared or not, several materials, hair and instances,
// compared item by item and attribute by attribute.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <tuple>

#include "nodes/AttributeAnimator.h"
#include "nodes/RegularAnimator.h"
#include "nodes/DataAttributeInfos.h"
#include "nodes/IdNameRegistry.h"
#include "nodes/LiveGraphTestSupport.h"
#include "nodes/ProjectSettingsGraph.h"
#include "nodes/RootNodeGraph.h"
#include "nodes/TestNodeTypeIds.h"
#include "project/Package.h"
#include "project/ProjectManager.h"
#include "project/ProjectManagerTestSupport.h"
#include "project/ProjectTestSupport.h"
#include "project/SceneFileTestSupport.h"
#include "image/ImageFileTestSupport.h"
#include "image/ImageType.h"

namespace packageRoundTripTest
{
using Vec3f = Zizuza::Vec3<float>;

// One line per fact of a tree: items with their type, name and place, every attribute value as
// the scene text spells it (exact digits), every pin's connection and owned item, and which
// arrays are one shared object. Siblings are taken in an order of their own content, so the
// order in which a reader creates them does not count.
class TreeDump
{
public:
    std::vector<std::string> lines;

    explicit TreeDump(NodeItem& root, const std::vector<AttributeId>& ignored = {}) : ignored(ignored)
    {
        item(root, root.name());
    }

private:
    std::vector<AttributeId> ignored;
    std::map<const void*, std::string> arrayOwners;
    std::map<const NodeItem*, std::string> paths;

    // What the scene text holds, and the geometry and pixels that files beside it hold; hidden
    // values are an item's own working state (switches, caches).
    static bool isStored(const NodeItem& item, AttributeId id)
    {
        return item.isAttributeVisible(id) || meshAttributeInfos().findInfo(id) || imageAttributeInfos().findInfo(id);
    }

    static std::string sortKey(const NodeItem& item)
    {
        std::ostringstream key;
        key << item.name() << '|' << (item.isGraph() ? "g" : "n")
            << (item.isGraph() ? int(static_cast<const NodeGraph&>(item).type()) : int(static_cast<const Node&>(item).type()))
            << '|' << item.position().x << ',' << item.position().y;
        return key.str();
    }

    void collectPaths(NodeItem& item, const std::string& path)
    {
        paths[&item] = path;
        if (item.isGraph())
        {
            // Items a graph makes for itself and never saves are not part of the scene text.
            std::vector<NodeItem*> children;
            for (const auto& entry : static_cast<NodeGraph&>(item).ownedItems())
                if (static_cast<NodeGraph&>(item).isItemSaved(entry.first))
                    children.push_back(entry.first);
            std::stable_sort(children.begin(), children.end(),
                             [](const NodeItem* a, const NodeItem* b) { return sortKey(*a) < sortKey(*b); });
            std::map<std::string, int> seen;
            for (NodeItem* child : children)
                collectPaths(*child, path + "/" + sortKey(*child) + "#" + std::to_string(seen[sortKey(*child)]++));
            return;
        }
        Node& node = static_cast<Node&>(item);
        for (uint32_t i = 0; i < node.pinCount(); ++i)
            if (NodeItem* owned = node.pinAt(i).ownedItem())
                collectPaths(*owned, path + ":" + (node.pinAt(i).name() ? node.pinAt(i).name() : ""));
    }

    void item(NodeItem& root, const std::string& rootPath)
    {
        collectPaths(root, rootPath);
        std::vector<std::pair<std::string, NodeItem*>> ordered;
        for (const auto& [item, path] : paths)
            ordered.emplace_back(path, const_cast<NodeItem*>(item));
        std::sort(ordered.begin(), ordered.end());
        for (const auto& [path, item] : ordered)
            describe(*item, path);
    }

    void describe(NodeItem& item, const std::string& path)
    {
        std::ostringstream head;
        head << path << " collapse=" << item.collapseState() << " data='" << item.pluginDataStr() << "'";
        lines.push_back(head.str());
        const AttributeContainer& values = item.attributes();
        for (uint32_t i = 0; i < values.count(); ++i)
            if (isStored(item, values.at(i).info->id) &&
                std::find(ignored.begin(), ignored.end(), values.at(i).info->id) == ignored.end())
                lines.push_back(path + "." + IdNameRegistry::instance().attributeName(values.at(i).info->id) + " = " +
                            valueText(values.at(i), path));
        if (!item.isNode())
            return;
        Node& node = static_cast<Node&>(item);
        for (uint32_t i = 0; i < node.pinCount(); ++i)
        {
            const NodePin& pin = node.pinAt(i);
            const NodeItem* connected = pin.connectedItem();
            lines.push_back(path + ":" + (pin.name() ? pin.name() : "") + " type=" + std::to_string(int(pin.type())) +
                            " -> " + (connected ? (paths.count(connected) ? paths.at(connected) : "outside") : "none"));
        }
    }

    std::string valueText(const AttributeValue& value, const std::string& path)
    {
        std::ostringstream text;
        if (value.animator)
        {
            text << "animated ";
            value.animator->dump(text, 0, "");
            return text.str();
        }
        value.writeText(text);
        if (value.info->isArray && value.storage.array != nullptr)
        {
            const auto [owner, added] = arrayOwners.emplace(value.storage.array, path + "." + std::to_string(value.info->id));
            if (!added)
                text << " shared with " << owner->second;
        }
        return text.str();
    }
};

// Numbers equal to within a few units in the last place of a float: an evaluation after loading
// may derive a value again from the others (a focal length from the field of view, a normalised
// direction); everything else must match exactly.
bool sameLine(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    std::istringstream left(a), right(b);
    std::string x, y;
    while (left >> x)
    {
        if (!(right >> y))
            return false;
        if (x == y)
            continue;
        char* endX = nullptr;
        char* endY = nullptr;
        const double u = std::strtod(x.c_str(), &endX);
        const double v = std::strtod(y.c_str(), &endY);
        if (*endX != '\0' || *endY != '\0' || std::abs(u - v) > 4e-7 * std::max(1.0, std::abs(u)))
            return false;
    }
    return !(right >> y);
}

bool sameTrees(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), sameLine);
}

// The lines of the two trees that differ, for a readable failure.
std::string difference(const std::vector<std::string>& saved, const std::vector<std::string>& loaded)
{
    std::vector<std::string> onlySaved, onlyLoaded;
    std::set_difference(saved.begin(), saved.end(), loaded.begin(), loaded.end(), std::back_inserter(onlySaved));
    std::set_difference(loaded.begin(), loaded.end(), saved.begin(), saved.end(), std::back_inserter(onlyLoaded));
    std::ostringstream out;
    for (const std::string& line : onlySaved)
        out << "  saved:  " << line.substr(0, 400) << '\n';
    for (const std::string& line : onlyLoaded)
        out << "  loaded: " << line.substr(0, 400) << '\n';
    return out.str();
}

class PackageRoundTripTest : public projectTest::ProjectManagerTest
{
protected:
    // Saves the current scene, loads it back and compares; the builder makes the scene anew for
    // each file kind.
    template <typename Build>
    void expectRoundTrips(Build build, const std::vector<AttributeId>& ignored = {})
    {
        for (const char* file : {"scene.drux", "scene.rvs"})
        {
            SCOPED_TRACE(file);
            manager().resetProject();
            build(scene());
            ASSERT_TRUE(manager().saveProject(folder.file(file)));
            std::vector<std::string> saved = TreeDump(scene(), ignored).lines;
            ASSERT_TRUE(manager().loadProject(folder.file(file)));
            std::vector<std::string> loaded = TreeDump(scene(), ignored).lines;
            std::sort(saved.begin(), saved.end());
            std::sort(loaded.begin(), loaded.end());
            EXPECT_TRUE(sameTrees(saved, loaded)) << difference(saved, loaded);
            // A second save of what was loaded writes the same scene again.
            ASSERT_TRUE(manager().saveProject(folder.file(file)));
            ASSERT_TRUE(manager().loadProject(folder.file(file)));
            std::vector<std::string> again = TreeDump(scene(), ignored).lines;
            std::sort(again.begin(), again.end());
            EXPECT_TRUE(sameTrees(loaded, again)) << difference(loaded, again);
        }
    }
};

// Stores an array as a client's edit does: the value is marked changed for the next evaluation.
template <typename Set>
void edit(Node& node, AttributeId id, Set set)
{
    AttributeValue& value = node.attributes().valueById(id);
    set(value);
    value.dirty = true;
    node.attributes().noteWrite(value);
}

template <typename T>
RefPtr<ConstRefArray<T>> arrayOf(const std::vector<T>& values)
{
    return RefPtr<ConstRefArray<T>>(new ConstRefArray<T>(values.data(), values.size()));
}

// A fan of triangles over n vertices, the polygons' materials cycling through the names.
void setPolygons(Node& mesh, int n, const std::vector<const char*>& materials, const std::vector<int>& materialOfPolygon)
{
    AttributeContainer& values = mesh.attributes();
    std::vector<Vec3f> points;
    for (int i = 0; i < n; ++i)
        points.push_back({float(i) / 3.0f, float(i * i) * 1e-7f, -1.0f / float(i + 1)});
    std::vector<int> sizes(size_t(n - 2), 3), corners;
    for (int i = 0; i + 2 < n; ++i)
        corners.insert(corners.end(), {0, i + 1, i + 2});
    values.valueById(A_VERTICES).setFloat3Array(arrayOf(points));
    values.valueById(A_VERTICES_PER_POLY).setIntArray(arrayOf(sizes));
    values.valueById(A_POLY_VERTEX_INDICES).setIntArray(arrayOf(corners));
    edit(mesh, A_MATERIAL_NAMES, [&](AttributeValue& v) { v.setStringArray(copyStringArray(materials.data(), materials.size())); });
    values.valueById(A_POLY_MATERIAL_INDICES).setIntArray(arrayOf(materialOfPolygon));
    std::vector<Vec3f> uvs(corners.size(), Vec3f{0.25f, 0.5f, 0.75f});
    values.valueById(A_UVWS_2).setFloat3Array(arrayOf(uvs));
}

// Ten strands of five vertices with their own thickness.
void setHair(Node& mesh)
{
    AttributeContainer& values = mesh.attributes();
    std::vector<Vec3f> points;
    std::vector<float> thickness;
    for (int i = 0; i < 50; ++i)
    {
        points.push_back({float(i % 5) * 0.1f, float(i / 5), 0.3f});
        thickness.push_back(0.001f * float(i + 1));
    }
    values.valueById(A_HAIR_VERTICES).setFloat3Array(arrayOf(points));
    values.valueById(A_VERTICES_PER_HAIR).setIntArray(arrayOf(std::vector<int>(10, 5)));
    values.valueById(A_HAIR_THICKNESS).setFloatArray(arrayOf(thickness));
    values.valueById(A_HAIR_MATERIAL_INDICES).setIntArray(arrayOf(std::vector<int>(10, 0)));
}

// Gives every single value a scene file holds for the item another value than its default, so
// that a value the writer or reader drops cannot pass as its default; file names, which would
// have to name files, and arrays (the mesh test's part) stay.
void editSavedValues(NodeItem& item)
{
    AttributeContainer& values = item.attributes();
    for (uint32_t i = 0; i < values.count(); ++i)
    {
        AttributeValue& value = values.at(i);
        if (value.info->isArray || !item.isAttributeVisible(value.info->id))
            continue;
        switch (value.info->type)
        {
        case AT_BOOL: value.setBool(!value.getBool()); break;
        case AT_INT: value.setInt(value.getInt() + 1); break;
        case AT_INT2: { auto v = value.getInt2(); value.setInt2({v.x + 1, v.y + 2}); break; }
        case AT_INT3: { auto v = value.getInt3(); value.setInt3({v.x + 1, v.y + 2, v.z + 3}); break; }
        case AT_INT4: { auto v = value.getInt4(); value.setInt4({v.x + 1, v.y + 2, v.z + 3, v.w + 4}); break; }
        case AT_FLOAT: value.setFloat(value.getFloat() * 0.5f + 0.1f); break;
        case AT_FLOAT2: { auto v = value.getFloat2(); value.setFloat2({v.x * 0.5f + 0.1f, v.y * 0.5f + 0.2f}); break; }
        case AT_FLOAT3: { auto v = value.getFloat3(); value.setFloat3({v.x * 0.5f + 0.1f, v.y * 0.5f + 0.2f, v.z * 0.5f + 0.3f}); break; }
        case AT_FLOAT4:
        {
            auto v = value.getFloat4();
            value.setFloat4({v.x * 0.5f + 0.1f, v.y * 0.5f + 0.2f, v.z * 0.5f + 0.3f, v.w * 0.5f + 0.4f});
            break;
        }
        case AT_STRING: value.setString((std::string(value.getString()) + " edited <&'\">").c_str()); break;
        case AT_BYTE: value.setByte(uint8_t(value.getByte() + 1)); break;
        case AT_MATRIX:
        {
            auto m = value.getMatrix();
            for (int row = 0; row < 3; ++row)
                m.m[row].w += 0.5f * float(row + 1);
            value.setMatrix(m);
            break;
        }
        default: break;
        }
    }
}

TEST_F(PackageRoundTripTest, EveryRegisteredTypeLoadsBackAsSaved)
{
    std::vector<NodeType> nodeTypes;
    std::vector<NodeGraphType> graphTypes;
    NodeTypeRegistry::instance().nodeTypes(nodeTypes);
    NodeTypeRegistry::instance().graphTypes(graphTypes);
    // The catalogue's types: what other tests of the process registered (from the test range
    // up) depends on which of them ran before.
    const auto isTestType = [](int type) { return type >= int(testNodeTypeIds::TEST_FLOAT); };
    nodeTypes.erase(std::remove_if(nodeTypes.begin(), nodeTypes.end(), isTestType), nodeTypes.end());
    graphTypes.erase(std::remove_if(graphTypes.begin(), graphTypes.end(), isTestType), graphTypes.end());
    std::sort(nodeTypes.begin(), nodeTypes.end());
    std::sort(graphTypes.begin(), graphTypes.end());
    ASSERT_GT(nodeTypes.size(), 80u);
    size_t created = 0;
    // Once as made, once with every value edited.
    for (const bool edited : {false, true})
    expectRoundTrips([&](RootNodeGraph& root) {
        created = 0;
        float x = 0;
        std::vector<NodeItem*> items;
        for (NodeType type : nodeTypes)
            items.push_back(root.createNode(type, 0, "type " + std::to_string(int(type)), false, true, {x += 10, 1}));
        for (NodeGraphType type : graphTypes)
            items.push_back(root.createGraph(type, 0, "graph " + std::to_string(int(type)), false, {x += 10, 2}));
        // As a reader leaves them: every value taken as new, then evaluated.
        for (NodeItem* item : items)
            if (item != nullptr)
            {
                if (edited)
                    editSavedValues(*item);
                AttributeContainer& values = item->attributes();
                for (uint32_t i = 0; i < values.count(); ++i)
                    values.at(i).dirty = true;
                values.anyDirty = true;
                item->evaluate(false);
                ++created;
            }
    });
    EXPECT_EQ(created, nodeTypes.size() + graphTypes.size()) << "every type was made";
}

TEST_F(PackageRoundTripTest, MeshesKeepTheirArraysMaterialsHairAndInstances)
{
    expectRoundTrips([](RootNodeGraph& root) {
        // An unused material comes first, as the host's default material does.
        Node* room = root.createNode(NT_GEO_MESH, 0, "mesh", false, true, {0, 0});
        setPolygons(*room, 8, {"default", "mat0", "wall"}, {1, 2, 1, 2, 1, 1});
        // Named like the room but for case, and written before it.
        NodeGraph* light = root.createGraph(GT_STANDARD, 0, "Light", false, {-10, 0});
        Node* lightMesh = light->createNode(NT_GEO_MESH, 0, "Mesh", false, true, {0, 0});
        setPolygons(*lightMesh, 37, {"lightmat"}, std::vector<int>(35, 0));
        // Shares the room's vertex and polygon arrays, not its materials.
        Node* twin = root.createNode(NT_GEO_MESH, 0, "twin", false, true, {5, 0});
        setPolygons(*twin, 8, {"other"}, std::vector<int>(6, 0));
        for (AttributeId id : {A_VERTICES, A_VERTICES_PER_POLY, A_POLY_VERTEX_INDICES})
            twin->setAttrValue(id, room->attributes().valueById(id), 0);
        Node* hair = root.createNode(NT_GEO_MESH, 0, "Hair", false, true, {10, 0});
        setHair(*hair);
        const char* hairMaterial = "Hair Material";
        edit(*hair, A_MATERIAL_NAMES, [&](AttributeValue& v) { v.setStringArray(copyStringArray(&hairMaterial, 1)); });
        Node* furry = root.createNode(NT_GEO_MESH, 0, "furry", false, true, {15, 0});
        setPolygons(*furry, 5, {"skin"}, std::vector<int>(3, 0));
        setHair(*furry);
        // Instances of the room and of the light's mesh through the light graph's output.
        Node* output = light->createNode(linkerType(true, PT_GEOMETRY), 0, "out", false, true, {5, 0});
        output->pin(P_INPUT).connectTo(lightMesh, 0);
        for (const auto& [name, source] : {std::pair<const char*, Node*>{"room instances", room}, {"light instances", output}})
        {
            Node* scatter = root.createNode(NT_GEO_SCATTER, 0, name, false, true, {20, 0});
            Zizuza::Matrix<float> place;
            for (int row = 0; row < 3; ++row)
                place.m[row] = {row == 0 ? 1.0f : 0.0f, row == 1 ? 1.0f : 0.0f, row == 2 ? 1.0f : 0.0f, 0.1f * float(row)};
            scatter->attributes().valueById(A_TRANSFORMS).setMatrixArray(arrayOf(std::vector<Zizuza::Matrix<float>>(3, place)));
            scatter->pin(P_GEOMETRY).connectTo(source, 0);
        }
        for (Node* mesh : {room, lightMesh, twin, hair, furry})
            mesh->evaluate(false);
    });
    Node* room = scene().findFirstNode(NT_GEO_MESH);
    ASSERT_NE(room, nullptr);
}

TEST_F(PackageRoundTripTest, PackagesThatHoldMeshesAsObjFilesStillLoad)
{
    // As saves wrote meshes of their own arrays before: an OBJ entry the scene names.
    const FileName path = folder.file("earlier.drux");
    const std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n\nusemtl wood\nf 1 2 3\nusemtl metal\nf 2 4 3\n";
    const std::string text = "<?xml version='1.0' encoding='utf-8'?>\n<RVS2 version='2250000'>\n"
                             " <graph id='1' type='1' name='Scene'>\n"
                             "  <node id='2' type='" + std::to_string(int(NT_GEO_MESH)) + "' name='Mesh' position='0 0'>\n"
                             "   <attr name='package' type='11'>" + path.toString() + "</attr>\n"
                             "   <attr name='filename' type='11'>assets/Mesh.obj</attr>\n"
                             "  </node>\n </graph>\n</RVS2>\n";
    {
        RefPtr<Package> package = Package::open(path, Package::WRITE, false);
        ASSERT_TRUE(package && package->writeFile(FileName("assets/Mesh.obj"), obj.data(), obj.size()) &&
                    package->writeFile(FileName(Package::projectEntry), text.data(), text.size()) && package->close());
    }
    ASSERT_TRUE(manager().loadProject(path));
    Node* mesh = scene().findFirstNode(NT_GEO_MESH);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->attributes().valueById(A_VERTICES).getFloat3Array()->size(), 4u);
    EXPECT_EQ(mesh->attributes().valueById(A_VERTICES_PER_POLY).getIntArray()->size(), 2u);
    const auto materials = mesh->attributes().valueById(A_MATERIAL_NAMES).getStringArray();
    ASSERT_EQ(materials->size(), 2u);
    EXPECT_STREQ((*materials)[1], "metal");
    // Saved again, it keeps naming its file.
    ASSERT_TRUE(manager().saveProject(folder.file("again.drux")));
    ASSERT_TRUE(manager().loadProject(folder.file("again.drux")));
    mesh = scene().findFirstNode(NT_GEO_MESH);
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->attributes().valueById(A_FILENAME).getString(), "assets/Mesh.obj");
    EXPECT_EQ(mesh->attributes().valueById(A_VERTICES).getFloat3Array()->size(), 4u);
}

// A node with a packaged list of file names, as scripts and importers keep them.
struct FileListType
{
    std::vector<AttributeInfo> attributes{AttributeInfo::makeFilename(A_PACKAGE, "", AttributeId(0)), fileList()};
    NodeInfo info{NodeType(testNodeTypeIds::ROUND_TRIP_FILE_LIST), PT_FLOAT, "", "File list", 0, 0,
                  &sceneFileTest::SceneFileNode::create, nullptr, 0, attributes.data(), uint32_t(attributes.size())};

    static AttributeInfo fileList()
    {
        AttributeInfo files(A_FILENAME, AT_FILENAME, true, "");
        files.packageAttributeId = A_PACKAGE;
        return files;
    }
};

TEST_F(PackageRoundTripTest, FileListsSharedByNodesStayShared)
{
    static const FileListType type;
    folder.write("a.png", "a bytes");
    folder.write("b.png", "b bytes");
    expectRoundTrips([&](RootNodeGraph& root) {
        const std::string names[] = {folder.folder + "/a.png", folder.folder + "/b.png"};
        const char* texts[] = {names[0].c_str(), names[1].c_str()};
        Node* first = root.createNode(type.info.type, 0, "first", false, true, {0, 0});
        first->attributes().valueById(A_FILENAME).setStringArray(copyStringArray(texts, 2));
        Node* second = root.createNode(type.info.type, 0, "second", false, true, {1, 0});
        second->setAttrValue(A_FILENAME, first->attributes().valueById(A_FILENAME), 0);
    });
}

// An image sequence: the texture's file name animated over three frames, whose files go into
// the package and are found again on loading.
TEST_F(PackageRoundTripTest, AnAnimatedFileNameLoadsBackWithEveryFrame)
{
    const std::vector<std::string> names = {folder.folder + "/frame_001.png", folder.folder + "/frame_002.png",
                                            folder.folder + "/frame_003.png"};
    // Frames of different sizes: a frame that came back in another's place is seen.
    std::vector<std::string> contents;
    for (size_t i = 0; i < names.size(); ++i)
    {
        contents.push_back(imageFileTest::crafted::png(uint32_t(2 + i), 2));
        folder.write(names[i].substr(folder.folder.size() + 1), contents.back());
    }
    expectRoundTrips([&](RootNodeGraph& root) {
        Node* image = root.createNode(NT_TEX_IMAGE, 0, "sequence", false, true, {0, 0});
        RefPtr<RegularAnimator> frames(new RegularAnimator(std::vector<float>{0, 1, 2}, 0));
        const char* texts[] = {names[0].c_str(), names[1].c_str(), names[2].c_str()};
        frames->setValues(copyStringArray(texts, 3));
        image->setAnimator(A_FILENAME, frames.get(), 0);
        image->evaluate(false);
    });
    // What was loaded last (the scene file) still animates through the three frames' files.
    Node* image = nullptr;
    for (const auto& entry : scene().ownedItems())
        if (entry.first->name() == "sequence")
            image = static_cast<Node*>(entry.first);
    ASSERT_NE(image, nullptr);
    const AttributeValue& value = image->attributes().valueById(A_FILENAME);
    ASSERT_TRUE(value.animator);
    const auto* regular = dynamic_cast<const RegularAnimator*>(value.animator.get());
    ASSERT_NE(regular, nullptr);
    ASSERT_EQ(regular->valueCount(), 3u);
    const auto* loaded = static_cast<const ConstRefArray<const char*>*>(regular->values());
    for (size_t i = 0; i < 3; ++i)
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE(juce::File(juce::String::fromUTF8((*loaded)[i])).loadFileAsData(bytes)) << (*loaded)[i];
        EXPECT_TRUE(std::string(static_cast<const char*>(bytes.getData()), bytes.getSize()) == contents[i]) << (*loaded)[i];
    }
}

TEST_F(PackageRoundTripTest, ImagesOfTheirOwnPixelsLoadBackExactly)
{
    struct Case
    {
        ImageType type;
        std::vector<float> floats;
        std::vector<uint8_t> bytes;
    };
    // Colour images: a colour texture reads a saved single-channel image back as colour.
    const Case cases[] = {
        {HDR_RGBA, {0.1234567f, 1e-8f, 65504.5f, 1.0f, -0.25f, 3.3333333f, 0.0f, 0.5f}, {}},
        {LDR_RGBA, {}, {1, 2, 3, 4, 250, 128, 0, 255}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(int(test.type));
        expectRoundTrips([&](RootNodeGraph& root) {
            Node* image = root.createNode(NT_TEX_IMAGE, 0, "pixels", false, true, {0, 0});
            std::vector<uint8_t> bytes = test.bytes;
            if (!test.floats.empty())
                bytes.assign(reinterpret_cast<const uint8_t*>(test.floats.data()),
                             reinterpret_cast<const uint8_t*>(test.floats.data() + test.floats.size()));
            edit(*image, A_BUFFER, [&](AttributeValue& v) { v.setByteArray(arrayOf(bytes)); });
            edit(*image, A_SIZE, [](AttributeValue& v) { v.setInt2({2, 1}); });
            edit(*image, A_TYPE, [&](AttributeValue& v) { v.setInt(int(test.type)); });
            image->evaluate(false);
        },
                         // What an image file does not hold: the loader gives its own.
                         {A_CAN_WRAP_X, A_CAN_WRAP_Y, A_SOURCE_INFO});
    }
}

TEST_F(PackageRoundTripTest, TheRichTestSceneLoadsBackAsSaved)
{
    expectRoundTrips([](RootNodeGraph& root) { sceneFileTest::buildRichScene(root); });
}
} // namespace packageRoundTripTest
