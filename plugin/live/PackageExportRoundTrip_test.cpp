// The command line's package export loads back as the scene it exported: the box room (meshes
// of several materials, an area light in its own graph), the hair scene, the animated scene with
// motion blur and the instances scene, compared item by item and attribute by attribute through
// the interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "core/CoreMessages.h"
#include "live/TimerMessage.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

using namespace Zizuza;

namespace packageExportRoundTrip {

// Puts a space before each value, so 1, 2, 3 become " 1 2 3". A count of zero writes nothing and
// never reads the pointer, so an empty array gives empty text.
template <typename T>
void writeNumbers(std::ostream& out, const T* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        out << ' ' << values[i];
}

// Flattens the vectors into one run of numbers: (1, 2) and (3, 4) become " 1 2 3 4". The width is
// not checked against V, so the caller has to pass the number of components that V really holds,
// laid out one after another from x.
template <typename V>
void writeVectors(std::ostream& out, const V* values, size_t count, int width)
{
    for (size_t i = 0; i < count; ++i)
    {
        // The type of the member x decides whether the components are read as integers or as
        // floats, which lets one template serve both families of vectors.
        const auto* parts = reinterpret_cast<const decltype(values->x)*>(&values[i]);
        writeNumbers(out, parts, size_t(width));
    }
}

// Every value of an attribute as text, floats with all their digits; animations with their
// sample times and values.
std::string valueText(const ApiItem& item, unsigned index)
{
    std::ostringstream out;
    // Nine significant digits tell any two different finite 32-bit floats apart. With the default
    // six, 0.1f and the next float above it would both print as 0.1; here they read 0.100000001
    // and 0.100000009.
    out.precision(9);
    const ApiAttributeInfo* info = item.attrInfoIx(index);
    const bool array = info != nullptr && info->isArray;
    switch (item.attrTypeIx(index))
    {
    case AT_BOOL:
        if (array) { const auto a = item.getBoolArrayIx(index); writeNumbers(out, a.data, a.size); }
        else out << item.getBoolIx(index);
        break;
    case AT_INT:
        if (array) { const auto a = item.getIntArrayIx(index); writeNumbers(out, a.data, a.size); }
        else out << item.getIntIx(index);
        break;
    case AT_INT2:
        // A single vector goes through the array writer as an array of one, so it is spelled with
        // the same leading spaces.
        if (array) { const auto a = item.getInt2ArrayIx(index); writeVectors(out, a.data, a.size, 2); }
        else { const auto v = item.getInt2Ix(index); writeVectors(out, &v, 1, 2); }
        break;
    case AT_INT3:
        if (array) { const auto a = item.getInt3ArrayIx(index); writeVectors(out, a.data, a.size, 3); }
        else { const auto v = item.getInt3Ix(index); writeVectors(out, &v, 1, 3); }
        break;
    case AT_INT4:
        if (array) { const auto a = item.getInt4ArrayIx(index); writeVectors(out, a.data, a.size, 4); }
        else { const auto v = item.getInt4Ix(index); writeVectors(out, &v, 1, 4); }
        break;
    case AT_FLOAT:
        if (array) { const auto a = item.getFloatArrayIx(index); writeNumbers(out, a.data, a.size); }
        else out << item.getFloatIx(index);
        break;
    case AT_FLOAT2:
        if (array) { const auto a = item.getFloat2ArrayIx(index); writeVectors(out, a.data, a.size, 2); }
        else { const auto v = item.getFloat2Ix(index); writeVectors(out, &v, 1, 2); }
        break;
    case AT_FLOAT3:
        if (array) { const auto a = item.getFloat3ArrayIx(index); writeVectors(out, a.data, a.size, 3); }
        else { const auto v = item.getFloat3Ix(index); writeVectors(out, &v, 1, 3); }
        break;
    case AT_FLOAT4:
        if (array) { const auto a = item.getFloat4ArrayIx(index); writeVectors(out, a.data, a.size, 4); }
        else { const auto v = item.getFloat4Ix(index); writeVectors(out, &v, 1, 4); }
        break;
    case AT_MATRIX:
        // A matrix is twelve floats read in one run from m[0].x, so an array of two matrices
        // writes 24 numbers.
        if (array) { const auto a = item.getMatrixArrayIx(index); writeNumbers(out, &a.data->m[0].x, a.size * 12); }
        else { const auto m = item.getMatrixIx(index); writeNumbers(out, &m.m[0].x, 12); }
        break;
    case AT_STRING:
    case AT_FILENAME:
        if (array)
        {
            // The quotes keep an array holding one empty string, written as " ''", apart from an
            // array without elements, which writes nothing. A null string reads as an empty one,
            // since streaming a null pointer is undefined.
            const auto a = item.getStringArrayIx(index);
            for (size_t i = 0; i < a.size; ++i)
                out << " '" << (a.data[i] ? a.data[i] : "") << "'";
        }
        else
            out << '\'' << (item.getStringIx(index) ? item.getStringIx(index) : "") << '\'';
        break;
    case AT_BYTE:
        // Without the cast to int a byte would be streamed as a character instead of a number.
        if (array) { const auto a = item.getByteArrayIx(index); for (size_t i = 0; i < a.size; ++i) out << ' ' << int(a.data[i]); }
        break;
    default:
        break;
    }
    return out.str();
}

// The animation of an attribute, empty when it has none: sample times, and the values (for
// arrays, the samples of each element).
std::string animationText(const ApiItem& item, unsigned index)
{
    std::ostringstream out;
    out.precision(9);
    ApiTimeSampling times;
    size_t perElement = 0;
    // Captures times and perElement by reference, so getAnimIx has to fill them before this is
    // called. With neither samples nor values it writes nothing, which leaves the line of an
    // unanimated attribute unchanged.
    auto describe = [&](const auto& values, int width) {
        if (times.sampleCount == 0 && values.size == 0)
            return;
        out << " animated period " << times.period << " per element " << perElement << " times";
        writeNumbers(out, times.sampleTimes, times.sampleCount);
        out << " values";
        writeNumbers(out, reinterpret_cast<const float*>(values.data), values.size * size_t(width));
    };
    switch (item.attrTypeIx(index))
    {
    // The element type of v selects the getAnimIx overload, and the width given to describe must
    // be the number of floats in that type, because the values are printed as one flat run of
    // floats.
    case AT_FLOAT: { ApiArray<float> v; item.getAnimIx(index, times, perElement, v); describe(v, 1); break; }
    case AT_FLOAT2: { ApiArray<Zizuza::Vec2<float>> v; item.getAnimIx(index, times, perElement, v); describe(v, 2); break; }
    case AT_FLOAT3: { ApiArray<Zizuza::Vec3<float>> v; item.getAnimIx(index, times, perElement, v); describe(v, 3); break; }
    case AT_FLOAT4: { ApiArray<Zizuza::Vec4<float>> v; item.getAnimIx(index, times, perElement, v); describe(v, 4); break; }
    case AT_MATRIX: { ApiArray<Zizuza::Matrix<float>> v; item.getAnimIx(index, times, perElement, v); describe(v, 12); break; }
    default: break;
    }
    return out.str();
}

// Joins name and kind: a node called Glass of type 16 gives "Glass|n16". The letter keeps a graph
// and a node apart when they share a name and a type number.
std::string sortKey(ApiItem& item)
{
    std::ostringstream key;
    key << item.name() << '|'
        << (item.isGraph() ? "g" + std::to_string(int(static_cast<ApiNodeGraph&>(item).type()))
                           : "n" + std::to_string(int(static_cast<ApiNode&>(item).type())));
    return key.str();
}

// One line per fact of the tree below the root: items, attribute values, pins with what they
// connect to; siblings in an order of their own.
class TreeDump
{
public:
    std::vector<std::string> lines;

