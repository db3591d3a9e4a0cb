#include <gtest/gtest.h>

#include "core/PluginIds.h"
#include "materials/GraphDump.h"
#include "materials/MaterialTestSupport.h"

namespace plugintest {

// A document of two main materials and a mix of them, taken up by the scene manager's first
// change scan.
class MaterialScanTest : public MaterialEngineTest
{
protected:
    void SetUp() override
    {
        MaterialEngineTest::SetUp();
        manager->reset();
        manager->setDocs(doc, doc);
        a = addMain("A");
        b = addMain("B");
        mix = BaseMaterial::Alloc(ID_ZIZUZA_MIX_MATERIAL);
        mix->SetName(String("Mix"));
        mix->GetDataInstance()->SetLink(1271, a);
        mix->GetDataInstance()->SetLink(1272, b);
        doc->InsertMaterial(mix, b);
        // The test's own material of the fixture stays out of the scan.
        material->Remove();
        BaseMaterial::Free(material);
        ASSERT_TRUE(manager->checkAndUpdate(&RVLLIVE->checker, 0));
        ASSERT_EQ(manager->getLinkCount(), 3);
        LOGOUT.store(2);
    }

    BaseMaterial* addMain(const char* name)
    {
        BaseMaterial* m = BaseMaterial::Alloc(ID_ZIZUZA_MATERIAL);
        m->SetName(String(name));
        doc->InsertMaterial(m, doc->GetFirstMaterial() != nullptr ? lastMaterial() : nullptr);
        return m;
    }
    BaseMaterial* lastMaterial() const { return lastMaterialOf(doc); }
    // A user's edit: the parameter through the host, so that the dirty count moves.
    static void edit(BaseMaterial* m, Int32 id, const GeData& value) { m->SetParameter(DescID(id), value, DESCFLAGS_SET_0); }
    bool scan() { return manager->checkAndUpdate(&RVLLIVE->checker, 0); }
    // How many change lines the scans logged for the material.
    static int changes(const char* name)
    {
        int n = 0;
        for (const std::string& line : HostState::get().consoleLines())
            n += line.rfind(std::string("MATCHANGE: ") + name + " ", 0) == 0 ? 1 : 0;
        return n;
    }

