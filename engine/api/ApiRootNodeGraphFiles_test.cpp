// Scene files through the root graph interface: the RVS text round trip with exact floats,
// well-formed XML, refusals of texts that are no scene (one line, nothing half-read), bounded
// lengths, and the file and package paths with their error lines.
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "api/ApiItemTestSupport.h"
#include "api/zizuza.h"
#include "base/FileName.h"
#include "project/Package.h"

namespace apiRootNodeGraphFilesTest
{
using namespace Zizuza;

class ApiRootNodeGraphFilesTest : public apiItemTest::ApiItemTest
{
protected:
    juce::TemporaryFile folderName;
    juce::File folder;

    void SetUp() override
    {
        ApiItemTest::SetUp();
        folder = folderName.getFile();
        ASSERT_TRUE(folder.createDirectory().wasOk());
    }

    void TearDown() override
    {
        folder.deleteRecursively();
        ApiItemTest::TearDown();
    }

    std::string pathOf(const char* name) const { return folder.getChildFile(name).getFullPathName().toStdString(); }

    void writeFile(const std::string& path, const std::string& text) const
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }

    size_t itemCount(ApiNodeGraph& graph) const
    {
        ApiItemArray items;
        graph.getOwnedItems(items);
        return items.size();
    }
};

// A float that needs all nine significant digits to come back.
const float awkward = std::nextafter(0.1f, 1.0f);

TEST_F(ApiRootNodeGraphFilesTest, ExportedTextReadsBackToTheSameGraphWithExactFloats)
{
    ApiNode* mix = ApiNode::create(NT_TEX_MIX, *root, true);
    mix->setName("mixer & <friends>");
    mix->setPinValue(P_AMOUNT, awkward, true);
    ApiNode* rgb = ApiNode::create(NT_TEX_RGB, *root, false);
    rgb->set(A_VALUE, Vec3<float>{awkward, 1.0f / 3.0f, 2.5e-7f}, true);
    mix->connectTo(P_TEXTURE1, rgb, true, true);

    const char* text = root->exportToString(nullptr, false);
    const std::string first = text;
    EXPECT_EQ(0u, first.find("<?xml version='1.0' encoding='utf-8'?>"));
    EXPECT_NE(std::string::npos, first.find("<RVS2"));
    EXPECT_EQ(text, root->exportToString("/base", true));

    ApiRootNodeGraph* copy = ApiRootNodeGraph::create(2250000);
    unsigned int version = 0;
    ASSERT_TRUE(copy->import(first.data(), first.size(), nullptr, version));
    EXPECT_EQ(2250000u, version);
    ASSERT_EQ(itemCount(*root), itemCount(*copy));
    ApiNode* mixCopy = copy->findFirstNode(NT_TEX_MIX);
    ASSERT_NE(nullptr, mixCopy);
    EXPECT_STREQ("mixer & <friends>", mixCopy->name());
    EXPECT_EQ(awkward, mixCopy->getPinFloat(P_AMOUNT));
    ApiNode* rgbCopy = mixCopy->connectedNode(P_TEXTURE1);
    ASSERT_NE(nullptr, rgbCopy);
    EXPECT_EQ(NT_TEX_RGB, rgbCopy->type());
    const Vec3<float> colour = rgbCopy->getFloat3(A_VALUE);
    EXPECT_EQ(awkward, colour.x);
    EXPECT_EQ(1.0f / 3.0f, colour.y);
    EXPECT_EQ(2.5e-7f, colour.z);
    copy->destroy();
}