    // Collects every path before describing anything, because a pin may connect to an item that
    // the walk reaches later. The map is ordered by address, which differs from one tree to the
    // next; the final sort removes that and gives set_difference the order it needs.
    explicit TreeDump(ApiNodeGraph* root)
    {
        collect(root, "Scene");
        for (const auto& [item, path] : paths)
            describe(*item, path);
        std::sort(lines.begin(), lines.end());
    }

private:
    // The pointers are used only while the constructor runs. What callers take from the dump is
    // plain text, which does not depend on the tree staying alive.
    std::map<ApiItem*, std::string> paths;

    void collect(ApiItem* item, const std::string& path)
    {
        paths[item] = path;
        if (item->isGraph())
        {
            ApiItemArray owned;
            static_cast<ApiNodeGraph*>(item)->getOwnedItems(owned);
            std::vector<ApiItem*> children(owned.items(), owned.items() + owned.size());
            // Sorting by key makes paths independent of the order in which a graph hands out its
            // items. Only siblings with equal keys still depend on that order, which the stable
            // sort keeps.
            std::stable_sort(children.begin(), children.end(), [](ApiItem* a, ApiItem* b) { return sortKey(*a) < sortKey(*b); });
            // Numbers siblings that share a key, so that paths stay unique: two nodes with the key
            // "Mat|n1" end in "#0" and "#1". A new map entry starts at zero.
            std::map<std::string, int> seen;
            for (ApiItem* child : children)
                collect(child, path + "/" + sortKey(*child) + "#" + std::to_string(seen[sortKey(*child)]++));
            return;
        }
        ApiNode* node = static_cast<ApiNode*>(item);
        // Items owned by a pin belong to the node, not to the graph's list, so they are reached
        // here. Their path continues with a colon and the pin name, where graph members use a
        // slash.
        for (unsigned i = 0; node->hasPinIx(i); ++i)
            if (ApiItem* owned = node->ownedItemIx(i))
                collect(owned, path + ":" + node->pinNameIx(i));
    }

