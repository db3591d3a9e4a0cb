#include "nodeeditor/NodeCatalogue.h"

#include "materials/ReflectanceLayers.h"
#include "nodeeditor/NodeEditorTestSupport.h"

namespace plugintest {

using NodeCatalogueTest = NodeEditorTest;

// The standard material's box by host release: ten pins with a reflectance layer and nine
// without from R16 on, eleven fixed channel pins on R15 (this file runs in both binaries).
TEST_F(NodeCatalogueTest, TheStandardMaterialsPinsFollowTheHostRelease)
{
    Material* plain = Material::Alloc();
    Material* layered = Material::Alloc();
    doc->InsertMaterial(plain);
    doc->InsertMaterial(layered);
    if (hostHasReflectanceLayers())
    {
#if !defined(HOST_RELEASE) || HOST_RELEASE >= 16
        ReflectionLayer* layer = layered->AddReflectionLayer();
        ASSERT_NE(layer, nullptr);
        const std::vector<cPin> pins = standardMaterialPins(layered);
        ASSERT_EQ(pins.size(), 10u);
        EXPECT_EQ(pins[4].name.GetStdString(), "Reflectance");
        EXPECT_EQ(pins[4].paramId, layer->GetDataID() + 67);
#endif
        EXPECT_EQ(standardMaterialPins(plain).size(), 9u);
        EXPECT_EQ(standardMaterialPins(nullptr).size(), 9u);
    }
    else
    {
        const std::vector<cPin> pins = standardMaterialPins(plain);
        ASSERT_EQ(pins.size(), 11u);
        EXPECT_EQ(pins[4].paramId, 8004);
        EXPECT_EQ(pins[9].name.GetStdString(), "Specular");
    }
    for (const cPin& p : standardMaterialPins(plain))
        EXPECT_EQ(p.categoryMask, CAT_GENERATOR | CAT_TEXTURE | CAT_MAP);
}

// Every palette entry creates a box the catalogue knows or gives the defaults; the menus'
// creation ids name host types of the palette or the host's shaders.
TEST(NodeCatalogueTables, EntriesAndCommandsAgree)
{
    EXPECT_EQ(paletteEntries().size(), 36u);
    const CatalogueEntry* bitmap = catalogueEntry(ID_HOST_BITMAP_SHADER);
    EXPECT_EQ(bitmap, nullptr) << "the host's bitmap shader has no entry: defaults";
    EXPECT_EQ(cataloguePins(ID_HOST_BITMAP_SHADER, nullptr).size(), 0u);
    const CatalogueEntry* checker = catalogueEntry(1029517);
    ASSERT_NE(checker, nullptr);
    EXPECT_EQ(checker->category, CAT_GENERATOR) << "filed under maps in the palette, a generator as a box";
    EXPECT_EQ(creationType(10171), 1032069);
    EXPECT_EQ(creationType(10186), 0);
    const std::vector<cPin> main = cataloguePins(ID_ZIZUZA_MATERIAL, nullptr);
    ASSERT_EQ(main.size(), 12u);
    EXPECT_EQ(main[7].name.GetStdString(), "Displacement");
    EXPECT_EQ(main[7].categoryMask, CAT_DISPLACEMENT);
}

} // namespace plugintest
