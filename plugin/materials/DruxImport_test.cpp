#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/PluginIds.h"
#include "materials/MatConverter.h"
#include "materials/MaterialTestSupport.h"

namespace plugintest {

namespace fs = std::filesystem;

// A package the engine wrote of a graph whose output linker is fed by a glossy "Stone", beside
// a diffuse node that nothing uses.
class DruxImportTest : public MaterialEngineTest
{
protected:
    void SetUp() override
    {
        MaterialEngineTest::SetUp();
        SetActiveDocument(doc);
        folder = fs::path(session->root().GetString().GetStdString()) / "packages";
        fs::create_directories(folder / "tex");
        BaseMaterial* stone = BaseMaterial::Alloc(ID_ZIZUZA_MATERIAL);
        stone->SetName(String("Stone"));
        stone->GetDataInstance()->SetInt32(2509, 2511);
        stone->GetDataInstance()->SetVector(2515, Vector64(0.25, 0.5, 0.75));
        doc->InsertMaterial(stone);
        MatLink* l = manager->createApiMaterialWithLink(stone);
        manager->convertC4dMaterialToZizuza(stone, l);
        Zizuza::ApiNode* spare = Zizuza::ApiNode::create(NT_MAT_DIFFUSE, *l->graph, true);
        spare->setName("Spare");
        package = (folder / "Stone.drux").string();
        ASSERT_TRUE(Zizuza::ApiProjectManager::saveProject(package.c_str()));
        // The scene manager forgets the material, so that the package is new to it.
        manager->reset();
        stone->Remove();
        BaseMaterial::Free(stone);
    }
    BaseMaterial* import(const fs::path& file)
    {
        MatConverter converter;
        return converter.importDRUX(Filename(String(file.string())), String((folder / "tex").string()));
    }
    int materialCount() const
    {
        int n = 0;
        for (BaseMaterial* m = doc->GetFirstMaterial(); m != nullptr; m = m->GetNext())
            ++n;
        return n;
    }

    fs::path folder;
    std::string package;
};

// The material fed to the output linker comes in, named after the package file; a linked
// material of the node's name is used again; the user's files in the target folder stay.
TEST_F(DruxImportTest, APackageImportsAsAMaterialNamedAfterItsFile)
{
    std::ofstream(folder / "tex" / "thumbnail.jpg") << "the user's picture";
    std::ofstream(folder / "tex" / "Stone.rvs") << "the user's scene";
    const int before = materialCount();
    BaseMaterial* imported = import(package);
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(imported->GetType(), ID_ZIZUZA_MATERIAL);
    EXPECT_EQ(imported->GetName(), String("Stone"));
    EXPECT_EQ(imported->GetDataInstance()->GetInt32(2509), 2511) << "the glossy node, not the spare diffuse";
    EXPECT_NEAR(imported->GetDataInstance()->GetVector(2515).z, 0.75, 1e-6);
    EXPECT_EQ(materialCount(), before + 1);
    EXPECT_TRUE(fs::exists(folder / "tex" / "thumbnail.jpg"));
    EXPECT_TRUE(fs::exists(folder / "tex" / "Stone.rvs"));

    // A copy under another name makes a material of that name.
    fs::copy_file(package, folder / "Pebble.drux");
    BaseMaterial* pebble = import(folder / "Pebble.drux");
    ASSERT_NE(pebble, nullptr);
    EXPECT_EQ(pebble->GetName(), String("Pebble"));

    // Linked by the scene manager, the material is what the next import of the node returns,
    // whatever the file is called.
    manager->setDocs(doc, doc);
    manager->createApiMaterialWithLink(imported);
    EXPECT_EQ(import(package), imported);
    EXPECT_EQ(import(folder / "Pebble.drux"), imported);
    EXPECT_EQ(materialCount(), before + 2);
}

// A file the engine cannot load, or a graph without a material node, makes nothing.
TEST_F(DruxImportTest, APackageWithoutMaterialMakesNothing)
{
    std::ofstream(folder / "broken.drux") << "not a package";
    const int before = materialCount();
    EXPECT_EQ(import(folder / "broken.drux"), nullptr);
    EXPECT_EQ(materialCount(), before);
    Zizuza::ApiRootNodeGraph* empty = Zizuza::ApiRootNodeGraph::create(2250000);
    EXPECT_EQ(MatConverter::findMatNodeFromNodeGraph(empty), nullptr);
    Zizuza::ApiNode* mix = Zizuza::ApiNode::create(NT_MAT_MIX, *empty, true);
    Zizuza::ApiNode::create(NT_MAT_DIFFUSE, *empty, true);
    EXPECT_EQ(MatConverter::findMatNodeFromNodeGraph(empty), mix) << "a mix comes first";
    empty->destroy();
}

// A crafted package: a chain of mix materials, each feeding both inputs of the next. Each node
// becomes one material, linked from both inputs above it, so the import stays linear in the
// chain instead of doubling per level.
TEST_F(DruxImportTest, AMixChainFedTwiceAtEachLevelMakesOneMaterialPerNode)
{
    for (const int depth : {10, 12, 18})
    {
        SCOPED_TRACE(depth);
        ASSERT_TRUE(Zizuza::ApiProjectManager::resetProject());
        Zizuza::ApiRootNodeGraph* project = Zizuza::ApiProjectManager::rootNodeGraph();
        ASSERT_NE(project, nullptr);
        Zizuza::ApiNode* below = Zizuza::ApiNode::create(NT_MAT_DIFFUSE, *project, true);
        below->setName("Base");
        for (int level = 0; level < depth; ++level)
        {
            Zizuza::ApiNode* mix = Zizuza::ApiNode::create(NT_MAT_MIX, *project, true);
            mix->connectTo(P_MATERIAL1, below, true, false);
            mix->connectTo(P_MATERIAL2, below, true, false);
            below = mix;
        }
        Zizuza::ApiNode* output = Zizuza::ApiNode::create(NT_OUT_MATERIAL, *project, true);
        output->connectTo(P_INPUT, below, true, false);
        const fs::path file = folder / ("Chain" + std::to_string(depth) + ".drux");
        ASSERT_TRUE(Zizuza::ApiProjectManager::saveProject(file.string().c_str()));

        const int before = materialCount();
        BaseMaterial* top = import(file);
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(materialCount(), before + depth + 1);
        int levels = 0;
        for (BaseMaterial* m = top; m != nullptr && m->GetType() == ID_ZIZUZA_MIX_MATERIAL; ++levels)
        {
            auto* first = static_cast<BaseMaterial*>(m->GetDataInstance()->GetLink(1271, doc));
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(m->GetDataInstance()->GetLink(1272, doc), first) << "one material linked from both inputs";
            m = first;
        }
        EXPECT_EQ(levels, depth);
    }
    EXPECT_EQ(consoleCount("The engine material makes more than 4096 materials and shaders; the rest is left out"), 0);
}

} // namespace plugintest
