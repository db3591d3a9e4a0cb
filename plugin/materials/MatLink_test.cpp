#include "materials/MatLink.h"

#include <gtest/gtest.h>

#include "core/ChangeFlush.h"
#include "materials/MaterialIds.h"
#include "materials/MaterialTestSupport.h"
#include "testing/AddressReuse.h"

namespace plugintest {

using Zizuza::ApiNode;

class MatLinkTest : public MaterialEngineTest
{
protected:
    void SetUp() override
    {
        MaterialEngineTest::SetUp();
        // A mix of a float texture and a colour: three recorded nodes and two pin-owned ones.
        mix = addShader(material, 9000, ID_MIX_TEXTURE);
        first = addShader(mix, 1131, ID_FLOAT_TEXTURE, [](BaseContainer& bc) { bc.SetFloat(1080, 0.2); });
        second = addShader(mix, 1132, ID_RGB_SPECTRUM);
    }

    // The conversion as the update scan runs it.
    ApiNode* reconvert(bool keepAll = false)
    {
        link->prepareCheck();
        ApiNode* n = convert(mix);
        link->endCheck(keepAll);
        return n;
    }

    BaseShader* mix = nullptr;
    BaseShader* first = nullptr;
    BaseShader* second = nullptr;
};

// A second conversion of an unchanged material takes every node over; the end of the check
// destroys what nobody took, unless told to keep it, and never a node a pin keeps.
TEST_F(MatLinkTest, AReconversionReusesItsNodesAndDestroysOnlyUntakenOnes)
{
    ApiNode* n = convert(mix);
    ASSERT_NE(n, nullptr);
    ApiNode* kept = manager->makers.makeRGBInternal(link, P_DIFFUSE, 2100, Vector64(1, 0, 0));
    EXPECT_EQ(kept, nullptr) << "no material node yet";
    link->materialNode = ApiNode::create(NT_MAT_DIFFUSE, *root, true);
    kept = manager->makers.makeRGBInternal(link, P_DIFFUSE, 2100, Vector64(1, 0, 0));
    ASSERT_NE(kept, nullptr);
    const std::vector<KeptNode> before = recorded();
    ASSERT_EQ(before.size(), 4u);
    const size_t owned = ownedCount();

    EXPECT_EQ(reconvert(), n);
    EXPECT_EQ(recorded(), std::vector<KeptNode>(before.begin(), before.begin() + 3)) << "the same nodes in the same order";
    EXPECT_EQ(ownedCount(), owned);
    EXPECT_EQ(link->materialNode->inputNode(P_DIFFUSE), kept) << "a pin's node is never destroyed at the end of a check";
    EXPECT_EQ(link->prevNodes.GetCount(), 0);

    // The colour goes: its node stays when the check is told to keep, but is no longer
    // recorded; a colour asked for again gets a new node, which goes with the next removal.
    mix->GetDataInstance()->RemoveData(1132);
    const KeptNode colour = before[2];
    EXPECT_EQ(reconvert(true), n);
    EXPECT_TRUE(alive(colour));
    EXPECT_EQ(recorded().size(), 2u);
    mix->GetDataInstance()->SetLink(1132, second);
    reconvert();
    ASSERT_EQ(recorded().size(), 3u);
    const KeptNode newColour = recorded()[2];
    EXPECT_NE(newColour, colour);
    mix->GetDataInstance()->RemoveData(1132);
    reconvert();
    EXPECT_FALSE(alive(newColour));
    EXPECT_TRUE(alive(colour)) << "not the link's any more";
    EXPECT_EQ(recorded().size(), 2u);
    EXPECT_TRUE(alive(n));
}

// Without reuse every conversion makes new nodes; the old nodes that matched a request count as
// taken and survive, the others go.
TEST_F(MatLinkTest, WithoutReuseNewNodesAreMadeAndMatchedOnesSurvive)
{
    ApiNode* n = convert(mix);
    const std::vector<KeptNode> before = recorded();
    mix->GetDataInstance()->RemoveData(1131);
    manager->reuseNodes = 0;
    ApiNode* again = reconvert();
    manager->reuseNodes = 1;
    EXPECT_NE(again, n);
    EXPECT_TRUE(alive(n)) << "matched: taken, so not destroyed";
    EXPECT_TRUE(alive(before[2]));
    EXPECT_FALSE(alive(before[1])) << "the float texture no longer asked for";
    for (const KeptNode& made : recorded())
        EXPECT_TRUE(made != before[0] && made != before[2]);
}

// A previous node the user deleted in the engine ends the search: a new node is made, and a
// later matching entry is not considered.
TEST_F(MatLinkTest, ADeletedPreviousNodeStopsTheReuse)
{
    ApiNode* n = convert(mix);
    link->prepareCheck();
    ASSERT_EQ(link->prevNodes.GetCount(), 3);
    // A second entry for the same shader, after the first.
    NodeLink later = link->prevNodes[0];
    later.node = ApiNode::create(NT_TEX_MIX, *root, true);
    link->prevNodes.Push(later);
    n->destroy();
    EXPECT_EQ(link->findZizuza(NT_TEX_MIX, mix, 0), nullptr);
    EXPECT_EQ(link->findZizuza(NT_TEX_MIX, mix, 0), nullptr) << "still stopped";
    EXPECT_EQ(link->findZizuza(NT_TEX_FLOAT, first, 1080), link->prevNodes[1].node);
    EXPECT_EQ(link->findZizuza(NT_TEX_FLOAT, first, 1080), nullptr) << "each previous node once";
    EXPECT_EQ(link->findZizuza(NT_TEX_MIX, second, 1200), nullptr) << "another type stops it too";
    ApiNode* fresh = convert(mix);
    EXPECT_NE(fresh, later.node);
    link->endCheck(false);
    EXPECT_TRUE(alive(fresh));
    EXPECT_FALSE(alive(later.node)) << "not taken, so destroyed";

    // Searches of the previous nodes end at an entry without engine node.
    link->prepareCheck();
    link->prevNodes.Insert(NodeLink(), 0);
    EXPECT_EQ(link->getNodeLink(static_cast<BaseList2D*>(mix)), nullptr);
    EXPECT_EQ(link->findZizuza(NT_TEX_MIX, mix, 0), nullptr);
    link->prevNodes.Remove(0);
    ASSERT_NE(link->getNodeLink(static_cast<BaseList2D*>(mix)), nullptr);
    EXPECT_EQ(link->getNodeLink(static_cast<BaseList2D*>(mix))->node, fresh);
    link->endCheck(true);
}

// Lookups try the host link first and slot 1 second; ids may repeat after a reset.
TEST_F(MatLinkTest, LookupsPreferTheHostLinkOverTheId)
{
    ApiNode* n = convert(mix);
    link->materialNode = ApiNode::create(NT_MAT_DIFFUSE, *root, true);
    EXPECT_EQ(manager->getZizuza(material), link->materialNode);
    EXPECT_EQ(manager->getLink(material), link);
    EXPECT_EQ(manager->getIndex(material), 0);
    EXPECT_EQ(manager->findMatLink(material), link);
    EXPECT_EQ(manager->getMatByName(String("Converted")), material);
    EXPECT_EQ(manager->getLinkByApiNode(link->materialNode), link);
    EXPECT_EQ(manager->getLinkByApiNode(n), link) << "through the recorded nodes";
    EXPECT_EQ(manager->getLinkBySearchNodes(first), link);
    EXPECT_EQ(manager->getLinkBySearchNodes(nullptr), nullptr);
    EXPECT_EQ(manager->getMatLink(-1), nullptr);
    EXPECT_EQ(manager->getMatLink(manager->getLinkCount()), nullptr);
    EXPECT_TRUE(manager->matLinkIsValid(link));
    MatLink outside;
    EXPECT_FALSE(manager->matLinkIsValid(&outside));
    EXPECT_EQ(link->getNodesString(), mix->GetName() + String(":") + String::HexToString(UInt64(reinterpret_cast<uintptr_t>(n)), true) +
                                          first->GetName() + String(":") + String::HexToString(UInt64(reinterpret_cast<uintptr_t>(recorded()[1].get())), true) +
                                          second->GetName() + String(":") +
                                          String::HexToString(UInt64(reinterpret_cast<uintptr_t>(recorded()[2].get())), true));
    const String listed = link->getNodesString();
    manager->makers.makeFloatTexture(link, String("mixed"), 0, 0.5);
    EXPECT_EQ(link->nodes.GetCount(), 4);
    EXPECT_EQ(link->getNodesString(), listed) << "nodes without host node are not listed";

    // A copy in another document is found through slot 1 alone.
    BaseDocument* other = session->newDocument();
    auto* copy = static_cast<BaseMaterial*>(material->GetClone(COPYFLAGS_0, nullptr));
    other->InsertMaterial(copy);
    EXPECT_EQ(manager->getLink(copy), link);
    EXPECT_EQ(manager->getZizuza(copy), link->materialNode);

    // After a reset of the ids a second material gets id 1 again; the first material's link
    // still wins for it through the host link.
    ASSERT_EQ(link->id, 1);
    resetID();
    BaseMaterial* later = BaseMaterial::Alloc(ID_ZIZUZA_MATERIAL);
    doc->InsertMaterial(later);
    MatLink* sameId = manager->addLink(MatLink(later, ApiNode::create(NT_MAT_GLOSSY, *root, true), NT_MAT_GLOSSY));
    link = manager->getMatLink(0);
    ASSERT_EQ(sameId->id, link->id);
    EXPECT_EQ(manager->getLink(material), link);
    EXPECT_EQ(manager->getLink(later), sameId);
    EXPECT_EQ(manager->getIndex(later), 1);
    EXPECT_EQ(manager->getLink(copy), link) << "by id, the first link of that id";
    // The tabled lookup finds what the scans find: host link first, then the first link of the
    // id, none for a material no link knows.
    BaseMaterial* unknown = BaseMaterial::Alloc(ID_ZIZUZA_MATERIAL);
    other->InsertMaterial(unknown);
    manager->writeZizuzaLINKID(unknown, 77);
    const struct
    {
        BaseMaterial* material;
        Int32 index;
    } lookups[] = {{material, 0}, {later, 1}, {copy, 0}, {unknown, -1}, {nullptr, -1}};
    const MatManager::IndexLookup tabled(*manager);
    for (const auto& l : lookups)
    {
        EXPECT_EQ(manager->getIndex(l.material), l.index);
        EXPECT_EQ(tabled.indexOf(l.material), l.index);
    }
    manager->writeZizuzaLINKID(copy, -1);
    EXPECT_EQ(manager->getLink(copy), nullptr);
    EXPECT_EQ(MatManager::IndexLookup(*manager).indexOf(copy), -1);
}

// A recorded node the user deleted never stands for a new node at its address: lookups by engine
// node find neither its entry nor its link, and the end of a check leaves the newcomer alone.
TEST_F(MatLinkTest, ADeletedRecordedNodeNeverStandsForANewNodeAtItsAddress)
{
    ApiNode* n = convert(mix);
    ASSERT_NE(n, nullptr);
    const KeptNode deleted = n;
    n->destroy();
    ApiNode* newcomer = nodeAtAddress(deleted.get(), NT_TEX_MIX, *root);
    if (newcomer == nullptr)
        newcomer = ApiNode::create(NT_TEX_MIX, *root, true);
    ASSERT_NE(newcomer, nullptr);
    EXPECT_EQ(link->getNodeLink(newcomer), nullptr);
    EXPECT_FALSE(link->hasApiNode(newcomer));
    EXPECT_EQ(manager->getLinkByApiNode(newcomer), nullptr);

    link->prepareCheck();
    EXPECT_EQ(link->findZizuza(NT_TEX_MIX, mix, 0), nullptr) << "the deleted node is not taken over";
    const KeptNode fresh = convert(mix);
    link->endCheck(false);
    EXPECT_TRUE(alive(fresh));
    EXPECT_NE(fresh, KeptNode(newcomer));
    EXPECT_TRUE(alive(newcomer)) << "never the link's: not destroyed with its untaken nodes";
}

// What a link made goes only while the engine still holds it.
TEST_F(MatLinkTest, DeletingDestroysOnlyWhatTheEngineStillHolds)
{
    convert(mix);
    const std::vector<KeptNode> made = recorded();
    made[1]->destroy();
    link->deleteLinkedNodes();
    EXPECT_EQ(link->nodes.GetCount(), 0);
    EXPECT_FALSE(alive(made[0]));
    EXPECT_FALSE(alive(made[2]));

    // The material's own graph goes with everything in it.
    KeptGraph graph = Zizuza::ApiNodeGraph::create(GT_STANDARD, *root);
    ASSERT_NE(graph, nullptr);
    link->graph = graph;
    link->materialNode = ApiNode::create(NT_MAT_DIFFUSE, *graph, true);
    ApiNode* inGraph = convert(mix);
    ASSERT_NE(inGraph, nullptr);
    EXPECT_EQ(inGraph->graphOwner(), graph);
    link->deleteZizuzaMat();
    EXPECT_FALSE(alive(graph));
    EXPECT_EQ(link->materialNode, nullptr);

    // A graph the engine deleted behind the link's back: nothing is destroyed, made or taken.
    graph = Zizuza::ApiNodeGraph::create(GT_STANDARD, *root);
    link->graph = graph;
    link->materialNode = ApiNode::create(NT_MAT_DIFFUSE, *graph, true);
    ASSERT_NE(convert(mix), nullptr);
    link->prepareCheck();
    graph->destroy();
    const size_t owned = ownedCount();
    EXPECT_EQ(convert(mix), nullptr);
    link->endCheck(false);
    link->deleteLinkedNodes();
    link->deleteZizuzaMat();
    EXPECT_EQ(link->materialNode, nullptr);
    EXPECT_EQ(ownedCount(), owned);

    // A root graph of the plug-in's own holds its links' nodes until it is forgotten.
    Zizuza::ApiRootNodeGraph* own = Zizuza::ApiRootNodeGraph::create(2250000);
    ASSERT_NE(own, nullptr);
    noteOwnRootGraph(own);
    link->graph = own;
    link->nodes.FreeArray();
    ApiNode* inOwn = convert(mix);
    ASSERT_NE(inOwn, nullptr);
    EXPECT_EQ(inOwn->graphOwner(), own);
    link->prepareCheck();
    EXPECT_EQ(convert(mix), inOwn);
    link->endCheck(false);
    own->destroy();
    forgetOwnRootGraph(own);
    EXPECT_EQ(convert(mix), nullptr);

    link->graph = nullptr;
    const KeptNode lone = ApiNode::create(NT_MAT_DIFFUSE, *root, true);
    link->materialNode = lone;
    link->deleteZizuzaMat();
    EXPECT_FALSE(alive(lone));
}

} // namespace plugintest