    void describe(ApiItem& item, const std::string& path)
    {
        lines.push_back(path + " at " + std::to_string(item.position().x) + "," + std::to_string(item.position().y));
        // The animation shares the line of its attribute, so a lost animation shows up as a
        // changed line rather than a missing one.
        for (unsigned i = 0; i < item.attrCount(); ++i)
            lines.push_back(path + "." + item.attrNameIx(i) + " =" + valueText(item, i) + animationText(item, i));
        if (item.isGraph())
            return;
        ApiNode& node = static_cast<ApiNode&>(item);
        for (unsigned i = 0; node.hasPinIx(i); ++i)
        {
            ApiNode* source = node.connectedNodeIx(i);
            // The lookup is skipped for an unconnected pin. A source that the walk never reached
            // is written as "outside", which keeps it distinct from "none".
            const auto found = source != nullptr ? paths.find(source) : paths.end();
            lines.push_back(path + ":" + node.pinNameIx(i) + " -> " +
                            (source == nullptr ? "none" : found != paths.end() ? found->second : "outside"));
        }
    }
};

// Both lists must be sorted, as TreeDump leaves them. A changed value appears twice, once under
// each heading; a line held twice on one side and once on the other appears once.
std::string difference(const std::vector<std::string>& exported, const std::vector<std::string>& loaded)
{
    std::vector<std::string> onlyExported, onlyLoaded;
    std::set_difference(exported.begin(), exported.end(), loaded.begin(), loaded.end(), std::back_inserter(onlyExported));
    std::set_difference(loaded.begin(), loaded.end(), exported.begin(), exported.end(), std::back_inserter(onlyLoaded));
    std::ostringstream out;
    // Vertex arrays make very long lines, so the report cuts them at 300 characters. Two reported
    // lines can therefore look alike and differ only further on.
    for (const std::string& line : onlyExported)
        out << "  exported: " << line.substr(0, 300) << '\n';
    for (const std::string& line : onlyLoaded)
        out << "  loaded:   " << line.substr(0, 300) << '\n';
    return out.str();
}

// The meshes of the tree with their vertex and hair vertex counts and material names.
std::vector<std::string> meshSummary(const std::vector<std::string>& lines)
{
    std::vector<std::string> meshes;
    // Keeps the start of each matching line, that is the path and the first values. The sorted
    // order of the input carries over, so two summaries can be compared directly.
    for (const std::string& line : lines)
        if (line.find(".vertices =") != std::string::npos || line.find(".hairVertices =") != std::string::npos ||
            line.find(".materialNames =") != std::string::npos)
            meshes.push_back(line.substr(0, 200));
    return meshes;
}

} // namespace packageExportRoundTrip

