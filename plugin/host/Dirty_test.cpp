/*
 * Two table-driven tests pin down how edits to a small scene show up in the change tracking. Each
 * row holds an edit as a lambda and the outcome expected of it; the loop reads the state, applies
 * the edit and reads again. The first test compares eleven counters of a child, its parent and a
 * material, the second the names met while walking the document's changed objects. The rows of a
 * test share one scene and run from top to bottom, so a later row works on what earlier ones left
 * behind.
 */
#include <array>

#include "testing/HostTestFixture.h"
#include "testing/SceneBuilder.h"

namespace hosttest {

// Which counters an edit moves: of the object itself, its parent and its tag.
TEST_F(HostTest, DirtyCountersMoveByEditKind)
{
    SceneBuilder b(session->newDocument());
    b.material("M").null("Parent").begin().box("Child", Vector64(1, 1, 1)).tag(texture("M")).end();
    BaseObject* parent = b.objectNamed("Parent");
    BaseObject* child = b.objectNamed("Child");
    BaseTag* tag = child->GetFirstTag();
    BaseMaterial* mat = b.materialNamed("M");

    using Counters = std::array<UInt32, 11>;
    // The position in this list is the column in Row::moves, so a counter added or moved here
    // needs the same change in each row. The child's matrix is read twice, at index 0 as its own
    // counter and at index 9 as the hierarchical one, and a move of the parent shifts only the
    // latter.
    const auto read = [&] {
        return Counters {child->GetDirty(DIRTYFLAGS_MATRIX), child->GetDirty(DIRTYFLAGS_DATA), parent->GetDirty(DIRTYFLAGS_CHILDREN),
                         child->GetDirty(DIRTYFLAGS_SELECT), child->GetDirty(DIRTYFLAGS_CACHE), child->GetDirty(DIRTYFLAGS_0),
                         parent->GetHDirty(HDIRTYFLAGS_OBJECT), parent->GetHDirty(HDIRTYFLAGS_OBJECT_MATRIX),
                         parent->GetHDirty(HDIRTYFLAGS_TAG), child->GetHDirty(HDIRTYFLAGS_OBJECT_MATRIX), mat->GetHDirty(HDIRTYFLAGS_ALL)};
    };
    struct Row
    {
        const char* edit;
        std::function<void()> apply;
        // Which counters move: matrix, data, parent's children, select, cache, any, and the
        // parent's hierarchical object, matrix and tag counts, the child's hierarchical matrix
        // count, and the material's.
        bool moves[11];
    } rows[] = {
        {"parameter", [&] { child->SetParameter(DescID(1000), GeData(1.5), DESCFLAGS_SET_0); },
         {false, true, false, false, false, true, true, false, false, false, false}},
        {"update message", [&] { child->Message(MSG_UPDATE); }, {false, true, false, false, false, true, true, false, false, false, false}},
        {"name", [&] { child->SetName(String("C2")); }, {false, true, false, false, false, true, true, false, false, false, false}},
        {"own matrix", [&] { child->SetRelPos(Vector64(1, 2, 3)); }, {true, false, false, false, false, true, false, true, false, true, false}},
        {"parent's matrix", [&] { parent->SetRelPos(Vector64(3, 2, 1)); }, {false, false, false, false, false, false, false, true, false, true, false}},
        {"new child", [&] { BaseObject::Alloc(Onull)->InsertUnderLast(parent); }, {false, false, true, false, false, false, true, false, false, false, false}},
        {"selection", [&] { child->SetBit(BIT_ACTIVE); }, {false, false, false, true, false, true, true, false, false, false, false}},
        {"tag parameter", [&] { tag->SetParameter(DescID(TEXTURETAG_PROJECTION), GeData(Int32(3)), DESCFLAGS_SET_0); },
         {false, false, false, false, false, false, false, false, true, false, false}},
        {"cache", [&] { child->HostSetCache(BaseObject::Alloc(Onull)); }, {false, false, false, false, true, true, true, false, false, false, false}},
        {"material's shader", [&] {
             // Both the insertion and the parameter count as edits of this row, so it shows that
             // the material notices a shader change but not which of the two moved the counter.
             BaseShader* sh = BaseShader::Alloc(Xbitmap);
             mat->InsertShader(sh);
             sh->SetParameter(DescID(1000), GeData(String("a.png")), DESCFLAGS_SET_0);
         },
         {false, false, false, false, false, false, false, false, false, false, true}},
    };
    for (const Row& r : rows)
    {
        // Read afresh for each row, so what earlier rows moved does not matter. Only a difference
        // is tested; an edit may raise a counter by more than one.
        const Counters before = read();
        r.apply();
        const Counters after = read();
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(after[i] != before[i], r.moves[i]) << r.edit << ", counter " << i;
    }
}

// The change order: what changed since a stamp, newest first, found without passing what did
// not; a change below a top-level object, its tag's and a hidden bit's bring that object.
TEST_F(HostTest, ChangeOrderShowsWhatChangedSinceAStampNewestFirst)
{
    BaseDocument* doc = session->newDocument();
    SceneBuilder b(doc);
    b.box("A", Vector64(1, 1, 1)).null("B").begin().box("B child", Vector64(1, 1, 1)).end().box("C", Vector64(1, 1, 1)).box("D", Vector64(1, 1, 1));
    BaseObject* a = b.objectNamed("A");
    BaseObject* parent = b.objectNamed("B");
    BaseObject* child = b.objectNamed("B child");
    BaseObject* c = b.objectNamed("C");
    // The tag is made before the rows start, so that its creation is not mistaken for the
    // parameter change tested further down.
    child->MakeTag(Tphong);
    // The walk stops at the first stamp that is not above since, which gives the right answer only
    // while stamps fall along the order. The starting value of last is the largest UInt64, so the
    // first object passes the check. Each name is followed by a space, hence "A B ".
    const auto changedSince = [&](UInt64 since) {
        std::string names;
        UInt64 last = ~UInt64(0);
        for (GeListNode* n = doc->GetFirstChangedObject(); n != nullptr && n->GetHDirtyStamp() > since; n = n->GetNextChanged())
        {
            EXPECT_LT(n->GetHDirtyStamp(), last) << "newest first";
            last = n->GetHDirtyStamp();
            names += static_cast<BaseObject*>(n)->GetName().GetStdString() + " ";
        }
        return names;
    };
    const auto newest = [&] { return doc->GetFirstChangedObject()->GetHDirtyStamp(); };
    // A bit no counter counts (the editor's hide bit, say).
    constexpr Int32 kHiddenBit = 78;
    // The order of the rows matters: "the same bit again" expects no change because the row before
    // it has already set that bit on C.
    struct Row
    {
        const char* edit;
        std::function<void()> apply;
        const char* changed;
    } rows[] = {
        {"nothing", [] {}, ""},
        {"a move", [&] { c->SetRelPos(Vector64(1, 2, 3)); }, "C "},
        {"a child's move, then another's", [&] {
             // The child moves first and A second, so A carries the newer stamp and comes first.
             // The child itself is not listed; its top-level parent B stands for it.
             child->SetRelPos(Vector64(3, 2, 1));
             a->SetRelPos(Vector64(0, 1, 0));
         },
         "A B "},
        {"a child's tag", [&] { child->GetFirstTag()->SetParameter(DescID(PHONGTAG_PHONG_ANGLE), GeData(0.5), DESCFLAGS_SET_0); }, "B "},
        {"a hidden bit", [&] { c->ChangeNBit(kHiddenBit, NBITCONTROL_SET); }, "C "},
        {"the same bit again", [&] { c->ChangeNBit(kHiddenBit, NBITCONTROL_SET); }, ""},
        {"a new object at the top", [&] { doc->InsertObject(BaseObject::Alloc(Onull), nullptr, nullptr); }, "Null "},
        {"a removed object", [&] {
             // Taken out of the document before it is freed. No remaining object gets a newer
             // stamp from this, so the walk finds nothing.
             BaseObject* gone = b.objectNamed("D");
             gone->Remove();
             BaseObject::Free(gone);
         },
         ""},
    };
    for (const Row& r : rows)
    {
        const UInt64 before = newest();
        r.apply();
        EXPECT_EQ(changedSince(before), r.changed) << r.edit;
    }
    // Below a node the order goes on for its children.
    const UInt64 before = newest();
    child->SetRelPos(Vector64(9, 9, 9));
    ASSERT_EQ(parent->GetDownChanged(), child);
    EXPECT_GT(child->GetHDirtyStamp(), before);
    EXPECT_EQ(parent->GetHDirtyStamp(), child->GetHDirtyStamp());
    // Every object is in the order once, the removed one no more.
    Int32 inOrder = 0;
    for (GeListNode* n = doc->GetFirstChangedObject(); n != nullptr; n = n->GetNextChanged())
        ++inOrder;
    // A, B, C and D, plus the added Null, less the freed D, make 4. "B child" is not counted, as
    // it is reached through GetDownChanged of B.
    EXPECT_EQ(inOrder, 4);
}

} // namespace hosttest
