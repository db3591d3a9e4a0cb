/*
 * Checks how links behave as nodes are freed, moved out of a document and copied. The fixture
 * gives each test two empty documents, so that a link can be read against the right and the wrong
 * one. Links are exercised both directly and through container entries, whose GetLink applies the
 * same document and type filters.
 */
#include "testing/HostTestFixture.h"

namespace hosttest {

class HostLinkTest : public HostTest
{
protected:
    BaseDocument* docA = session->newDocument();
    BaseDocument* docB = session->newDocument();
};

TEST_F(HostLinkTest, ALinkToAFreedNodeResolvesToNull)
{
    BaseObject* op = BaseObject::Alloc(Onull);
    docA->InsertObject(op, nullptr, nullptr);
    AutoAlloc<BaseLink> link;
    link->SetLink(op);
    ASSERT_EQ(link->GetLink(docA), op);
    BaseObject::Free(op);
    // Free takes the pointer by reference and clears it, so the checks below can rest on the link
    // alone.
    EXPECT_EQ(op, nullptr);
    EXPECT_EQ(link->GetLink(docA), nullptr);
    EXPECT_EQ(link->ForceGetLink(), nullptr);
    // Nodes made afterwards take the freed slot; the link still finds nothing.
    std::vector<BaseObject*> made;
    for (int i = 0; i < 4; ++i)
    {
        made.push_back(BaseObject::Alloc(Onull));
        docA->InsertObject(made.back(), nullptr, nullptr);
    }
    EXPECT_EQ(link->ForceGetLink(), nullptr);
    // Inserting with neither parent nor predecessor puts an object at the front, so the last one
    // made heads the list.
    EXPECT_EQ(docA->GetFirstObject(), made.back());
}

TEST_F(HostLinkTest, LinksResolveOnlyInTheirDocumentAndType)
{
    BaseObject* op = BaseObject::Alloc(Ocamera);
    BaseMaterial* mat = BaseMaterial::Alloc(Mmaterial);
    docB->InsertObject(op, nullptr, nullptr);
    docB->InsertMaterial(mat);
    BaseContainer bc;
    bc.SetLink(1, op);
    bc.SetLink(2, mat);
    EXPECT_EQ(bc.GetLink(1, docB), op);
    EXPECT_EQ(bc.GetLink(1, docA), nullptr) << "the node lies in another document";
    EXPECT_EQ(bc.GetLink(1, nullptr), op);
    // A camera passes as its own type and as the base type Obase, but not as a material.
    EXPECT_EQ(bc.GetLink(1, docB, Obase), op);
    EXPECT_EQ(bc.GetLink(1, docB, Ocamera), op);
    EXPECT_EQ(bc.GetLink(1, docB, Mbase), nullptr);
    EXPECT_EQ(bc.GetLink(2, docB, Mbase), mat);
    EXPECT_EQ(bc.GetLink(2, docB, Xbase), nullptr);
    // Taken out of its document the node is in none: only the forced read finds it.
    op->Remove();
    EXPECT_EQ(bc.GetLink(1, docB), nullptr);
    EXPECT_EQ(bc.GetBaseLink(1)->ForceGetLink(), op);
    BaseObject::Free(op);
    EXPECT_EQ(bc.GetBaseLink(1)->ForceGetLink(), nullptr);
    // A whole document freed takes its nodes' links with it.
    BaseDocument* doomed = docB;
    // The object was removed from docB and freed above, while the material still lies in it and
    // goes with the document.
    KillDocument(doomed);
    EXPECT_EQ(bc.GetBaseLink(2)->ForceGetLink(), nullptr);
}

TEST_F(HostLinkTest, ACopiedLinkIsTheSameLink)
{
    BaseObject* op = BaseObject::Alloc(Onull);
    docA->InsertObject(op, nullptr, nullptr);
    AutoAlloc<BaseLink> a;
    AutoAlloc<BaseLink> b;
    a->SetLink(op);
    ASSERT_TRUE(a->CopyTo(b));
    EXPECT_EQ(b->GetLink(docA), op);
    // The copy holds its own slot and generation, so clearing the source leaves it linked.
    a->SetLink(nullptr);
    EXPECT_EQ(a->ForceGetLink(), nullptr);
    EXPECT_EQ(b->ForceGetLink(), op);
}

} // namespace hosttest