class PackageExportRoundTripTest : public PluginEngineTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the framework skip the test body, so no scene runs on a
        // plugin that did not start.
        ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
        ASSERT_TRUE(PluginStart());
    }
};

TEST_F(PackageExportRoundTripTest, TheExportedPackageLoadsBackAsTheExportedScene)
{
    using namespace packageExportRoundTrip;
    for (const char* scene : {"box-room", "hair", "animated", "instances"})
    {
        // Adds the scene's name to any failure below. A failed ASSERT leaves the whole test, so
        // the scenes after it are not tried.
        SCOPED_TRACE(scene);
        const std::string leaf = std::string(scene) + ".drux";
        std::vector<std::string> args = {"c4d", "-exportDRUX", leaf};
        sendCommandLine(args);
        BaseDocument* doc = session->openScene(scene);
        ASSERT_NE(doc, nullptr);
        // The animated scene with motion blur, so that its export holds animations.
        if (std::string(scene) == "animated")
        {
            BaseObject* camera = doc->GetRenderBaseDraw() != nullptr ? doc->GetRenderBaseDraw()->GetSceneCamera(doc) : nullptr;
            ASSERT_NE(camera, nullptr);
            // The tag must be set before the timer message, after which the exported tree is
            // dumped; the count of animated lines at the end relies on it.
            BaseTag* tag = camera->MakeTag(ID_ZIZUZA_CAMERA_TAG);
            ASSERT_NE(tag, nullptr);
            tag->GetDataInstance()->SetBool(1448, true);
            tag->GetDataInstance()->SetFloat(1449, 0.5);
        }
        EXPECT_TRUE(timerMessage->CoreMessage(1685218156, BaseContainer()));
        const Filename file = GeGetC4DPath(C4D_PATH_STARTUPWRITE) + Filename(leaf);
        // Each scene has its own file name, so the message of an earlier pass cannot satisfy this
        // check.
        ASSERT_TRUE(session->consoleHas("Drux exported: " + file.GetString().GetStdString()));
        // Both dumps start from the same root call, so this one has to be taken before loadProject
        // puts the file's content there.
        const std::vector<std::string> exported = TreeDump(ApiProjectManager::rootNodeGraph()).lines;

        ASSERT_TRUE(ApiProjectManager::loadProject(file.GetString().GetStdString().c_str()));
        const std::vector<std::string> loaded = TreeDump(ApiProjectManager::rootNodeGraph()).lines;
        EXPECT_EQ(meshSummary(loaded), meshSummary(exported));
        // Compared as a bool so that a failure prints only the differing lines and not both
        // complete dumps.
        EXPECT_TRUE(loaded == exported) << difference(exported, loaded);
        // Two trees without any animation would also compare equal, so this makes sure there was
        // motion to carry over. The searched word is the one animationText writes.
        if (std::string(scene) == "animated")
            EXPECT_GE(std::count_if(exported.begin(), exported.end(),
                                    [](const std::string& line) { return line.find(" animated ") != std::string::npos; }),
                      3)
                << "the camera's motion";
    }
}

} // namespace plugintest
