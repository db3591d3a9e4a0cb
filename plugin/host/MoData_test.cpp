#include "testing/HostTestFixture.h"
#include "testing/SceneBuilder.h"

namespace hosttest {

MoData* moDataOf(BaseObject* op)
{
    BaseTag* tag = op->GetTag(Tmgmograph);
    GetMoDataMessage msg;
    if (tag == nullptr || !tag->Message(MSG_GET_MODATA, &msg))
        return nullptr;
    return msg.modata;
}

TEST_F(HostTest, ClonersNumberTheirClonesAndEffectorsActInListOrder)
{
    BaseDocument* doc = session->openScene("cloner");
    ASSERT_NE(doc, nullptr);
    SceneBuilder b(doc);
    BaseObject* cloner = doc->GetFirstObject()->GetNext()->GetNext();
    ASSERT_EQ(cloner->GetType(), Omgcloner);
    ASSERT_NE(cloner->GetCache(), nullptr);
    std::vector<Int32> indices;
    for (BaseObject* clone = cloner->GetCache()->GetDown(); clone; clone = clone->GetNext())
    {
        indices.push_back(clone->GetDataInstance()->GetInt32(MOGRAPH_CLONE_INDEX, -1));
        EXPECT_EQ(clone->GetType(), Ocube);
        EXPECT_NE(clone->GetCache(), nullptr) << "a clone of a primitive keeps its cache";
    }
    EXPECT_EQ(indices, (std::vector<Int32> {0, 1, 2, 3, 4}));

    MoData* md = moDataOf(cloner);
    ASSERT_NE(md, nullptr);
    ASSERT_EQ(md->GetCount(), 5);
    MDArray<Matrix64> matrices = md->GetMatrixArray(MODATA_MATRIX);
    MDArray<Vector64> colors = md->GetVectorArray(MODATA_COLOR);
    MDArray<Int32> flags = md->GetLongArray(MODATA_FLAGS);
    ASSERT_EQ(matrices.GetCount(), 5);
    // "Move" (up 50) ran before "Grow" (twice the size): clone 3 at 2 x ((300, 0, 0) + (0, 50, 0)).
    EXPECT_EQ(matrices[3].off, Vector64(600, 100, 0));
    EXPECT_EQ(matrices[3].v1, Vector64(2, 0, 0));
    EXPECT_EQ(cloner->GetCache()->GetDown()->GetNext()->GetNext()->GetNext()->GetMl(), matrices[3]);
    EXPECT_EQ(colors[4], Vector64(1, 0, 0)) << "the colour of the effector whose colour mode is on";
    EXPECT_EQ(flags[0], MOGENFLAG_CLONE_ON);
    // Reads outside an array give its default and writes there change nothing.
    EXPECT_EQ(colors[5], Vector64());
    colors[-1] = Vector64(9, 9, 9);
    EXPECT_EQ(colors.GetCount(), 5);
    EXPECT_FALSE(md->GetLongArray(MODATA_COLOR).IsValid()) << "colours are no integers";

    // The effectors in the other order, one of them disabled, per-clone flags: rebuilt at the
    // next evaluation.
    b.linkList("Cloner", ID_MG_MOTIONGENERATOR_EFFECTORLIST, {"Grow", "Move"});
    doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
    EXPECT_EQ(matrices[3].off, Vector64(600, 50, 0));
    b.objectNamed("Grow")->SetParameter(DescID(ID_MG_EFFECTOR_ENABLE), GeData(Int32(0)), DESCFLAGS_SET_0);
    BaseContainer perClone;
    perClone.SetInt32(2, MOGENFLAG_CLONE_ON | MOGENFLAG_DISABLE);
    cloner->SetParameter(DescID(MG_CLONER_FLAGS), GeData(perClone), DESCFLAGS_SET_0);
    doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
    EXPECT_EQ(matrices[3].off, Vector64(300, 50, 0));
    EXPECT_EQ(colors[4], Vector64(1, 1, 1));
    EXPECT_EQ(flags[2], MOGENFLAG_CLONE_ON | MOGENFLAG_DISABLE);
}

// What a plug-in does with a MoGraph data tag of its own: it sizes the data, adds its arrays and
// has an effector run on them; the data stays the tag's and goes with it.
TEST_F(HostTest, MoGraphDataStaysWithItsTag)
{
    SceneBuilder b(session->newDocument());
    b.effector("E", Vector64(0, 0, 10)).null("Owner").tag(tagOf(Tmgmograph));
    MoData* md = moDataOf(b.objectNamed("Owner"));
    ASSERT_NE(md, nullptr);
    EXPECT_EQ(md->GetCount(), 0);
    ASSERT_TRUE(md->SetCount(3));
    EXPECT_EQ(md->AddArray(MODATA_MATRIX, DA_MATRIX, String("Matrix")), 0);
    EXPECT_EQ(md->AddArray(MODATA_WEIGHT, DA_REAL, String("Weight")), 1);
    EXPECT_EQ(md->AddArray(MODATA_MATRIX, DA_MATRIX, String("Matrix")), 0) << "an id that is there answers its index";
    EXPECT_EQ(md->AddArray(77, 12345, String("Odd")), -1);
    EXPECT_FALSE(md->SetCount(-1));
    MDArray<Float> weights = md->GetRealArray(MODATA_WEIGHT, 1.0);
    EXPECT_EQ(weights.GetCount(), 3);
    EXPECT_EQ(weights[7], 1.0);
    Effector_PassData pass;
    pass.op = b.objectNamed("Owner");
    pass.md = md;
    EXPECT_TRUE(b.objectNamed("E")->Message(MSG_EXECUTE_EFFECTOR, &pass));
    EXPECT_EQ(md->GetMatrixArray(MODATA_MATRIX)[2].off, Vector64(0, 0, 10));
    ASSERT_TRUE(md->SetCount(5));
    EXPECT_EQ(md->GetMatrixArray(MODATA_MATRIX).GetCount(), 5);
    EXPECT_EQ(md->GetMatrixArray(MODATA_MATRIX)[4], Matrix64());
    GetMoDataMessage again;
    b.objectNamed("Owner")->GetTag(Tmgmograph)->Message(MSG_GET_MODATA, &again);
    EXPECT_EQ(again.modata, md);
    EXPECT_FALSE(again.user_owned);
    // Freeing the tag frees its data (AddressSanitizer would see a leak or a second free).
    b.objectNamed("Owner")->KillTag(Tmgmograph);
    EXPECT_EQ(moDataOf(b.objectNamed("Owner")), nullptr);
}

// A tag that hands its data out answers each request with a new data of the caller's, copied
// from the one it handed out last while that one lives: an effector's changes to the first
// show in the second. Every copy is the caller's to free.
TEST_F(HostTest, HandedOutMoGraphDataIsTheCallersCopy)
{
    SceneBuilder b(session->newDocument());
    b.null("Owner");
    BaseTag* tag = b.objectNamed("Owner")->MakeTag(Tmgmograph);
    ASSERT_NE(tag, nullptr);
    HostSetMoDataHandOut(tag, true);
    GetMoDataMessage first, second, third;
    ASSERT_TRUE(tag->Message(MSG_GET_MODATA, &first));
    ASSERT_NE(first.modata, nullptr);
    EXPECT_TRUE(first.user_owned);
    first.modata->SetCount(2);
    first.modata->AddArray(MODATA_MATRIX, DA_MATRIX, String("Matrix"));
    first.modata->GetMatrixArray(MODATA_MATRIX)[1] = MatrixMove(Vector64(1, 2, 3));
    ASSERT_TRUE(tag->Message(MSG_GET_MODATA, &second));
    EXPECT_NE(second.modata, first.modata);
    EXPECT_TRUE(second.user_owned);
    EXPECT_EQ(second.modata->GetMatrixArray(MODATA_MATRIX)[1].off, Vector64(1, 2, 3));
    EXPECT_EQ(HostHandedOutMoDataCount(), 2);
    MoData::Free(first.modata);
    MoData::Free(second.modata);
    EXPECT_EQ(HostHandedOutMoDataCount(), 0);
    // Once the copies are gone the next one starts from the tag's own data.
    ASSERT_TRUE(tag->Message(MSG_GET_MODATA, &third));
    EXPECT_EQ(third.modata->GetCount(), 0);
    MoData::Free(third.modata);
    HostSetMoDataHandOut(tag, false);
    GetMoDataMessage own;
    ASSERT_TRUE(tag->Message(MSG_GET_MODATA, &own));
    EXPECT_FALSE(own.user_owned);
    EXPECT_EQ(HostHandedOutMoDataCount(), 0);
}

} // namespace hosttest
