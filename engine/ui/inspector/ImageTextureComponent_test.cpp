/*
 * Checks the info line by itself, then takes one node through a whole sequence: empty, an image in
 * a package, a cancelled choice, a file from disk, a reload and an undo. The steps build on each
 * other, so their order matters, above all for the undo counts. A replaced file browser answers
 * instead of a dialog, and the editor is not told of changes directly: its labels must follow the
 * node.
 */
#include "ui/inspector/ImageTextureComponent.h"

#include <gtest/gtest.h>

#include "base/FileBrowser.h"
#include "base/TestPatience.h"
#include "project/Package.h"
#include "project/ProjectTestSupport.h"
#include "ui/MiniIconButton.h"
#include "ui/inspector/InspectorTestSupport.h"

namespace imageTextureComponentTest
{
using namespace inspectorTest;

// A 4 x 2 PNG drawn by the toolkit.
std::string pngOfFourByTwo()
{
    juce::Image image(juce::Image::ARGB, 4, 2, true);
    image.clear(image.getBounds(), juce::Colours::orange);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    // The data is binary and may contain zero bytes, so the length is passed along with it.
    return std::string(static_cast<const char*>(out.getData()), out.getDataSize());
}

class ImageTextureComponentTest : public InspectorTest
{
protected:
    projectTest::TemporaryFolder temp;
    Node* image = nullptr;

    void SetUp() override
    {
        InspectorTest::SetUp();
        image = add(scene(), NT_TEX_IMAGE, "image");
    }

    void TearDown() override
    {
        // The browser functions set by the test refer to its local variables, which are gone by
        // now.
        setFileBrowser(nullptr);
        InspectorTest::TearDown();
    }

    std::string text(AttributeId id) const { return image->attributes().valueById(id).getString(); }

    // Presses the button and waits until its click has been handled.
    static void press(MiniIconButton& button)
    {
        bool clicked = false;
        // triggerClick only posts the click, so messages must be pumped before it arrives. A juce
        // button calls its listeners before onClick, so once the flag is set the editor's
        // buttonClicked has run.
        button.onClick = [&clicked] { clicked = true; };
        button.triggerClick();
        ASSERT_TRUE(testPatience::pumpUntil([&] { return clicked; }));
        button.onClick = nullptr;
    }
};

TEST_F(ImageTextureComponentTest, TheInfoLineCountsWholeKilobytes)
{
    struct Case
    {
        size_t bytes;
        const char* shown;
    };
    // 8388608 bytes are exactly 8192 KB. 1000 bytes are less than one KB and show 0, and one byte
    // short of 1024 KB shows 1023: nothing is rounded up.
    for (const Case test : {Case{8388608, "2048x1024 pixels, RGBA, 8192 KB"}, Case{1000, "2048x1024 pixels, RGBA, 0 KB"},
                            Case{1048575, "2048x1024 pixels, RGBA, 1023 KB"}})
        EXPECT_EQ(ImageTextureComponent::infoText(2048, 1024, "RGBA", test.bytes), test.shown) << test.bytes;
}

TEST_F(ImageTextureComponentTest, LoadingAFileIsOneStepThatRestoresBothNamesAndReloadingIsNone)
{
    ImageTextureComponent editor(image);
    EXPECT_EQ(editor.getPreferredHeight(), 36);
    EXPECT_EQ(editor.nameLabel().getText(), "-");
    EXPECT_EQ(editor.infoLabel().getText(), "-");
    EXPECT_FALSE(editor.reloadButton().isEnabled());

    // The node first shows an image from a package.
    const std::string png = pngOfFourByTwo();
    const FileName package = temp.file("scene.drux");
    {
        // The writer lives only in this block, so it is released before the node is pointed at the
        // package.
        RefPtr<Package> writer = Package::open(package, Package::WRITE, false);
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->writeFile(FileName("assets/old.png"), png.data(), png.size()));
    }
    storeAttribute(image, A_PACKAGE, [&](AttributeValue& v) { v.setString(package.toString().c_str()); });
    storeAttribute(image, A_FILENAME, [](AttributeValue& v) { v.setString("assets/old.png"); });
    // The label joins the package's path and the bare file name with "::"; the folder "assets/"
    // inside the package is not shown.
    const juce::String packaged = juce::String(package.toString()) + "::old.png";
    EXPECT_EQ(editor.nameLabel().getText(), packaged);
    EXPECT_TRUE(editor.infoLabel().getText().startsWith("4x2 pixels, ")) << editor.infoLabel().getText();
    EXPECT_TRUE(editor.infoLabel().getText().endsWith(" KB"));
    EXPECT_TRUE(editor.reloadButton().isEnabled());

    // A cancelled choice opens no transaction.
    setFileBrowser([](const FileBrowseRequest&) { return FileName(); });
    press(editor.loadButton());
    EXPECT_EQ(undoSteps(), 0u);

    // A file from disk: the package goes with the load.
    const FileName file = temp.write("new.png", png);
    std::string title;
    setFileBrowser([&](const FileBrowseRequest& request) {
        title = request.title;
        return file;
    });
    press(editor.loadButton());
    EXPECT_EQ(title, "Choose new image file");
    EXPECT_EQ(text(A_FILENAME), file.toString());
    EXPECT_EQ(text(A_PACKAGE), "");
    EXPECT_EQ(editor.nameLabel().getText(), juce::String(file.toString()));
    EXPECT_EQ(undoSteps(), 1u);

    // The count stays at the one step of the load, and the reload flag does not remain set on the
    // node.
    press(editor.reloadButton());
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_FALSE(image->attributes().valueById(A_RELOAD).getBool());

    // The load changed the file name and the package in one step, so a single undo must bring both
    // back, and the label with them.
    UndoManager::undo();
    EXPECT_EQ(text(A_FILENAME), "assets/old.png");
    EXPECT_EQ(text(A_PACKAGE), package.toString());
    EXPECT_EQ(editor.nameLabel().getText(), packaged);
}

} // namespace imageTextureComponentTest