    BaseMaterial* a = nullptr;
    BaseMaterial* b = nullptr;
    BaseMaterial* mix = nullptr;
};

// An edit converts that material alone, into the same node; the others keep their graphs.
TEST_F(MaterialScanTest, AnEditConvertsOnlyItsMaterial)
{
    Zizuza::ApiNode* nodeA = manager->getLink(a)->materialNode;
    const std::string before = graphDump(manager->getLink(b)->outputNode);
    edit(a, 2515, GeData(Vector64(0.1, 0.2, 0.3)));
    EXPECT_TRUE(scan());
    EXPECT_EQ(changes("A"), 1);
    EXPECT_EQ(changes("B") + changes("Mix"), 0);
    EXPECT_EQ(manager->getLink(a)->materialNode, nodeA);
    EXPECT_FLOAT_EQ(nodeA->connectedNode(P_DIFFUSE)->getFloat3(A_VALUE).y, 0.2f);
    EXPECT_EQ(graphDump(manager->getLink(b)->outputNode), before);
    EXPECT_FALSE(scan()) << "nothing changed since";
}

// A kind change makes a new node behind the graph's output, destroys the old one and converts
// the mixes of the material again in the same scan.
TEST_F(MaterialScanTest, AKindChangeReplacesTheNodeAndConvertsItsMixes)
{
    MatLink* link = manager->getLink(a);
    const KeptNode old = link->materialNode;
    Zizuza::ApiNode* output = link->outputNode;
    edit(a, 2509, GeData(Int32(2511)));
    EXPECT_TRUE(scan());
    link = manager->getLink(a);
    EXPECT_EQ(link->nodeType, NT_MAT_GLOSSY);
    EXPECT_EQ(output->connectedNode(P_INPUT), link->materialNode);
    EXPECT_FALSE(alive(old));
    EXPECT_EQ(changes("Mix"), 1);
    EXPECT_EQ(manager->getLink(mix)->materialNode->inputNode(P_MATERIAL1), link->materialNode);
}

// A deleted material's link goes with its graph; a new material with the count unchanged waits
// for the queue.
TEST_F(MaterialScanTest, DeletedMaterialsLoseTheirLinksAndQueuedOnesGetOne)
{
    const KeptGraph graph = manager->getLink(b)->graph;
    b->Remove();
    BaseMaterial::Free(b);
    BaseMaterial* c = addMain("C");
    scan();
    EXPECT_EQ(manager->getLinkCount(), 2) << "as many materials as links: C is not looked for";
    EXPECT_FALSE(alive(graph));
    EXPECT_TRUE(manager->addNewMaterial(c, doc));
    EXPECT_FALSE(manager->addNewMaterial(c, doc)) << "queued already";
    EXPECT_FALSE(manager->addNewMaterial(a, doc)) << "linked already";
    EXPECT_TRUE(scan());
    ASSERT_EQ(manager->getLinkCount(), 3);
    EXPECT_NE(manager->getLink(c)->materialNode, nullptr);
    EXPECT_EQ(manager->getLink(c)->ready, 1);
}

// skipOnce lets one change pass unconverted; an animated material is converted on each new
// frame.
TEST_F(MaterialScanTest, SkipOnceAndAnimatedMaterials)
{
    manager->getLink(a)->skipOnce = 1;
    edit(a, 2515, GeData(Vector64(0.5)));
    EXPECT_FALSE(scan());
    EXPECT_EQ(manager->getLink(a)->skipOnce, 0);
    edit(a, 2515, GeData(Vector64(0.6)));
    EXPECT_TRUE(scan());
    EXPECT_EQ(changes("A"), 1);

    manager->getLink(b)->animated = 1;
    EXPECT_FALSE(scan()) << "same frame";
    doc->SetTime(BaseTime(5.0, Float(doc->GetFps())));
    EXPECT_TRUE(scan());
    EXPECT_EQ(changes("B"), 1);
    // The conversion clears the flag; a bitmap that is animated sets it again.
    manager->getLink(b)->animated = 1;
    doc->SetTime(BaseTime(6.0, Float(doc->GetFps())));
    EXPECT_TRUE(scan());
    EXPECT_EQ(changes("B"), 2);
}

// The host's update of a material touches the mixes that use it; their scene links let that
// touch pass unconverted.
TEST_F(MaterialScanTest, MixesTouchedByTheirMaterialsPassOnce)
{
    a->Message(MSG_UPDATE);
    EXPECT_EQ(manager->getLink(mix)->skipOnce, 1);
    EXPECT_EQ(manager->getLink(b)->skipOnce, 0);
    scan();
    EXPECT_EQ(changes("Mix"), 0);
    EXPECT_EQ(manager->getLink(mix)->skipOnce, 0);
}

// A mix that reaches itself through another mix is collected once, its components first.
TEST_F(MaterialScanTest, CollectionEndsOnMixesThatContainThemselves)
{
    BaseMaterial* outer = BaseMaterial::Alloc(ID_ZIZUZA_MIX_MATERIAL);
    doc->InsertMaterial(outer);
    outer->GetDataInstance()->SetLink(1271, mix);
    outer->GetDataInstance()->SetLink(1272, a);
    mix->GetDataInstance()->SetLink(1272, outer);
    GeDynamicArray<BaseMaterial*> list;
    manager->recursiveAddMaterials(outer, list, 1);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list[0], a);
    EXPECT_EQ(list[1], mix);
    EXPECT_EQ(list[2], outer);
    EXPECT_EQ(mix->GetDataInstance()->GetInt32(99002), 1);
    GeDynamicArray<BaseMaterial*> self;
    mix->GetDataInstance()->SetLink(1272, mix);
    manager->recursiveAddMaterials(mix, self, 2);
    EXPECT_EQ(self.GetCount(), 0) << "a mix naming itself adds nothing";
}

} // namespace plugintest
