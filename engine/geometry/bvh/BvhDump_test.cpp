/*
 * Checks the log listing and the OBJ text against small hierarchies whose output can be worked out
 * by hand. Some trees come from a real build; the deep chain is assembled node by node to control
 * its depth. The file test runs in a temporary current directory, because the dump chooses its
 * name and place from there.
 */
#include "geometry/bvh/BvhDump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <juce_core/juce_core.h>

#include "geometry/scene/VectorSourceTestSupport.h"
#include "nodes/NodesTestSupport.h"

namespace bvhDumpTest
{

// One box gives the builder nothing to split, so the result is the appended root: a leaf in child
// 0 and an all-zero box in child 1.
Bvh::Builder fallbackRootOnly()
{
    const std::vector<Aabb> boxes{meshTest::makeBox({0, 0, 0}, {1, 2, 3})};
    Bvh::Builder builder;
    builder.build(boxes.data(), boxes.size(), Bvh::Builder::INSTANCE_MODE);
    return builder;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final newline yields no extra empty entry, so the last element is the last written line.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

size_t countPrefix(const std::vector<std::string>& lines, const std::string& prefix)
{
    size_t count = 0;
    // Each match adds 1. The space in a prefix such as "v " matters, as it keeps "vt" lines out of
    // the count.
    for (const std::string& line : lines)
        count += line.compare(0, prefix.size(), prefix) == 0;
    return count;
}

// Runs a step inside a fresh temporary folder as the current directory.
class InTemporaryFolder
{
public:
    // The old directory is captured in the initializer, before the body changes it.
    InTemporaryFolder() : previous(juce::File::getCurrentWorkingDirectory())
    {
        folder.getFile().createDirectory();
        folder.getFile().setAsCurrentWorkingDirectory();
    }
    // The destructor body runs before the members are destroyed, so the process has left the
    // folder by the time its TemporaryFile goes.
    ~InTemporaryFolder() { previous.setAsCurrentWorkingDirectory(); }
    juce::File file(const char* name) const { return folder.getFile().getChildFile(name); }

private:
    juce::File previous;
    juce::TemporaryFile folder;
};
} // namespace bvhDumpTest

using namespace bvhDumpTest;

TEST(BvhDump, TheListingOfAFallbackRootShowsOneLeafAndOneNullChild)
{
    NodesTestLog log;
    fallbackRootOnly().logTree();
    std::vector<std::string> lines;
    for (const std::string& line : NodesTestLog::lines())
        lines.push_back(line.substr(0, line.find_last_not_of("\r\n") + 1));
    // 4294967295 is ~0: input 0, inverted because it is the last entry of its leaf. Each heading
    // is one entry despite its inner line break.
    const std::vector<std::string> expected{"BVH nodes\n---------", "[0] [leaf @ 0] (null)", "BVH IDs\n-------",
                                            "[0]  4294967295"};
    ASSERT_EQ(lines.size(), expected.size());
    // Searches within the line, so text the log puts around the message does not matter.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NE(lines[i].find(expected[i]), std::string::npos) << lines[i];
}

TEST(BvhDump, TheListingStopsAtAHundredEntries)
{
    std::vector<Aabb> boxes;
    for (int i = 0; i < 300; ++i)
        boxes.push_back(meshTest::makeBox({float(i), 0, 0}, {float(i) + 0.5f, 1, 1}));
    Bvh::Builder builder;
    builder.build(boxes.data(), boxes.size(), Bvh::Builder::INSTANCE_MODE);
    NodesTestLog log;
    builder.logTree();
    // Two headings plus 100 nodes and 100 index entries; the 300 boxes give 299 nodes and 300
    // indices, so both lists are cut.
    EXPECT_EQ(NodesTestLog::count(), 202u);
}

TEST(BvhDump, BoxesAreWrittenLevelByLevelAsNestedObjBoxes)
{
    std::ostringstream out;
    BvhDump::writeBoxes(fallbackRootOnly(), "one box", out);
    const std::vector<std::string> lines = linesOf(out.str());
    // The level 1 inset is 0.0001, which moves the x range 0 to 1 to 0.0001 and 0.9999.
    const std::vector<std::string> head{"# bvh tree dump", "# one box", "mtllib bvh.mtl", "s off", "usemtl level-1",
                                        "vt 0 0", "vt 0 1", "vt 1 0", "vt 1 1", "v 0.0001 0.0001 0.0001",
                                        "v 0.9999 0.0001 0.0001"};
    ASSERT_GE(lines.size(), head.size());
    for (size_t i = 0; i < head.size(); ++i)
        EXPECT_EQ(lines[i], head[i]);
    // One proper box: eight vertices and six faces; the null child writes nothing.
    EXPECT_EQ(countPrefix(lines, "v "), 8u);
    EXPECT_EQ(countPrefix(lines, "f "), 6u);
    // Nine heading lines and eight vertices come first, so the first face is at index 17. Its
    // corners 0, 1, 3, 2 are written from 1 upwards.
    EXPECT_EQ(lines[17], "f 1/1 2/2 4/4 3/3");
    EXPECT_EQ(lines[18], "f 2/1 1/2 5/4 6/3");
}

TEST(BvhDump, DeepHierarchiesAreCutAfterLevelFifteen)
{
    // A chain: every node holds a leaf box and the next node.
    Bvh::Builder builder;
    for (int i = 0; i < 20; ++i)
    {
        // The half-size falls from 20 to 1, so each box encloses the ones further down the chain.
        const float s = float(20 - i);
        Bvh::VNode node = Bvh::innerNode(meshTest::makeBox({0, 0, 0}, {1, 1, 1}), meshTest::makeBox({-s, -s, -s}, {s, s, s}));
        node.child[0] = ~0;
        // Node i + 1 is referenced as (i + 1) * 4; the last node ends the chain with a second
        // leaf.
        node.child[1] = i + 1 < 20 ? (i + 1) * 4 : ~0;
        builder.nodes.push_back(node);
    }
    builder.indices = {~0u};
    std::ostringstream out;
    BvhDump::writeBoxes(builder, "chain", out);
    const std::vector<std::string> lines = linesOf(out.str());
    EXPECT_EQ(countPrefix(lines, "usemtl level-"), 15u);
    // Each level of the chain has one node, and both its boxes are usable: 15 levels of 2 boxes
    // with 8 corners.
    EXPECT_EQ(countPrefix(lines, "v "), 15u * 2u * 8u);
    EXPECT_EQ(lines.back().substr(0, 2), "f ");
}

// The next free name is taken, and an independent OBJ reader (Debian's assimp-utils) reads the
// file it wrote.
TEST(BvhDump, TheDumpTakesTheNextFreeNameAndReadsAsObj)
{
    InTemporaryFolder folder;
    // With names 1 and 2 occupied, the search has to pass both and settle on 3.
    folder.file("bvh1.obj").replaceWithText("# taken\n", false, false, "\n");
    folder.file("bvh2.obj").replaceWithText("# taken\n", false, false, "\n");
    std::vector<Aabb> boxes;
    for (int i = 0; i < 6; ++i)
        boxes.push_back(meshTest::makeBox({float(i), 0, 0}, {float(i) + 0.5f, 1, 1}));
    Bvh::Builder builder;
    builder.build(boxes.data(), boxes.size(), Bvh::Builder::INSTANCE_MODE);
    builder.writeBoxDump("six boxes");
    const juce::File dump = folder.file("bvh3.obj");
    ASSERT_TRUE(dump.existsAsFile());
    EXPECT_EQ(folder.file("bvh1.obj").loadFileAsString().toStdString(), "# taken\n");
    EXPECT_TRUE(dump.loadFileAsString().startsWith("# bvh tree dump\n# six boxes\n"));

    // The skip comes after the checks on name and heading, so those still run on machines without
    // the tool.
    if (!juce::File("/usr/bin/assimp").existsAsFile())
        GTEST_SKIP() << "assimp-utils is not installed";
    juce::ChildProcess assimp;
    ASSERT_TRUE(assimp.start(juce::StringArray{"/usr/bin/assimp", "info", dump.getFullPathName()}));
    // The output is read to its end before the exit code is asked for, so the process has finished
    // writing by then.
    const juce::String output = assimp.readAllProcessOutput();
    EXPECT_EQ(assimp.getExitCode(), 0u) << output;
    // Ten child boxes (5 nodes of 2 children), 8 corners each, 6 quads each.
    EXPECT_TRUE(output.contains("Faces:")) << output;
    EXPECT_TRUE(output.contains("60")) << output;
}
