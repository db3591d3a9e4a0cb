#include "materials/MaterialIds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/ChangeFlush.h"
#include "core/PluginIds.h"
#include "materials/MatLink.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

class MaterialIdsTest : public PluginTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registerMaterialsAndShaders());
        doc = session->newDocument();
        first = newMaterial("First");
        second = newMaterial("Second");
    }

    BaseMaterial* newMaterial(const char* name)
    {
        auto* m = makeNode<BaseMaterial>(ID_ZIZUZA_MATERIAL);
        m->SetName(String(name));
        doc->InsertMaterial(m, doc->GetFirstMaterial() ? lastMaterial() : nullptr);
        return m;
    }
    BaseMaterial* lastMaterial() const { return lastMaterialOf(doc); }
    static void storeBlock(BaseList2D* node, const std::vector<Int64>& slots)
    {
        node->AddUniqueID(MATERIAL_IDS_APP, reinterpret_cast<const Char*>(slots.data()), Int(slots.size() * sizeof(Int64)));
    }
    static Int blockBytes(const BaseList2D* node)
    {
        const Char* mem = nullptr;
        Int bytes = 0;
        return node->FindUniqueID(MATERIAL_IDS_APP, mem, bytes) ? bytes : -1;
    }

    BaseDocument* doc = nullptr;
    BaseMaterial* first = nullptr;
    BaseMaterial* second = nullptr;
};

