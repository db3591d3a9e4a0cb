/*
 * Checks a document's undo on scenes made with SceneBuilder: each test opens a step, records and
 * makes its edits, closes the step, then calls DoUndo and looks at what came back. The order
 * inside a step matters: change and delete records are added before the edit they cover, new
 * records after the object is inserted. BaseLinks set before the edits tell whether an element is
 * back as itself, as a copy, or freed. The fixture tests share one small scene, while the last
 * test builds a new one for each table row and compares trees as text.
 */
#include <functional>
#include <string>
#include <vector>

#include "testing/HostTestFixture.h"
#include "testing/SceneBuilder.h"

namespace hosttest {

// Names in document order, so one comparison checks both which materials exist and how they are
// sorted. A document without materials gives an empty vector.
std::vector<std::string> materialNames(BaseDocument* doc)
{
    std::vector<std::string> out;
    for (BaseMaterial* m = doc->GetFirstMaterial(); m; m = m->GetNext())
        out.push_back(m->GetName().GetStdString());
    return out;
}

class HostUndoTest : public HostTest
{
protected:
    void SetUp() override
    {
        // The texture tag refers to material A, so deleting that material also puts a reference
        // from the object at stake. The box is left at its default position, which the undo checks
        // rely on.
        SceneBuilder b(session->newDocument());
        b.material("A").material("B").material("C").box("Box", Vector64(1, 1, 1)).tag(texture("A"));
        doc = b.document();
        box = b.objectNamed("Box");
    }
    BaseDocument* doc = nullptr;
    BaseObject* box = nullptr;
};

// A change of an object (41), a new object (44) and deleted materials (45) revert as one step;
// the deleted materials come back as themselves, in their order.
TEST_F(HostUndoTest, ChangeNewAndDeleteRevertAsOneStep)
{
    // Links and raw addresses are taken before anything is deleted: the links show whether a
    // material still exists and where, the addresses show whether the same one returns.
    std::vector<AutoAlloc<BaseLink>> links(3);
    std::vector<BaseMaterial*> materials;
    for (BaseMaterial* m = doc->GetFirstMaterial(); m; m = m->GetNext())
        materials.push_back(m);
    for (size_t i = 0; i < 3; ++i)
        links[i]->SetLink(materials[i]);

    ASSERT_TRUE(doc->StartUndo());
    // Recorded before the first edit, since the record has to hold the old name, position and
    // tags. The three edits that follow share this one record.
    ASSERT_TRUE(doc->AddUndo(UNDOTYPE_CHANGE_NOCHILDREN, box));
    box->SetName(String("Renamed"));
    box->SetRelPos(Vector64(5, 0, 0));
    box->MakeTag(Ttexture, box->GetFirstTag());
    BaseObject* made = BaseObject::Alloc(Onull);
    doc->InsertObject(made, nullptr, nullptr);
    // Recorded only after the insertion, when the object already has its place in the document.
    ASSERT_TRUE(doc->AddUndo(UNDOTYPE_NEW, made));
    AutoAlloc<BaseLink> madeLink;
    madeLink->SetLink(made);
    // The loop variable is a copy of the pointer. Free sets that copy to null, while the vector
    // keeps the address for the comparison after the undo.
    for (BaseMaterial* m : materials)
    {
        // The delete record comes first; it makes the open step keep the material, so the
        // following Free only takes it out of the document.
        ASSERT_TRUE(doc->AddUndo(UNDOTYPE_DELETE, m));
        BaseMaterial::Free(m);
        EXPECT_EQ(m, nullptr);
    }
    ASSERT_TRUE(doc->EndUndo());
    EXPECT_EQ(doc->GetFirstMaterial(), nullptr);
    // The two lookups differ on purpose: GetLink asks for the material within this document,
    // ForceGetLink finds it wherever it is held. Null from the first and non-null from the second
    // means removed but still alive.
    EXPECT_EQ(links[0]->GetLink(doc), nullptr) << "a deleted material lies in no document";
    EXPECT_NE(links[0]->ForceGetLink(), nullptr) << "the step holds it";
    // Five records were added, one change, one new and three deletes, yet they count as a single
    // step.
    EXPECT_EQ(doc->HostUndoStepCount(), 1);

    ASSERT_TRUE(doc->DoUndo());
    EXPECT_EQ(materialNames(doc), (std::vector<std::string> {"A", "B", "C"}));
    // Names alone would also match freshly made copies, so the addresses are compared as well.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(links[i]->GetLink(doc), materials[i]) << "the same material, not a copy";
    EXPECT_EQ(madeLink->ForceGetLink(), nullptr) << "the new object is freed";
    EXPECT_EQ(doc->GetFirstObject(), box);
    EXPECT_EQ(box->GetName(), String("Box"));
    EXPECT_EQ(box->GetRelPos(), Vector64());
    ASSERT_NE(box->GetFirstTag(), nullptr);
    EXPECT_EQ(box->GetFirstTag()->GetNext(), nullptr) << "the added tag is gone";
    // The tag finds material A again, so the undo restored the reference along with the material.
    EXPECT_EQ(static_cast<TextureTag*>(box->GetFirstTag())->GetMaterial(), materials[0]);
    EXPECT_FALSE(doc->DoUndo()) << "nothing left to undo";
}

// Without StartUndo, AddUndo refuses the record and nothing holds the material. Free then ends it
// for good, which even ForceGetLink confirms, and no step exists for DoUndo to revert.
TEST_F(HostUndoTest, OutsideAStepNothingIsRecordedAndFreeFrees)
{
    BaseMaterial* m = doc->GetFirstMaterial();
    AutoAlloc<BaseLink> link;
    link->SetLink(m);
    EXPECT_FALSE(doc->AddUndo(UNDOTYPE_DELETE, m));
    BaseMaterial::Free(m);
    EXPECT_EQ(link->ForceGetLink(), nullptr);
    EXPECT_FALSE(doc->DoUndo());
}

TEST_F(HostUndoTest, ADroppedStepFreesWhatItHeldAndNestedStepsAreOne)
{
    BaseMaterial* m = doc->GetFirstMaterial();
    AutoAlloc<BaseLink> link;
    link->SetLink(m);
    doc->StartUndo();
    // The inner pair opens no step of its own. Its EndUndo leaves the outer step open, so the
    // change recorded after it still joins the delete, and the count is 1.
    doc->StartUndo();
    doc->AddUndo(UNDOTYPE_DELETE, m);
    BaseMaterial::Free(m);
    doc->EndUndo();
    doc->AddUndo(UNDOTYPE_CHANGE, box);
    doc->EndUndo();
    EXPECT_EQ(doc->HostUndoStepCount(), 1);
    // The link must still find the material here; otherwise the null after the document is freed
    // would prove nothing.
    ASSERT_NE(link->ForceGetLink(), nullptr);
    // Freeing the document drops its steps and what they held.
    KillDocument(doc);
    EXPECT_EQ(link->ForceGetLink(), nullptr);
}

// A change with children (40) brings the children back as they were.
TEST_F(HostUndoTest, ChangeWithChildrenRestoresTheChildren)
{
    BaseObject* child = BaseObject::Alloc(Onull);
    child->SetName(String("Child"));
    child->InsertUnder(box);
    doc->StartUndo();
    // The only record of this step. Freeing one child and inserting another get no records of
    // their own, so the undo has to rebuild the child list from the box's record alone.
    doc->AddUndo(UNDOTYPE_CHANGE, box);
    BaseObject::Free(child);
    BaseObject* other = BaseObject::Alloc(Onull);
    other->SetName(String("Other"));
    other->InsertUnder(box);
    doc->EndUndo();
    ASSERT_TRUE(doc->DoUndo());
    ASSERT_NE(box->GetDown(), nullptr);
    EXPECT_EQ(box->GetDown()->GetName(), String("Child"));
    // No sibling after the restored child means the object inserted during the step is gone as
    // well.
    EXPECT_EQ(box->GetDown()->GetNext(), nullptr);
}

// The object tree as names: "P(C1 X) Q".
std::string hierarchyOf(BaseObject* first)
{
    std::string out;
    for (BaseObject* op = first; op; op = op->GetNext())
    {
        out += (out.empty() ? "" : " ") + op->GetName().GetStdString();
        if (op->GetDown())
            out += "(" + hierarchyOf(op->GetDown()) + ")";
    }
    return out;
}

// The object manager's edits as a host records them, undone one step after the other: the
// document's tree after each, and the same objects in it at the end, not copies.
TEST(HostUndo, DragsAndGroupsUndoToTheTreeTheyCameFrom)
{
    HostSession session(failingOnViolations());
    struct Case
    {
        const char* name;
        std::vector<std::function<void(BaseDocument*)>> steps;
        // Holds two entries for each step, so two steps need four trees: after step 1, after step
        // 2, after undo 1, after undo 2.
        std::vector<std::string> trees;  // after each step, then after each undo
    };
    const auto named = [](BaseDocument* doc, const char* name) { return SceneBuilder(doc).objectNamed(name); };
    // As the object manager drags: a change step for the object, then the move.
    const auto dragUnder = [named](const char* name, const char* parent) {
        return [=](BaseDocument* doc) {
            BaseObject* op = named(doc, name);
            doc->StartUndo();
            // Must come before Remove, while the object still has the parent and neighbours it is
            // to return to.
            doc->AddUndo(UNDOTYPE_CHANGE, op);
            op->Remove();
            op->InsertUnderLast(named(doc, parent));
            doc->EndUndo();
        };
    };
    const Case cases[] = {
        {"insert, drag under, undo twice",
         {[](BaseDocument* doc) {
              BaseObject* x = BaseObject::Alloc(Onull);
              x->SetName(String("X"));
              doc->StartUndo();
              doc->InsertObject(x, nullptr, nullptr);
              doc->AddUndo(UNDOTYPE_NEW, x);
              doc->EndUndo();
          },
          dragUnder("X", "P")},
         {"X P(C1) Q", "P(C1 X) Q", "X P(C1) Q", "P(C1) Q"}},
        {"change the parent, drag under it, undo twice",
         {[named](BaseDocument* doc) {
              BaseObject* p = named(doc, "P");
              doc->StartUndo();
              doc->AddUndo(UNDOTYPE_CHANGE, p);
              p->SetName(String("P2"));
              doc->EndUndo();
          },
          dragUnder("Q", "P2")},
         {"P2(C1) Q", "P2(C1 Q)", "P2(C1) Q", "P(C1) Q"}},
        {"group, undo",
         {[named](BaseDocument* doc) {
              BaseObject* group = BaseObject::Alloc(Onull);
              group->SetName(String("Group"));
              doc->StartUndo();
              doc->InsertObject(group, nullptr, nullptr);
              doc->AddUndo(UNDOTYPE_NEW, group);
              // P has already moved when Q is recorded, so the two records describe different
              // states of the tree, and one undo has to bring both back to the top level in their
              // old order.
              for (const char* name : {"P", "Q"})
              {
                  BaseObject* op = named(doc, name);
                  doc->AddUndo(UNDOTYPE_CHANGE, op);
                  op->Remove();
                  op->InsertUnderLast(group);
              }
              doc->EndUndo();
          }},
         {"Group(P(C1) Q)", "P(C1) Q"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row gets its own document, so names and undo steps of an earlier row cannot leak
        // into the next.
        SceneBuilder b(session.newDocument());
        b.null("P").begin().null("C1").end().null("Q");
        BaseDocument* doc = b.document();
        std::vector<AutoAlloc<BaseLink>> links(3);
        const char* originals[] = {"P", "C1", "Q"};
        for (size_t i = 0; i < 3; ++i)
            links[i]->SetLink(b.objectNamed(originals[i]));
        // Runs on through both loops: with two steps, the steps use trees 0 and 1 and the undos
        // use 2 and 3.
        size_t at = 0;
        for (const auto& step : c.steps)
        {
            step(doc);
            EXPECT_EQ(hierarchyOf(doc->GetFirstObject()), c.trees[at++]);
        }
        for (size_t undo = 0; undo < c.steps.size(); ++undo)
        {
            ASSERT_TRUE(doc->DoUndo());
            EXPECT_EQ(hierarchyOf(doc->GetFirstObject()), c.trees[at++]) << "after undo " << undo + 1;
        }
        for (size_t i = 0; i < 3; ++i)
        {
            // Looking up by the original names works only after all undos, when P2 is called P
            // again.
            BaseObject* now = SceneBuilder(doc).objectNamed(originals[i]);
            EXPECT_EQ(static_cast<BaseObject*>(links[i]->GetLink(doc)), now) << originals[i] << " is itself, not a copy";
        }
    }
}

} // namespace hosttest
