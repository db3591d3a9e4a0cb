/*
 * Builds a real folder tree with a link back to its top and checks the contents and order of the
 * collected lists, first from one walk and then through the preferences.
 */
#include "core/TextureFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/MyPrefs.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

namespace fs = std::filesystem;

std::vector<std::string> texts(const GeDynamicArray<String>& list)
{
    std::vector<std::string> out;
    for (const String& s : list)
        out.push_back(s.GetStdString());
    return out;
}

TEST_F(PluginTest, SubFoldersComeParentsFirstAndLoopsEndOnce)
{
    const std::string root = session->root().GetString().GetStdString() + "/tex";
    for (const char* dir : {"a/a1/deep", "a/a2", "b"})
        fs::create_directories(root + "/" + dir);
    std::ofstream(root + "/a/file.png") << "x";
    // A link back up to the top: followed once, never round again.
    fs::create_directory_symlink(root, root + "/b/up");

    GeDynamicArray<String> list;
    getSubDirs(list, String(root));
    // The link resolves to root, which the walk entered first, so "/b/up" is missing.
    EXPECT_EQ(texts(list), (std::vector<std::string> {root + "/a", root + "/a/a1", root + "/a/a1/deep", root + "/a/a2", root + "/b"}));

    zizuzaLive live;
    RVLLIVE = &live;
    MyPrefs prefs;
    rvlPrefs = &prefs;
    prefs.setTexturePath(2, String(root + "/a"));
    prefs.setTexturePath(9, String(root + "/b"));
    getallSubDirs();
    // The second walk starts at b, so root is new to it: the link is listed and followed. Below it
    // b is skipped, as the walk began there.
    EXPECT_EQ(texts(prefs.textureSearchDirs()),
              (std::vector<std::string> {root + "/a", root + "/a/a1", root + "/a/a1/deep", root + "/a/a2", root + "/b", root + "/b/up",
                                         root + "/b/up/a", root + "/b/up/a/a1", root + "/b/up/a/a1/deep", root + "/b/up/a/a2"}));
    // The globals point at locals of this test and must not outlive them.
    rvlPrefs = nullptr;
    RVLLIVE = nullptr;
}

} // namespace plugintest