// The block is eight little-endian slots; short blocks read 0 beyond their end, and a write
// always stores all 64 bytes, keeping what was there.
TEST_F(MaterialIdsTest, SlotsReadAndWriteWithinTheBlock)
{
    for (Int32 slot = -1; slot <= MATERIAL_ID_SLOTS; ++slot)
        EXPECT_EQ(readMatIDs(first, slot), 0) << "no block, slot " << slot;
    EXPECT_EQ(readMatIDs(nullptr, 1), 0);

    writeMatIDs(first, 1, -7);
    EXPECT_EQ(blockBytes(first), 64);
    for (Int32 slot = 0; slot < MATERIAL_ID_SLOTS; ++slot)
        EXPECT_EQ(readMatIDs(first, slot), slot == 1 ? -7 : 0) << slot;
    const Char* mem = nullptr;
    Int bytes = 0;
    ASSERT_TRUE(first->FindUniqueID(MATERIAL_IDS_APP, mem, bytes));
    const unsigned char littleEndian[8] = {0xf9, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    EXPECT_EQ(std::memcmp(mem + 8, littleEndian, 8), 0);

    storeBlock(second, {42});
    EXPECT_EQ(readMatIDs(second, 0), 42);
    EXPECT_EQ(readMatIDs(second, 1), 0) << "an 8-byte block has no slot 1";
    writeMatIDs(second, 1, 5);
    EXPECT_EQ(blockBytes(second), 64);
    EXPECT_EQ(readMatIDs(second, 0), 42) << "slot 0 kept";
    EXPECT_EQ(readMatIDs(second, 1), 5);

    writeMatIDs(second, 8, 9);
    writeMatIDs(second, -1, 9);
    EXPECT_EQ(blockBytes(second), 64);
    for (Int32 slot = 2; slot < MATERIAL_ID_SLOTS; ++slot)
        EXPECT_EQ(readMatIDs(second, slot), 0);
}

// Link ids restart at 1 after a reset and land in slot 1; the other slots stay as they were.
TEST_F(MaterialIdsTest, LinkIdsAfterAResetLandInSlot1)
{
    storeBlock(first, {11, 99, 33, 0, 0, 0, 0, 77});
    resetID();
    MatLink a(first, nullptr, NT_MAT_DIFFUSE);
    MatLink b(second, nullptr, NT_MAT_DIFFUSE);
    EXPECT_EQ(a.id, 1);
    EXPECT_EQ(b.id, 2);
    EXPECT_EQ(readMatIDs(first, 1), 1);
    EXPECT_EQ(readMatIDs(second, 1), 2);
    EXPECT_EQ(readMatIDs(first, 0), 11);
    EXPECT_EQ(readMatIDs(first, 2), 33);
    EXPECT_EQ(readMatIDs(first, 7), 77);
    EXPECT_EQ(a.name, String("First"));
    EXPECT_EQ(a.getC4Dmat(), first);
    EXPECT_EQ(a.imagesEnabled, 1);

    MatLink none(nullptr, nullptr, NT_MAT_DIFFUSE);
    EXPECT_EQ(none.id, 0);
    EXPECT_EQ(none.getC4Dmat(), nullptr);
    EXPECT_EQ(getNewID(), 3) << "an empty record takes no id";
}

// Copies share the host link: dropping a copy leaves it usable, a reset clears it for all.
TEST_F(MaterialIdsTest, CopiesOfALinkRecordShareOneHostLink)
{
    MatLink* owner = new MatLink(first, nullptr, NT_MAT_DIFFUSE);
    {
        MatLink copy(*owner);
        MatLink assigned;
        assigned = copy;
        EXPECT_EQ(assigned.materialLink(), owner->materialLink());
    }
    EXPECT_EQ(owner->getC4Dmat(), first) << "the copies went, the link stayed";
    MatLink survivor(*owner);
    owner->resetLink();
    EXPECT_EQ(owner->materialLink(), nullptr);
    EXPECT_EQ(survivor.materialLink(), nullptr) << "no copy keeps a freed link";
    EXPECT_EQ(survivor.getC4Dmat(), nullptr);
    delete owner;
    // The last copy of a record whose link was never reset frees it (the leak check sees it).
    MatLink lone(second, nullptr, NT_MAT_DIFFUSE);
    MatLink(lone).resetLink();
    EXPECT_EQ(lone.getC4Dmat(), nullptr);
}

// A copy inherits slot 0 and leads back to its source among the live document's materials; a
// material that took a token of its own is its own source; a stored address or a token whose
// owner is gone or elsewhere names nothing.
TEST_F(MaterialIdsTest, Slot0TokensLeadCopiesBackToTheirSource)
{
    writeMaterialToken(first);
    const Int64 token = readMatIDs(first, 0);
    EXPECT_NE(token, 0);
    EXPECT_NE(token, Int64(reinterpret_cast<uintptr_t>(first)));
    writeMaterialToken(first);
    EXPECT_EQ(readMatIDs(first, 0), token) << "a material keeps its token";

    auto* copy = static_cast<BaseMaterial*>(first->GetClone(COPYFLAGS_0, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(readMatIDs(copy, 0), token);
    EXPECT_EQ(materialOfSlot0(copy, doc), first);
    EXPECT_EQ(materialOfSlot0(first, doc), first);
    EXPECT_EQ(materialOfSlot0(second, doc), nullptr) << "no block";

    // A duplicate in the document names the source until it is marked itself.
    doc->InsertMaterial(copy, lastMaterial());
    EXPECT_EQ(materialOfSlot0(copy, doc), first);
    writeMaterialToken(copy);
    EXPECT_NE(readMatIDs(copy, 0), token);
    EXPECT_EQ(materialOfSlot0(copy, doc), copy);

    BaseDocument* other = session->newDocument();
    EXPECT_EQ(materialOfSlot0(first, other), nullptr) << "the owner lies in another document";
    storeBlock(second, {Int64(reinterpret_cast<uintptr_t>(first))});
    EXPECT_EQ(materialOfSlot0(second, doc), nullptr) << "an address is no token";

    storeBlock(second, {token});
    EXPECT_EQ(materialOfSlot0(second, doc), first);
    BaseMaterial::Free(first);
    EXPECT_EQ(materialOfSlot0(second, doc), nullptr) << "the owner is gone";
    BaseMaterial* reused = newMaterial("Reused");
    EXPECT_EQ(materialOfSlot0(second, doc), nullptr) << "a new material never takes a freed one's token";
    writeMaterialToken(reused);
    EXPECT_NE(readMatIDs(reused, 0), token);
}

// Many materials marked, half of them freed and more made (addresses come back): every live
// material keeps one token of its own and leads back to itself, however the registry tidies up.
TEST_F(MaterialIdsTest, TokensStayOwnAndStableAcrossManyMaterialsAndFrees)
{
    std::vector<BaseMaterial*> live;
    for (int i = 0; i < 100; ++i)
        live.push_back(newMaterial(("M" + std::to_string(i)).c_str()));
    for (BaseMaterial* m : live)
        writeMaterialToken(m);
    std::vector<BaseMaterial*> kept;
    for (size_t i = 0; i < live.size(); ++i)
        if (i % 2 == 0)
            BaseMaterial::Free(live[i]);
        else
            kept.push_back(live[i]);
    for (int i = 0; i < 100; ++i)
        kept.push_back(newMaterial(("N" + std::to_string(i)).c_str()));
    std::set<Int64> tokens;
    for (BaseMaterial* m : kept)
    {
        writeMaterialToken(m);
        const Int64 token = readMatIDs(m, 0);
        EXPECT_TRUE(tokens.insert(token).second) << "a token of its own: " << m->GetName().GetStdString();
        writeMaterialToken(m);
        EXPECT_EQ(readMatIDs(m, 0), token) << m->GetName().GetStdString();
        EXPECT_EQ(materialOfSlot0(m, doc), m) << m->GetName().GetStdString();
    }
}

// The block is part of the document: a save and reload keeps every slot. The reloaded
// materials are other nodes, so their tokens name nothing in the reloaded document.
TEST_F(MaterialIdsTest, BlocksSurviveADocumentSaveAndReload)
{
    writeMaterialToken(first);
    writeMatIDs(first, 1, 12);
    writeMatIDs(second, 1, 13);
    writeMatIDs(second, 7, -1);
    const Int64 token = readMatIDs(first, 0);
    const Filename file = session->root() + Filename("ids.c4d");
    ASSERT_TRUE(SaveDocument(doc, file, SAVEDOCUMENTFLAGS_0, 0));
    BaseDocument* loaded = LoadDocument(file, SCENEFILTER(SCENEFILTER_OBJECTS | SCENEFILTER_MATERIALS), nullptr);
    ASSERT_NE(loaded, nullptr);
    BaseMaterial* a = loaded->GetFirstMaterial();
    ASSERT_NE(a, nullptr);
    BaseMaterial* b = a->GetNext();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(readMatIDs(a, 0), token);
    EXPECT_EQ(readMatIDs(a, 1), 12);
    EXPECT_EQ(readMatIDs(b, 1), 13);
    EXPECT_EQ(readMatIDs(b, 7), -1);
    EXPECT_EQ(blockBytes(b), 64);
    EXPECT_EQ(materialOfSlot0(a, loaded), nullptr);
    EXPECT_EQ(materialOfSlot0(a, doc), first) << "the loaded copy still leads to its source";
    BaseDocument::Free(loaded);
}

} // namespace plugintest
