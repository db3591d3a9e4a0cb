/*
 * Checks what the mesh and scatter nodes ask of the file browser when a file is chosen. A
 * recording browser takes the place of the dialog, so the request can be compared field by field
 * and the fixed answer followed back to the caller.
 */
#include "nodetypes/GeometryFileChooser.h"

#include "base/FileBrowser.h"
#include "nodes/AttributeIds.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodeTypes.h"
#include "nodetypes/GeometryTestSupport.h"

namespace geometryFileChooserTest
{
using namespace geometryTest;

// Records what a node asked the installed browser for, and answers with a fixed file.
struct RecordingBrowser
{
    FileBrowseRequest asked;
    int calls = 0;

    RecordingBrowser()
    {
        // The callback holds a pointer to this object, so the destructor has to remove it before
        // the object goes.
        setFileBrowser([this](const FileBrowseRequest& request) {
            asked = request;
            ++calls;
            return FileName("/data/chosen.file");
        });
    }
    ~RecordingBrowser() { setFileBrowser(nullptr); }
};

class GeometryFileChooser : public liveGraphTest::LiveGraphTest
{
};
} // namespace geometryFileChooserTest

using namespace geometryFileChooserTest;

TEST_F(GeometryFileChooser, EachGeometryTypeAsksForItsKindOfFileFromItsCurrentOne)
{
    struct Case
    {
        NodeType type;
        const char* title;
        const char* patterns;
    };
    const Case cases[] = {
        {NT_GEO_MESH, "Select mesh file: Tree", "*.obj"},
        {NT_GEO_SCATTER, "Select data file: Tree", "*.csv;*.txt"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        Node* node = root->createNode(c.type, 0, "", false, true, {0, 0});
        ASSERT_NE(node, nullptr);
        // Only the path text is compared; the file need not exist.
        setText(*node, A_FILENAME, "/data/old.file");
        // Created anew in each round, so its count starts at 0 and nothing is left from the
        // previous type.
        RecordingBrowser browser;
        EXPECT_EQ(node->chooseFile("Tree").toString(), "/data/chosen.file");
        EXPECT_EQ(browser.calls, 1);
        EXPECT_EQ(browser.asked.title, c.title);
        EXPECT_EQ(browser.asked.patterns, c.patterns);
        EXPECT_TRUE(browser.asked.open);
        EXPECT_EQ(browser.asked.directoryPreference, A_LAST_GEOMETRY_DIRECTORY);
        EXPECT_EQ(browser.asked.initialFile.toString(), "/data/old.file");
    }
}

TEST_F(GeometryFileChooser, WithoutABrowserNothingIsChosen)
{
    Node* mesh = root->createNode(NT_GEO_MESH, 0, "", false, true, {0, 0});
    ASSERT_NE(mesh, nullptr);
    // With no browser installed, the choice comes back as an empty name, the same result that
    // callers treat as nothing chosen.
    EXPECT_TRUE(mesh->chooseFile("").isEmpty());
}
