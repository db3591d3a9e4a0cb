/*
 * Builds small scenes with SceneBuilder, evaluates them with ExecutePasses and checks what the
 * emitters and the fluid container then report. The expected numbers follow from the fixtures'
 * positions, velocities and voxel size. The second test also switches the two libraries off, so
 * its later checks depend on the state left by the earlier ones.
 */
#include "testing/HostTestFixture.h"
#include "testing/SceneBuilder.h"

namespace hosttest {

TEST_F(HostTest, EmittersPlaceTheirParticlesAtTheDocumentsTime)
{
    SceneBuilder b(session->newDocument());
    b.emitter("Emitter", 3, Vector64(10, 0, 0), Vector64(0, 30, 0)).at(Vector64(0, 0, 100));
    BaseDocument* doc = b.document();
    auto* emitter = static_cast<ParticleObject*>(b.objectNamed("Emitter"));
    BaseTag* tag = emitter->GetTag(Tparticle);
    for (Float frame : {0.0, 15.0})
    {
        doc->SetTime(BaseTime(frame, 30.0));
        doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
        ASSERT_EQ(emitter->GetParticleCount(), 3);
        const Particle* p = emitter->GetParticleR(tag, 2);
        ASSERT_NE(p, nullptr);
        // Particle 2 sits two steps of 10 along x, and the emitter adds 100 in z. At 30 units a
        // second, frame 15 (0.5 s) gives y = 15, so y equals the frame number.
        EXPECT_EQ(p->m.off, Vector64(20, frame, 100));
        EXPECT_EQ(p->bits & (PARTICLEFLAGS_ALIVE | PARTICLEFLAGS_VISIBLE), PARTICLEFLAGS_ALIVE | PARTICLEFLAGS_VISIBLE);
    }
    // With three particles the last index is 2, so 3 is the first one outside.
    EXPECT_EQ(emitter->GetParticleR(tag, 3), nullptr);
    EXPECT_EQ(emitter->GetParticleR(tag, -1), nullptr);
    EXPECT_EQ(emitter->GetParticleR(nullptr, 0), nullptr);
}

// The other firms' libraries: with them the fixtures' particles and voxels, without them 0,
// null, 0, 0, the identity and nothing written.
TEST_F(HostTest, OtherFirmsLibrariesAnswerFromFixturesOrAsAbsent)
{
    SceneBuilder b(session->newDocument());
    XPEmitterObject::HostParticle p;
    p.id = 41;
    p.radius = 2.5;
    p.matrix = MatrixMove(Vector64(1, 2, 3));
    p.velocity = Vector64(3, 0, 0);
    // x runs fastest, then y, then z: voxel (3, 1, 1) is 3 + 4 * (1 + 2 * 1) = 15, the last of the
    // 16 values.
    std::vector<Float32> density(4 * 2 * 2, 0.0f);
    density[1] = 2.0f;              // voxel (1, 0, 0)
    density[4 * 2 * 2 - 1] = 0.5f;  // voxel (3, 1, 1)
    b.xpEmitter("XP", {p}).fluid("Fluid", 4, 2, 2, 10.0, {{"density", density}}).at(Vector64(100, 0, 0));
    BaseDocument* doc = b.document();
    doc->SetTime(BaseTime(1.0));
    doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
    auto* xp = static_cast<XPEmitterObject*>(b.objectNamed("XP"));
    auto* fluid = static_cast<tfd::TFDFluidContainer*>(b.objectNamed("Fluid"));

    ASSERT_EQ(xp->GetAliveCount(), 1);
    xparticles_lib::XParticle* particle = xp->GetParticle(0);
    ASSERT_NE(particle, nullptr);
    EXPECT_EQ(particle->GetID(), 41);
    EXPECT_EQ(particle->GetRadius(), 2.5);
    // The start x of 1 plus 3 units a second for 1 second gives 4.
    EXPECT_EQ(particle->GetMatrix().off, Vector64(4, 2, 3));
    EXPECT_EQ(xp->GetParticle(1), nullptr);
    Matrix64 toVoxel;
    Vector64 a, c;
    fluid->get_world_to_voxel(toVoxel, a, c);
    EXPECT_EQ(a, Vector64(100, 0, 0));
    // The far corner is the origin plus voxel count times size: 100 + 4 * 10 = 140 in x, 2 * 10 =
    // 20 in y and z.
    EXPECT_EQ(c, Vector64(140, 20, 20));
    tfd::ChannelHandle ch = fluid->get_channel(String("density"));
    ASSERT_TRUE(ch);
    EXPECT_FALSE(fluid->get_channel(String("temperature")));
    // World x 115 is (115 - 100) / 10 = 1.5 in voxels, which lies in voxel 1; 139 below gives 3.9,
    // which lies in voxel 3 and is not rounded up to 4.
    EXPECT_EQ(fluid->sample_channel(ch, toVoxel * Vector64(115, 5, 5), tfd::INTERPOLATION_NEAREST), 2.0f);
    EXPECT_EQ(fluid->sample_channel(ch, toVoxel * Vector64(139, 19, 19), tfd::INTERPOLATION_NEAREST), 0.5f);
    // Outside the grid, and NaN, read 0; the grid is bounded.
    for (const Vector64& v : {Vector64(4, 0, 0), Vector64(-0.5, 0, 0), Vector64(0, 2, 0), Vector64(std::nan(""), 0, 0)})
        EXPECT_EQ(fluid->sample_channel(ch, v, tfd::INTERPOLATION_NEAREST), 0.0f) << v.x << " " << v.y;
    // A refused size also drops the grid that was there, which is why the channel below is refused
    // too and the grid is set again further down.
    EXPECT_FALSE(fluid->HostSetGrid(4096, 4096, 4096, 1.0));
    EXPECT_FALSE(fluid->HostSetChannel(String("density"), density)) << "no grid now";

    HostSetLibraryPresent(XPARTICLES_LIBRARY_ID, false);
    HostSetLibraryPresent(TFD_LIBRARY_ID, false);
    EXPECT_EQ(xp->GetAliveCount(), 0);
    EXPECT_EQ(xp->GetParticle(0), nullptr);
    // The particle pointer was fetched while the library was present; its getters look at the
    // library again on each call.
    EXPECT_EQ(particle->GetID(), 0);
    EXPECT_EQ(particle->GetRadius(), 0.0);
    EXPECT_EQ(particle->GetMatrix(), Matrix64());
    // Fixtures can be set while the library is absent. With a grid and a channel in place, the
    // empty answers below can only come from the absence.
    ASSERT_TRUE(fluid->HostSetGrid(4, 2, 2, 10.0));
    ASSERT_TRUE(fluid->HostSetChannel(String("density"), density));
    // Start values that differ from the identity and from zero, so that any write by the call
    // would show.
    Matrix64 untouched = MatrixMove(Vector64(7, 7, 7));
    Vector64 ua(1, 1, 1), ub(2, 2, 2);
    fluid->get_world_to_voxel(untouched, ua, ub);
    EXPECT_EQ(untouched, MatrixMove(Vector64(7, 7, 7)));
    EXPECT_EQ(ua, Vector64(1, 1, 1));
    EXPECT_FALSE(fluid->get_channel(String("density")));
    // This voxel holds 2.0 and the handle dates from before the switch, so 0 shows that sampling
    // checks the library as well.
    EXPECT_EQ(fluid->sample_channel(ch, Vector64(1, 0, 0), tfd::INTERPOLATION_NEAREST), 0.0f);
    HostSetLibraryPresent(XPARTICLES_LIBRARY_ID, true);
    // The particle is back without a new evaluation: absence hides the fixtures but does not
    // discard them.
    EXPECT_EQ(xp->GetAliveCount(), 1);
}

} // namespace hosttest
