/*
 * Takes the hair object of the "hair" scene through reading guides, locking, generating and
 * freeing, then checks the neighbouring spline's cache and the limits of guide allocation. The
 * expected numbers depend on that scene's content: ten guides of four segments and a linked
 * material.
 */
#include "testing/HostTestFixture.h"
#include "testing/SceneBuilder.h"

namespace hosttest {

TEST_F(HostTest, HairObjectsHandOutGuidesAndGeneratedHairUnderTheirLock)
{
    BaseDocument* doc = session->openScene("hair");
    ASSERT_NE(doc, nullptr);
    auto* hair = static_cast<HairObject*>(doc->GetFirstObject());
    ASSERT_EQ(hair->GetType(), Ohair);
    HairGuides* guides = hair->GetDynamicGuides();
    ASSERT_NE(guides, nullptr);
    EXPECT_EQ(guides->GetCount(), 10);
    EXPECT_EQ(guides->GetSegmentCount(), 4);
    EXPECT_EQ(guides->GetGuidePointCount(), 5);
    EXPECT_EQ(guides->GetPointCount(), 50);
    EXPECT_EQ(guides->GetRootUV(3), Vector64(0.3, 0.5, 0));
    EXPECT_EQ(guides->GetRootUV(10), Vector64()) << "outside";

    HairMaterialData* material = nullptr;
    // Has to come before Lock, since the refusal depends on the flag still being down.
    EXPECT_EQ(hair->GenerateHair(0, -1, -1, &material, nullptr), nullptr) << "not locked";
    ASSERT_TRUE(hair->Lock(doc, nullptr, false, 0));
    EXPECT_FALSE(hair->Lock(doc, nullptr, false, 0)) << "locked already";
    HairGuides* strands = hair->GenerateHair(0, -1, -1, &material, nullptr);
    ASSERT_NE(strands, nullptr);
    ASSERT_NE(material, nullptr);
    EXPECT_NE(strands, guides);
    EXPECT_EQ(strands->GetPointCount(), 50);
    // Index 49 is the last of the 10 * 5 points, so the copy is compared at its far end.
    EXPECT_EQ(strands->GetPoints()[49], guides->GetPoints()[49]);
    // The hair material's thickness falls from root (0.5) to tip (0.1).
    EXPECT_FLOAT_EQ(material->GetThickness(0, 0.0f, -1), 0.5f);
    EXPECT_FLOAT_EQ(material->GetThickness(0, 0.5f, -1), 0.3f);
    EXPECT_FLOAT_EQ(material->GetThickness(0, 7.0f, -1), 0.1f);
    hair->Unlock();
    // The strands and the material belong to the test and are freed here; guides stays with the
    // object.
    HairGuides::Free(strands);
    HairMaterialData::Free(material);

    // The spline beside it evaluates to its line.
    BaseObject* strand = hair->GetNext();
    ASSERT_NE(strand->GetCache(), nullptr);
    EXPECT_TRUE(strand->GetCache()->IsInstanceOf(Oline));
    EXPECT_EQ(HairGuides::Alloc(-1, 2), nullptr);
    // 2^20 guides of 1025 points each come to about 1.07 billion, above the limit of 2^26.
    EXPECT_EQ(HairGuides::Alloc(1 << 20, 1 << 10), nullptr) << "too many points";
    HairGuides* bare = HairGuides::Alloc(3, 0);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetGuidePointCount(), 0);
    EXPECT_EQ(bare->GetPoints(), nullptr);
    HairGuides::Free(bare);
}

} // namespace hosttest
