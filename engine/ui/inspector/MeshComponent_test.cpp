/*
 * Drives the mesh and geometry archive editors with real OBJ files and compares the polygon label
 * with the face count printed by the assimp command line tool, which must be installed. The
 * fixture makes a fresh mesh node for each test. Hooks stand in for the file browser and the
 * settings dialogs; they are global, so they are cleared again after use. press() sends a click
 * through the message loop, so an editor receives it as it would a user's.
 */
#include "ui/inspector/MeshComponent.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "base/FileBrowser.h"
#include "base/TestPatience.h"
#include "import/FileMesh.h"
#include "project/Package.h"
#include "project/ProjectTestSupport.h"
#include "ui/MiniIconButton.h"
#include "nodetypes/GeometryArchive.h"
#include "ui/inspector/GeometryArchiveComponent.h"
#include "ui/inspector/InspectorEditorFactory.h"
#include "ui/inspector/InspectorTestSupport.h"

namespace meshComponentTest
{
using namespace inspectorTest;

// Ends in a slash, so a file name can be appended directly.
const std::string objModels = std::string(ZIZUZA_OBJ_MODELS) + "/OBJ/";

// What `assimp info --raw` counts as the file's faces: polygons as the file has them.
size_t assimpFaceCount(const std::string& file)
{
    std::string output;
    // The quotes keep a path with spaces in one argument. If the command can't start, output stays
    // empty and the function ends in 0.
    if (FILE* pipe = popen(("assimp info '" + file + "' --raw 2>/dev/null").c_str(), "r"))
    {
        std::array<char, 4096> chunk{};
        // A read may fill only part of the chunk, so just the n bytes received are appended; 0
        // ends the loop.
        for (size_t n; (n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0;)
            output.append(chunk.data(), n);
        pclose(pipe);
    }
    std::istringstream lines(output);
    // Only a line that begins with "Faces:" counts. stoul skips the blanks after the colon, so
    // "Faces:   12" gives 12.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Faces:", 0) == 0)
            return std::stoul(line.substr(6));
    return 0;
}

// Binary mode keeps the line ends as they are, so the entry written to a package has the same
// bytes as the file. A file that can't be opened gives an empty string.
std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The settings dialog as a user answers it: confirmed, with or without a changed value.
struct SettingsAnswer
{
    // Static, since answer is a static function without an object. SetUp resets both, so no test
    // sees the count or choice of the one before.
    static inline int shown = 0;
    static inline bool change = false;

    static bool answer(const AttributeContainer&, bool, const std::string&, AttributeContainer& target)
    {
        ++shown;
        if (change)
        {
            AttributeValue& scale = target.valueById(A_GEOIMP_SCALE_UNIT);
            // The new value differs from the old one whatever that was: 8 becomes 1, and 1 or any
            // other number becomes 8.
            scale.setInt(scale.getInt() == 8 ? 1 : 8);
            target.noteWrite(scale);
        }
        // Confirmed even when nothing was changed, which lets a test tell confirming from
        // changing.
        return true;
    }
};

class MeshComponentTest : public InspectorTest
{
protected:
    projectTest::TemporaryFolder temp;
    Node* mesh = nullptr;

    void SetUp() override
    {
        InspectorTest::SetUp();
        mesh = add(scene(), NT_GEO_MESH, "mesh");
        SettingsAnswer::shown = 0;
        SettingsAnswer::change = false;
    }

    void TearDown() override
    {
        // The browser lambdas capture locals of the test body by reference, and those are gone by
        // now, so the hook must not stay set for the next test.
        setFileBrowser(nullptr);
        FileMesh::setSettingsEditor(nullptr);
        InspectorTest::TearDown();
    }

    // Reads the node itself, so a check of an attribute does not depend on what the editor's label
    // shows.
    std::string text(AttributeId id) const { return mesh->attributes().valueById(id).getString(); }

    // triggerClick only posts the click, so messages are pumped until onClick has run. JUCE calls
    // a button's listeners before onClick, so the editor's buttonClicked has returned by then. A
    // disabled button ignores the click, and the wait fails. onClick is cleared at the end because
    // it refers to a local.
    static void press(juce::Button& button)
    {
        bool clicked = false;
        button.onClick = [&clicked] { clicked = true; };
        button.triggerClick();
        ASSERT_TRUE(testPatience::pumpUntil([&] { return clicked; }));
        button.onClick = nullptr;
    }
};

TEST_F(MeshComponentTest, FactoriesMakeTheEditorsOfMeshesAndArchives)
{
    auto* archive = scene().createGraph(GT_GEOMETRYARCHIVE, 0, "archive", false, {0, 0});
    ASSERT_NE(archive, nullptr);
    auto archiveEditor = createInspectorGraphEditor(*archive);
    EXPECT_NE(dynamic_cast<GeometryArchiveComponent*>(archiveEditor.get()), nullptr);
    NodeGraph* plain = scene().createGraph(GT_STANDARD, 0, "plain", false, {0, 0});
    ASSERT_NE(plain, nullptr);
    // A standard graph has no editor of its own, which the factory reports as null.
    EXPECT_EQ(createInspectorGraphEditor(*plain), nullptr);

    select({mesh});
    showPane();
    ASSERT_NE(root(), nullptr);
    EXPECT_NE(dynamic_cast<MeshComponent*>(root()->editorComponent()), nullptr);
}

TEST_F(MeshComponentTest, ShowsTheFileAndItsPolygonsAsAssimpCountsThem)
{
    MeshComponent editor(mesh);
    editor.setSize(300, editor.getPreferredHeight());
    EXPECT_EQ(editor.getPreferredHeight(), 36);
    EXPECT_EQ(editor.fileLabel().getText(), "-");
    // A mesh without polygons reads "-", never a count of 0.
    EXPECT_EQ(editor.polygonLabel().getText(), "-");
    // Reloading and editing settings need a file; loading stays enabled, being the way to get one.
    EXPECT_FALSE(editor.reloadButton().isEnabled());
    EXPECT_FALSE(editor.editButton().isEnabled());
    EXPECT_TRUE(editor.loadButton().isEnabled());
    // The width of 300 less the 68 pixels to the left of the labels leaves 232.
    EXPECT_EQ(editor.fileLabel().getBounds(), juce::Rectangle<int>(68, 0, 232, 18));
    EXPECT_EQ(editor.polygonLabel().getBounds(), juce::Rectangle<int>(68, 18, 232, 18));

    // The models replace each other in one editor, and nothing here calls itemChanged, so the
    // labels must follow the node's own change events.
    for (const char* model : {"box.obj", "concave_polygon.obj", "cube_usemtl.obj"})
    {
        const std::string path = objModels + model;
        const size_t faces = assimpFaceCount(path);
        // 0 means that the tool failed or printed no face line, so there is nothing to compare the
        // label with.
        ASSERT_GT(faces, 0u) << "assimp info read nothing of " << path;
        storeAttribute(mesh, A_FILENAME, [&](AttributeValue& v) { v.setString(path.c_str()); });
        EXPECT_EQ(editor.fileLabel().getText(), juce::String(path));
        EXPECT_EQ(editor.polygonLabel().getText(), juce::String(faces) + " polygons") << model;
        EXPECT_TRUE(editor.reloadButton().isEnabled());
        EXPECT_TRUE(editor.editButton().isEnabled());
    }

    // A package entry reads as the package, "::" and the entry's name, and the mesh id follows.
    const FileName package = temp.file("meshes.drux");
    {
        // The block drops the writer before the mesh reads from the package.
        RefPtr<Package> writer = Package::open(package, Package::WRITE, false);
        ASSERT_TRUE(writer);
        const std::string box = fileBytes(objModels + "box.obj");
        ASSERT_TRUE(writer->writeFile(FileName("assets/box.obj"), box.data(), box.size()));
    }
    // Written straight to the attribute; the store of the file name that follows brings both into
    // effect together.
    mesh->attributes().valueById(A_PACKAGE).setString(package.toString().c_str());
    storeAttribute(mesh, A_FILENAME, [](AttributeValue& v) { v.setString("assets/box.obj"); });
    // Only the last part of the entry's path is shown: "assets/box.obj" reads "box.obj".
    EXPECT_EQ(editor.fileLabel().getText(), juce::String(package.toString()) + "::box.obj");
    storeAttribute(mesh, A_MESH_ID, [](AttributeValue& v) { v.setString("part7"); });
    EXPECT_EQ(editor.fileLabel().getText(), juce::String(package.toString()) + "::box.obj:part7");
}

TEST_F(MeshComponentTest, LoadingIsOneUndoStepAndSettingsReloadOnlyWhenChanged)
{
    MeshComponent editor(mesh);
    const FileName package = temp.file("meshes.drux");
    {
        RefPtr<Package> writer = Package::open(package, Package::WRITE, false);
        ASSERT_TRUE(writer);
        const std::string box = fileBytes(objModels + "box.obj");
        ASSERT_TRUE(writer->writeFile(FileName("assets/box.obj"), box.data(), box.size()));
    }
    storeAttribute(mesh, A_PACKAGE, [&](AttributeValue& v) { v.setString(package.toString().c_str()); });
    storeAttribute(mesh, A_FILENAME, [](AttributeValue& v) { v.setString("assets/box.obj"); });
    ASSERT_NE(mesh->fileData(), nullptr);

    // A cancelled choice changes nothing.
    setFileBrowser([](const FileBrowseRequest&) { return FileName(); });
    press(editor.loadButton());
    // The attribute stores that prepared the mesh made no undo steps either, so the counts below
    // start from 0.
    EXPECT_EQ(undoSteps(), 0u);

    const FileName chosen(objModels + "concave_polygon.obj");
    std::string title;
    setFileBrowser([&](const FileBrowseRequest& request) {
        title = request.title;
        return chosen;
    });
    press(editor.loadButton());
    EXPECT_EQ(title.rfind("Select mesh file", 0), 0u) << title;
    EXPECT_EQ(text(A_FILENAME), chosen.toString());
    // The chosen file lies outside the package, so loading it has to clear the package name as
    // well.
    EXPECT_EQ(text(A_PACKAGE), "");
    EXPECT_EQ(editor.fileLabel().getText(), juce::String(chosen.toString()));
    EXPECT_EQ(undoSteps(), 1u);

    // The settings dialog confirmed without a change leaves the mesh as it was loaded.
    FileMesh::setSettingsEditor(&SettingsAnswer::answer);
    // The data object's identity is the sign of a reload: the same object means that the file was
    // not read again.
    const ItemFileData* loaded = mesh->fileData().get();
    press(editor.editButton());
    EXPECT_EQ(SettingsAnswer::shown, 1);
    EXPECT_EQ(mesh->fileData().get(), loaded);
    // A changed setting reaches the node, which reads its file again; no undo step.
    SettingsAnswer::change = true;
    const int scaleBefore = mesh->attributes().valueById(A_GEOIMP_SCALE_UNIT).getInt();
    press(editor.editButton());
    EXPECT_EQ(SettingsAnswer::shown, 2);
    EXPECT_NE(mesh->attributes().valueById(A_GEOIMP_SCALE_UNIT).getInt(), scaleBefore);
    EXPECT_NE(mesh->fileData().get(), loaded);
    // The reload flag is a momentary request and must not remain set on the node.
    EXPECT_FALSE(mesh->attributes().valueById(A_RELOAD).getBool());
    // Still only the step made by loading, so the undo below takes back the load and not the
    // settings.
    EXPECT_EQ(undoSteps(), 1u);

    UndoManager::undo();
    EXPECT_EQ(text(A_FILENAME), "assets/box.obj");
    EXPECT_EQ(text(A_PACKAGE), package.toString());
    EXPECT_EQ(editor.fileLabel().getText(), juce::String(package.toString()) + "::box.obj");
}

TEST_F(MeshComponentTest, TheArchiveEditorNeedsAFileToEditItsSettings)
{
    auto* archive = scene().createGraph(GT_GEOMETRYARCHIVE, 0, "archive", false, {0, 0});
    GeometryArchiveComponent editor(archive);
    editor.setSize(200, editor.getPreferredHeight());
    EXPECT_EQ(editor.getPreferredHeight(), 18);
    EXPECT_EQ(editor.fileLabel().getText(), "-");
    EXPECT_FALSE(editor.editButton().isEnabled());
    // The settings button sits where the mesh editor has its reload button, so the label starts at
    // 47 and gets 200 - 47 = 153 pixels.
    EXPECT_EQ(editor.editButton().getBounds(), juce::Rectangle<int>(26, 0, 18, 18));
    EXPECT_EQ(editor.fileLabel().getBounds(), juce::Rectangle<int>(47, 0, 153, 18));

    std::string title;
    setFileBrowser([&](const FileBrowseRequest& request) {
        title = request.title;
        // An empty name is how the browser reports a cancelled choice.
        return FileName();
    });
    press(editor.loadButton());
    EXPECT_EQ(title.rfind("Select archive file", 0), 0u) << title;
    EXPECT_EQ(undoSteps(), 0u);

    // The settings button opens the archive's own import settings dialog (registered by the
    // user interface's start); a cancelled dialog changes nothing.
    static int shown = 0;
    // A static keeps its value when the test is repeated in one process, so it is set anew here.
    shown = 0;
    GeometryArchive::setImportSettingsEditor([](NodeItem&, const std::string& dialogTitle) {
        // A wrong title adds 100 instead of 1, so the one check for 1 covers both the title and
        // the number of openings.
        shown += dialogTitle.rfind("Import settings for", 0) == 0 ? 1 : 100;
        return false;
    });
    // Called directly because the button is disabled while the archive has no file, and a posted
    // click would be ignored.
    editor.buttonClicked(&editor.editButton());
    GeometryArchive::setImportSettingsEditor(nullptr);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(undoSteps(), 0u);
}
} // namespace meshComponentTest