TEST_F(ApiRootNodeGraphFilesTest, ExportedTextIsWellFormedXml)
{
    // xmllint comes with Debian's libxml2-utils, which the test set-up installs.
    if (std::system("command -v xmllint > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint is not installed";
    ApiNode::create(NT_MAT_DIFFUSE, *root, true)->setName("quote \" and apostrophe '");
    const std::string path = pathOf("scene.rvs");
    writeFile(path, root->exportToString(nullptr, false));
    EXPECT_EQ(0, std::system(("xmllint --noout '" + path + "'").c_str()));
}

// A reader turns raw tabs and line breaks inside attribute values into blanks; written as
// character references they come back as they were.
TEST_F(ApiRootNodeGraphFilesTest, NamesWithTabsAndLineBreaksSaveAsXmlAndReloadEqual)
{
    if (std::system("command -v xmllint > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint is not installed";
    const std::string name = "first\tsecond\nthird\r\nfourth";
    ApiNode::create(NT_MAT_DIFFUSE, *root, true)->setName(name.c_str());
    const std::string text = root->exportToString(nullptr, false);
    EXPECT_NE(std::string::npos, text.find("first&#9;second&#10;third&#13;&#10;fourth"));
    const std::string path = pathOf("controls.rvs");
    writeFile(path, text);
    EXPECT_EQ(0, std::system(("xmllint --noout '" + path + "'").c_str()));

    ApiRootNodeGraph* copy = ApiRootNodeGraph::create(2250000);
    unsigned int version = 0;
    ASSERT_TRUE(copy->import(text.data(), text.size(), nullptr, version));
    ApiNode* reloaded = copy->findFirstNode(NT_MAT_DIFFUSE);
    ASSERT_NE(nullptr, reloaded);
    EXPECT_EQ(name, reloaded->name());
    copy->destroy();
}

TEST_F(ApiRootNodeGraphFilesTest, TextsThatAreNoSceneAreRefusedWithOneLineAndLoseNothingElse)
{
    const std::string valid = [&] {
        ApiNode::create(NT_TEX_RGB, *root, false);
        return std::string(root->exportToString(nullptr, false));
    }();
    root->init(2250000);
    struct Case
    {
        const char* what;
        std::string text;
        size_t length;
        size_t itemsLeft; // a text refused before reading leaves the graph as it was
    };
    const Case cases[] = {
        {"plain text", "hello", 5, 1},
        {"unclosed element", "<RVS2 version='2250000'><graph", 30, 1},
        {"other root", "<?xml version='1.0'?><scene/>", 29, 0},
        {"cut scene", valid, valid.size() / 2, 1},
        {"empty", "", 0, 1},
    };
    for (const Case& c : cases)
    {
        ApiNode::create(NT_TEX_RGB, *root, false);
        log.clear();
        unsigned int version = 77;
        EXPECT_FALSE(root->import(c.text.data(), c.length, nullptr, version)) << c.what;
        EXPECT_EQ(77u, version) << c.what;
        const std::vector<std::string> written = lines();
        ASSERT_EQ(1u, written.size()) << c.what << ": " << (written.empty() ? "" : written.back());
        EXPECT_EQ(0u, written[0].find("failed to read .rvs: \"")) << written[0];
        EXPECT_EQ(c.itemsLeft, itemCount(*root)) << c.what;
        root->init(2250000);
    }
    unsigned int version = 0;
    EXPECT_FALSE(root->import(nullptr, 10, nullptr, version));
    // A length no scene has is refused before a byte is read.
    EXPECT_FALSE(root->import("<", size_t(-1), nullptr, version));
}

TEST_F(ApiRootNodeGraphFilesTest, FilesAndPackagesAreTellByTheirExtensionInAnyCase)
{
    ApiNode::create(NT_TEX_RGB, *root, false)->setName("from file");
    const std::string scenePath = pathOf("scene.rvs");
    writeFile(scenePath, root->exportToString(nullptr, false));
    ApiRootNodeGraph* loaded = ApiRootNodeGraph::create(2250000);
    unsigned int version = 0;
    ASSERT_TRUE(loaded->import(scenePath.c_str(), version));
    ASSERT_NE(nullptr, loaded->findFirstNode(NT_TEX_RGB));
    EXPECT_STREQ("from file", loaded->findFirstNode(NT_TEX_RGB)->name());

    struct Case
    {
        const char* what;
        std::string path;
        std::vector<std::string> lines;
    };
    const std::string fake = pathOf("fake.DRUX");
    writeFile(fake, "not a package");
    const Case cases[] = {
        // Below the current folder, where there is none.
        {"relative", "absent folder/scene.rvs", {"file \"absent folder/scene.rvs\" doesn't exist"}},
        {"missing", pathOf("missing.rvs"), {"file \"" + pathOf("missing.rvs") + "\" doesn't exist"}},
        // The package layer names why it could not open the file; the import adds its own line.
        {"not a package", fake,
         {"unable to open package \"" + fake + "\" for reading", "invalid package file \"" + fake + "\""}},
    };
    for (const Case& c : cases)
    {
        log.clear();
        EXPECT_FALSE(loaded->import(c.path.c_str(), version)) << c.what;
        EXPECT_EQ(c.lines, lines()) << c.what;
    }
    loaded->destroy();
}

TEST_F(ApiRootNodeGraphFilesTest, RelativePathsAreReadFromTheCurrentFolder)
{
    ApiNode::create(NT_TEX_RGB, *root, false)->setName("relative");
    const std::string text = root->exportToString(nullptr, false);
    writeFile(pathOf("scene.rvs"), text);
    {
        RefPtr<Package> package = Package::open(FileName(pathOf("scene.drux")), Package::WRITE, false);
        ASSERT_TRUE(package && package->writeFile(FileName(Package::projectEntry), text.data(), text.size()) &&
                    package->close());
    }
    ASSERT_TRUE(folder.getChildFile("sub").createDirectory().wasOk());
    const juce::File before = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE(folder.getChildFile("sub").setAsCurrentWorkingDirectory());
    for (const char* path : {"../scene.rvs", "../scene.drux", "../sub/../scene.drux"})
    {
        ApiRootNodeGraph* loaded = ApiRootNodeGraph::create(2250000);
        unsigned int version = 0;
        EXPECT_TRUE(loaded->import(path, version)) << path;
        ApiNode* node = loaded->findFirstNode(NT_TEX_RGB);
        EXPECT_STREQ(node != nullptr ? node->name() : "", "relative") << path;
        loaded->destroy();
    }
    before.setAsCurrentWorkingDirectory();
}
} // namespace apiRootNodeGraphFilesTest
