/*
 * Checks the text conversion on its own, then a live editor on a scatter node in the scene
 * together with the undo history. The fixture adds a new node for each test, and its helpers read
 * the node's attributes directly, so expectations can compare what is stored with what the editor
 * shows. The long test takes one editor through opening, leaving, editing and undoing, and each
 * stage starts from the state the previous one left.
 */
#include "ui/inspector/GeometryScatterComponent.h"

#include <gtest/gtest.h>

#include "nodes/ConstRefArray.h"
#include "project/ProjectTestSupport.h"
#include "ui/MiniIconButton.h"
#include "ui/inspector/InspectorTestSupport.h"
#include "base/TestPatience.h"

namespace geometryScatterComponentTest
{
using namespace inspectorTest;
using Matrix = Zizuza::Matrix<float>;

class GeometryScatterComponentTest : public InspectorTest
{
protected:
    projectTest::TemporaryFolder temp;
    Node* scatter = nullptr;

    void SetUp() override
    {
        InspectorTest::SetUp();
        scatter = add(scene(), NT_GEO_SCATTER, "scatter");
    }

    // Copies the matrices while the stored array is held, so the result does not depend on later
    // edits of the node.
    std::vector<Matrix> transforms() const
    {
        const auto stored = scatter->attributes().valueById(A_TRANSFORMS).getMatrixArray();
        return {stored->begin(), stored->end()};
    }
    std::string text(AttributeId id) const { return scatter->attributes().valueById(id).getString(); }
};

TEST_F(GeometryScatterComponentTest, TextParsesIntoWholeMatricesAndReadsBackExactly)
{
    struct Case
    {
        const char* text;
        size_t matrices;
    };
    // 25 numbers make two matrices with one number over, and 11 make none. Line ends separate like
    // commas and tabs, so a matrix may span lines. The last text is not free of runs: its three
    // letters "e" each count as a number of value 0, still too few for a matrix.
    const Case cases[] = {
        {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25", 2},
        {"1,0,0,5,0,1,0,0,0,0,1,0", 1},
        {"1\t0\t0\t5\n0\t1\t0\t0\r\n0\t0\t1\t0", 1},
        {"1 2 3 4 5 6 7 8 9 10 11", 0},
        {"no numbers here", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GeometryScatterComponent::parseMatrixList(c.text).size(), c.matrices) << c.text;

    // Makes twelve numbers only if the lone "-" counts as one: four values, the dash and seven
    // zeros. Skipping the dash would leave 11 and no matrix.
    const auto signs = GeometryScatterComponent::parseMatrixList("+1.5 -2e3 .25 1E-2 - 0 0 0 0 0 0 0");
    ASSERT_EQ(signs.size(), 1u);
    EXPECT_EQ(signs[0].m[0].x, 1.5f);
    EXPECT_EQ(signs[0].m[0].y, -2000.0f);
    EXPECT_EQ(signs[0].m[0].z, 0.25f);
    EXPECT_EQ(signs[0].m[0].w, 0.01f);
    EXPECT_EQ(signs[0].m[1].x, 0.0f); // a lone "-" starts no number

    // Values that 6 digits would round come back exactly.
    const Matrix awkward{{{0.1f, 1.0f / 3.0f, 123456.789f, -7.000001f},
                          {1e-30f, 3.4028234e38f, 16777217.0f, 0.0f},
                          {2.0f / 3.0f, -0.0f, 1.17549435e-38f, 98765.4321f}}};
    const std::string written = GeometryScatterComponent::matrixListText({awkward, Matrix::identity()});
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 2);
    const auto back = GeometryScatterComponent::parseMatrixList(written);
    ASSERT_EQ(back.size(), 2u);
    // Compared as bytes because == treats -0.0 and 0.0 as equal, and the sign of a zero has to
    // survive too.
    EXPECT_EQ(std::memcmp(&back[0], &awkward, sizeof(Matrix)), 0) << written;
    EXPECT_EQ(written.substr(written.find('\n') + 1), "1 0 0 0 0 1 0 0 0 0 1 0\n");
}

TEST_F(GeometryScatterComponentTest, UpdateDetachesFromTheFileInOneUndoStepAndUnchangedTextAppliesNothing)
{
    // The 100 in the fourth column marks the file's matrix, so the end of the test can tell that
    // undo brought this one back.
    const FileName file = temp.write("in.csv", "2,0,0,100\n0,2,0,0\n0,0,2,0\n");
    // Storing the name is enough to make the node read the file, as the next line confirms.
    storeAttribute(scatter, A_FILENAME, [&](AttributeValue& v) { v.setString(file.toString().c_str()); });
    ASSERT_EQ(transforms().size(), 1u);

    GeometryScatterComponent editor(scatter);
    editor.setSize(300, editor.getPreferredHeight());
    EXPECT_EQ(editor.getPreferredHeight(), 37);
    EXPECT_FALSE(editor.listEditor().isVisible());
    EXPECT_TRUE(editor.reloadButton().isVisible());
    EXPECT_EQ(editor.fileLabel().getText(), juce::String(file.toString()));
    EXPECT_EQ(editor.countLabel().getText(), "1 transforms");
    EXPECT_EQ(editor.editButton().getButtonText(), "Edit");

    // Edit shows the list; Update (and Escape) with the text as it was keeps the file.
    editor.editButton().triggerClick();
    // triggerClick delivers the click later through the message loop, so messages are pumped until
    // its effect shows.
    ASSERT_TRUE(testPatience::pumpUntil([&] { return editor.listEditor().isVisible(); }));
    EXPECT_EQ(editor.editButton().getButtonText(), "Update");
    EXPECT_EQ(editor.getPreferredHeight(), 152);
    // The file's commas come back as spaces, since the text is written from the stored matrix and
    // not copied from the file.
    EXPECT_EQ(editor.listEditor().getText(), "2 0 0 100 0 2 0 0 0 0 2 0\n");
    // A direct call takes effect before it returns, so the checks below need no pumping.
    editor.textEditorEscapeKeyPressed(editor.listEditor());
    EXPECT_EQ(undoSteps(), 0u);
    EXPECT_EQ(text(A_FILENAME), file.toString());
    EXPECT_FALSE(editor.listEditor().isVisible());

    // Edited text: two matrices, the file and package names go, in one step.
    editor.editButton().triggerClick();
    ASSERT_TRUE(testPatience::pumpUntil([&] { return editor.listEditor().isVisible(); }));
    // The lines hold 12 and 14 numbers, 26 in all: two matrices, with the trailing 7 7 dropped.
    editor.listEditor().setText("1,0,0,1,0,1,0,0,0,0,1,0\n1 0 0 2 0 1 0 0 0 0 1 0 7 7", false);
    editor.editButton().triggerClick();
    ASSERT_TRUE(testPatience::pumpUntil([&] { return undoSteps() == 1u; }));
    ASSERT_EQ(transforms().size(), 2u);
    // The 2 comes from the second line, which shows that the order of the lines is kept.
    EXPECT_EQ(transforms()[1].m[0].w, 2.0f);
    EXPECT_EQ(text(A_FILENAME), "");
    EXPECT_EQ(text(A_PACKAGE), "");
    EXPECT_EQ(editor.fileLabel().getText(), "No file.");
    // With no file held the list stays open after the update, while the reload button goes.
    EXPECT_TRUE(editor.listEditor().isVisible());
    EXPECT_FALSE(editor.reloadButton().isVisible());
    EXPECT_EQ(editor.countLabel().getText(), "2 transforms");

    // A single undo has to restore the names and the matrix together. The editor follows through
    // itemChanged and closes the list, because a file is held again.
    UndoManager::undo();
    EXPECT_EQ(text(A_FILENAME), file.toString());
    ASSERT_EQ(transforms().size(), 1u);
    EXPECT_EQ(transforms()[0].m[0].w, 100.0f);
    EXPECT_EQ(editor.fileLabel().getText(), juce::String(file.toString()));
    EXPECT_FALSE(editor.listEditor().isVisible());
}

// A new scatter node holds no file, so the list is open from the start without a click on the edit
// button.
TEST_F(GeometryScatterComponentTest, AnEmptyListShowsItsHintAndNoneTransforms)
{
    GeometryScatterComponent editor(scatter);
    editor.setSize(300, editor.getPreferredHeight());
    EXPECT_TRUE(editor.listEditor().isVisible());
    EXPECT_EQ(editor.fileLabel().getText(), "No file.");
    EXPECT_EQ(editor.countLabel().getText(), "0 transforms");
    EXPECT_EQ(editor.listEditor().getText(), "");
    EXPECT_EQ(editor.listEditor().getTextToShowWhenEmpty(), "No transforms");
    EXPECT_TRUE(editor.listEditor().getReturnKeyStartsNewLine());
    EXPECT_EQ(editor.editButton().getBounds(), juce::Rectangle<int>(43, 136, 77, 16));
    // The label takes the rest of the row: 300 - 123 = 177.
    EXPECT_EQ(editor.countLabel().getBounds(), juce::Rectangle<int>(123, 136, 177, 16));
}
} // namespace geometryScatterComponentTest
