/*
 * Checks which device operations a render thread performs for a given snapshot, by comparing the
 * text lines that a recording device logs. Snapshots go in through setRenderData and are applied
 * by applyRenderData, called directly on the test thread. Parts carry levels, and the expected
 * logs show which of them count as newer than what the thread has already applied. The thread
 * keeps state between applications, so the tests that run through a table depend on the order of
 * its rows. The second namespace follows the hierarchy's arrays by content and by address, where
 * the log lines alone would not tell copies apart.
 */
#include "render/RenderThread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "nodes/NodesTestSupport.h"
#include "render/RenderThreadTestSupport.h"
#include "render/SpectralTables.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::Contains;

namespace renderThreadDataTest
{
using namespace renderThreadTest;

// The size is computed from sizeof so that the expectation follows the node's layout; the 2 is the
// length of shaderNodes in completeSnapshot.
std::string shaderNodesUpload()
{
    return "texture 0 nodes_tex " + std::to_string(2 * sizeof(ShaderNode));
}

// What a complete snapshot uploads from the kernel on, in order, for the fixture's scene.
const std::vector<std::string>& kernelOnwardUploads()
{
    // Byte counts are element count times element size from completeSnapshot: five 4-byte material
    // ids give matorder_tex 20, three floats give gradient_tex 12. The number after mapImages is a
    // count of shader nodes, not bytes. The vector is a function static, so separate calls return
    // the same object and begin() of one call pairs with end() of another.
    static const std::vector<std::string> uploads = {
        "kernel 25",
        "film 64x48 passes 1",
        "texture 0 matindex_tex 2",
        "texture 0 objindex_tex 4",
        "texture 0 rgbdata_tex 16",
        "texture 0 floatdata_tex 4",
        "texture 0 matrixdata_tex " + std::to_string(sizeof(Zizuza::Matrix<float>)),
        "texture 0 gradient_tex 12",
        "texture 0 matorder_tex 20",
        "texture 0 objorder_tex 24",
        "mapImages 2",
        shaderNodesUpload(),
        "environment",
        "camera 64x48",
        // The linear response has no curves.
        "free 0 cam_response_R_tex",
        "free 0 cam_response_G_tex",
        "free 0 cam_response_B_tex",
        "postProcessing 64x48",
        "clear whole",
    };
    return uploads;
}

// Gives each test a fresh thread that has applied nothing yet. Tests that need an established
// state call apply(first) themselves.
class RenderThreadDataTest : public ::testing::Test
{
protected:
    RenderThreadDataTest() : thread(device, target.target) {}

    // Hands the snapshot over and applies it; the device's calls of that application alone.
    std::vector<std::string> apply(const RenderTargetData& snapshot)
    {
        device.clearCalls();
        thread.setRenderData(snapshot);
        // True here means that a pending snapshot was taken up, not that its uploads succeeded:
        // the kernel failure test passes through this line as well and finds the failure in
        // renderStatus(). It is an EXPECT because gtest's ASSERT macros need a function returning
        // void.
        EXPECT_TRUE(thread.applyRenderData());
        return device.calls();
    }

    // The order of these members matters: the thread keeps using the device and the target, so it
    // is declared after both and therefore destroyed before them, which lets its destructor stop
    // it while they still exist.
    TestTarget target;
    RecordingRenderDevice device;
    ScriptedRenderThread thread;
    const RenderTargetData first = completeSnapshot(1);
};

TEST_F(RenderThreadDataTest, FirstCompleteSnapshotUploadsEveryPartToItsNamedTexture)
{
    // The geometry, emitter and displacement arrays come before the kernel. The sizes identify the
    // source array: seven 4-byte references make the 28 of bvh_id_tex, and nine 2-byte heights
    // make the 18 of tri_displacement_tex.
    std::vector<std::string> expected = {
        "texture 0 tri_primitive_tex 48",
        "texture 0 tri_extra_data_tex 40",
        "texture 0 bvh_tex 64",
        "texture 0 bvh_id_tex 28",
        "texture 0 instance_mats 32",
        "bounds",
        "texture 0 tri_emission_cdf_tex 12",
        "texture 0 tri_v_tex 16",
        "texture 0 emit_matinfo_tex 24",
        "texture 0 tri_displacement_tex 18",
        "texture 0 tri_displacement_index 20",
    };
    expected.insert(expected.end(), kernelOnwardUploads().begin(), kernelOnwardUploads().end());
    EXPECT_THAT(apply(first), ElementsAreArray(expected));
    EXPECT_EQ(thread.renderStatus(), 0);
    EXPECT_EQ(thread.appliedChangeLevel(), 1u);
    EXPECT_TRUE(thread.hasCompleteData());
    EXPECT_EQ(thread.filmWidth(), 64u);
    EXPECT_EQ(thread.filmHeight(), 48u);
    EXPECT_EQ(thread.pendingState(), 0);
    // The application above consumed the pending record, so a second call without a new hand-over
    // finds nothing and returns false.
    EXPECT_FALSE(thread.applyRenderData()) << "nothing pending";
    // The same parts again at a newer level of the snapshot alone: nothing moved.
    EXPECT_THAT(apply(nextSnapshot(first, 2, false)), IsEmpty());
}

// Drives one thread through a series of edits and compares the complete log of each, so an
// unnecessary upload fails the test just as a missing one does.
TEST_F(RenderThreadDataTest, SnapshotsApplyOnlyTheirNewerParts)
{
    apply(first);
    struct Case
    {
        // Printed with a failing expectation, since the cases share one loop.
        const char* edit;
        bool restart;
        // A plain function pointer is enough because the lambdas capture nothing. The fresh level
        // is passed in so that the edit can stamp the parts it replaces; a part left at its old
        // level would not count as newer.
        void (*change)(RenderTargetData&, std::uint64_t level);
        std::vector<std::string> calls;
    };
    // In order: each case starts from the state the cases before it left.
    const Case cases[] = {
        {"camera in a render region: only the region is cleared", true,
         [](RenderTargetData& s, std::uint64_t level) {
             s.setting(SettingsPart::Camera) = part(thinLensCamera(), level);
             // These four values return in the log as minX,minY-maxX,maxY, hence "clear
             // 4,5-10,11".
             s.options.regionStart[0] = 4;
             s.options.regionStart[1] = 5;
             s.options.regionEnd[0] = 10;
             s.options.regionEnd[1] = 11;
         },
         {"camera 64x48", "clear 4,5-10,11"}},
        {"passes in a render region: a new film, cleared whole", true,
         [](RenderTargetData& s, std::uint64_t level) {
             // Two passes instead of one need another film. New film memory has no earlier
             // contents worth keeping outside the region, so the expected clear covers it whole
             // although a region is set.
             s.setting(SettingsPart::RenderPassWipe) = part(wipePasses({RENDER_PASS_BEAUTY, RenderPassId(1)}), level);
             s.options.regionStart[0] = 4;
             s.options.regionEnd[0] = 10;
         },
         {"film 64x48 passes 2", "clear whole"}},
        {"a kernel asking for a new film in a render region: cleared whole", true,
         [](RenderTargetData& s, std::uint64_t level) {
             // The film is asked for by the device through kernelAsksForFilm, not by a change of
             // size or passes. It is still expected with 2 passes, although this snapshot carries
             // the one-pass part at level 1: the thread keeps the newer pass part of the case
             // before.
             auto* kernel = new KernelSettingsData();
             kernel->nodeType = 24;
             s.setting(SettingsPart::Kernel) = part(kernel, level);
             s.options.regionStart[0] = 4;
             s.options.regionEnd[0] = 10;
         },
         {"kernel 24", "film 64x48 passes 2", "clear whole"}},
        {"a hierarchy of the other build: the BVH arrays again though their levels did not move", false,
         [](RenderTargetData& s, std::uint64_t) { s.geometry.fullBuild = 1; },
         {"texture 0 bvh_tex 64", "texture 0 bvh_id_tex 28", "bounds", "camera 64x48"}},
        {"one displacement array: that array alone", false,
         [](RenderTargetData& s, std::uint64_t level) {
             s.displacement.changeLevel = level;
             s.displacement.index = array<std::uint32_t>(1, level);
         },
         {"texture 0 tri_displacement_index 4"}},
        {"imager without restart: nothing to upload, nothing cleared", false,
         [](RenderTargetData& s, std::uint64_t level) {
             s.setting(SettingsPart::Imager) = part(new ImagerSettingsData(), level);
         },
         {}},
        {"resolution in a render region: cleared whole", true,
         [](RenderTargetData& s, std::uint64_t level) {
             // The size is the same 64x48 as before. The part's newer level alone makes film,
             // camera and post-processing follow, without a comparison of the values.
             s.setting(SettingsPart::Resolution) = part(resolution(64, 48), level);
             s.options.regionStart[0] = 4;
             s.options.regionEnd[0] = 10;
         },
         {"film 64x48 passes 2", "camera 64x48", "postProcessing 64x48", "clear whole"}},
        {"resolution alone: film, camera and post-processing follow", true,
         [](RenderTargetData& s, std::uint64_t level) {
             // The region ends are inclusive, so 31 and 23 are the last column and row of a 32x24
             // film.
             s.setting(SettingsPart::Resolution) = part(resolution(32, 24), level);
             s.options.regionEnd[0] = 31;
             s.options.regionEnd[1] = 23;
         },
         {"film 32x24 passes 2", "camera 32x24", "postProcessing 32x24", "clear whole"}},
    };
    std::uint64_t level = 1;
    for (const Case& c : cases)
    {
        // Each edit starts from the first snapshot's values at a fresh level.
        RenderTargetData snapshot = nextSnapshot(first, ++level, c.restart);
        c.change(snapshot, level);
        // The device's answer has to be set before the snapshot is applied. It is true for the
        // kernel case alone, since the other snapshots carry the kernel at level 1 while level has
        // already reached 2 or more.
        device.kernelAsksForFilm = snapshot.setting(SettingsPart::Kernel).level == level;
        EXPECT_THAT(apply(snapshot), ElementsAreArray(c.calls)) << c.edit;
        EXPECT_EQ(thread.renderStatus(), 0) << c.edit;
        EXPECT_EQ(thread.appliedChangeLevel(), level) << c.edit;
    }
}

// The displacement index is of use to the device only together with the height blocks, so the
// thread has to hold it back, send it later or free it depending on whether blocks are present.
TEST_F(RenderThreadDataTest, ADisplacementBlockIndexReachesTheDeviceOnlyBesideHeightBlocks)
{
    RenderTargetData start = first;
    // Takes the blocks out but leaves the five-element index of the first snapshot, which is the
    // 20-byte upload that must not appear yet.
    start.displacement.heights = {};
    const std::vector<std::string> firstCalls = apply(start);
    EXPECT_THAT(firstCalls, Not(Contains("texture 0 tri_displacement_index 20"))) << "no blocks: the index waits";
    EXPECT_THAT(firstCalls, Contains("texture 0 instance_mats 32"));
    struct Step
    {
        const char* edit;
        // Zero means that the array is not touched. The largest size_t value stands for a new
        // array without elements, which is how the blocks go away at a fresh level.
        std::size_t heights, index; // elements of each new array; none: the level stays
        std::vector<std::string> calls;
    };
    // In order: each step starts from the device state the steps before it left.
    const Step steps[] = {
        {"blocks arrive: the index held back follows them", 9, 0,
         {"texture 0 tri_displacement_tex 18", "texture 0 tri_displacement_index 20"}},
        {"a new index beside the blocks: at once", 0, 3, {"texture 0 tri_displacement_index 12"}},
        {"the blocks go, and a new index comes: the device lets go of the old one", ~std::size_t(0), 2,
         {"free 0 tri_displacement_tex", "free 0 tri_displacement_index"}},
        {"another index without blocks: nothing", 0, 4, {}},
        {"blocks again: the newest index with them", 6, 0,
         {"texture 0 tri_displacement_tex 12", "texture 0 tri_displacement_index 16"}},
    };
    RenderTargetData snapshot = start;
    std::uint64_t level = 1;
    for (const Step& step : steps)
    {
        // Built on the previous step's snapshot, not on the first one, so that an index given
        // while no blocks exist is still there when blocks return. The last step shows it: 6
        // heights give 12 bytes, and the 16 bytes of index are the 4 elements of the step before,
        // not the 2 of the third step.
        snapshot = nextSnapshot(snapshot, ++level, false);
        snapshot.displacement.changeLevel = level;
        // Turns the marker into a length of 0. The result is an empty array with a raised level,
        // which differs from leaving the old array in place.
        if (step.heights != 0)
            snapshot.displacement.heights = array<std::uint16_t>(step.heights == ~std::size_t(0) ? 0 : step.heights, level);
        if (step.index != 0)
            snapshot.displacement.index = array<std::uint32_t>(step.index, level);
        EXPECT_THAT(apply(snapshot), ElementsAreArray(step.calls)) << step.edit;
        EXPECT_EQ(thread.appliedChangeLevel(), level) << step.edit;
    }
}

// A failure stops the application at the failing part. What came before it counts as uploaded, and
// what follows stays due even if the next snapshot raises no level.
TEST_F(RenderThreadDataTest, FailedKernelUploadLeavesTheLaterPartsToTheNextSnapshot)
{
    device.failOn("kernel");
    const std::vector<std::string> partial = apply(first);
    // The device logs an operation before it answers, so the failed kernel call is itself the last
    // line and nothing after it was tried.
    EXPECT_EQ(partial.back(), "kernel 25");
    EXPECT_EQ(thread.renderStatus(), 7);
    EXPECT_EQ(thread.appliedChangeLevel(), 1u) << "the level is taken even after a failure";

    // An empty prefix makes the operations succeed again.
    device.failOn("");
    // The next snapshot is not a restarting one by itself, and nothing in it is newer.
    const std::vector<std::string> calls = apply(nextSnapshot(first, 2, false));
    // The list starts with the kernel again and leaves out the geometry arrays that got through
    // the first time. It also ends in "clear whole" although this snapshot does not ask for a
    // restart.
    const std::vector<std::string>& expected = kernelOnwardUploads();
    EXPECT_THAT(calls, ElementsAreArray(expected));
    EXPECT_EQ(thread.renderStatus(), 0);
}

// Covers a new film size arriving in a snapshot that has no post-processing record to go with it.
TEST_F(RenderThreadDataTest, FilmSizeChangeWithoutPostProcessingDataRestoresTheDefaults)
{
    apply(first);
    // Makes sure that the non-default value from completeSnapshot really arrived; without this,
    // the comparison with the defaults at the end would prove nothing.
    EXPECT_EQ(thread.postProcData().bloomPower, 2.0f);
    RenderTargetData snapshot = nextSnapshot(first, 2, true);
    snapshot.setting(SettingsPart::Resolution) = part(resolution(16, 16), 2);
    // A default-constructed reference holds no record. Post-processing is then set to 0x0 and not
    // to the new 16x16, and the thread's fields compare equal to default ones.
    snapshot.setting(SettingsPart::PostProc) = VersionedRef<RefCounter>();
    EXPECT_THAT(apply(snapshot), Contains("postProcessing 0x0"));
    EXPECT_TRUE(thread.postProcData().samePayload(PostProcSettingsFields()));
}

// A second hand-over must not lose the first. For each part the newer level wins, and a restart
// asked for by either snapshot is kept.
TEST_F(RenderThreadDataTest, TwoSnapshotsHandedOverBeforeApplyingAreMergedAndRestart)
{
    apply(first);
    RenderTargetData cameraEdit = nextSnapshot(first, 2, true);
    cameraEdit.setting(SettingsPart::Camera) = part(thinLensCamera(), 2);
    // Derived from the first snapshot, so its camera is still at level 1. The merge has to keep
    // level 2 from the camera edit instead of taking this later snapshot as a whole.
    RenderTargetData imagerEdit = nextSnapshot(first, 3, false);
    auto* imager = new ImagerSettingsData();
    imager->premultipliedAlpha = 1;
    imagerEdit.setting(SettingsPart::Imager) = part(imager, 3);

    device.clearCalls();
    thread.setRenderData(cameraEdit);
    thread.setRenderData(imagerEdit);
    EXPECT_EQ(thread.pendingState(), 1) << "the last hand-over decides the state";
    EXPECT_TRUE(thread.applyRenderData());
    EXPECT_FALSE(thread.applyRenderData()) << "one merged record";
    // The camera and the clear stem from the first hand-over, while the imager edit adds no device
    // call of its own.
    EXPECT_THAT(device.calls(), ElementsAre("camera 64x48", "clear whole"));
    EXPECT_EQ(thread.appliedChangeLevel(), 3u);
    EXPECT_EQ(thread.appliedData().setting(SettingsPart::Imager).level, 3u);
    EXPECT_EQ(thread.appliedData().setting(SettingsPart::Camera).level, 2u);
}

// Checks the flag that tells a running batch whether its samples are still wanted. The hand-over
// of a restarting snapshot raises it, and applying that snapshot lowers it again for the batch
// that follows.
TEST_F(RenderThreadDataTest, OnlyARestartingHandOverOrTheThreadsEndAbandonsTheBatchInFlight)
{
    apply(first);
    // Asked through the interface, the view that code interrupting a batch has of the thread.
    const RenderPassInterrupt& interrupt = thread;
    EXPECT_FALSE(interrupt.batchAbandoned());
    thread.setRenderData(nextSnapshot(first, 2, false));
    EXPECT_FALSE(interrupt.batchAbandoned()) << "an imager edit keeps the samples";
    EXPECT_TRUE(thread.applyRenderData());
    thread.setRenderData(nextSnapshot(first, 3, true));
    EXPECT_TRUE(interrupt.batchAbandoned()) << "a restart drops them";
    EXPECT_TRUE(thread.applyRenderData());
    EXPECT_FALSE(interrupt.batchAbandoned()) << "the restarted batch is not abandoned";
    // The exit signal counts without any pending snapshot. The thread was never started here; the
    // flag is read directly from the test thread.
    thread.signalThreadShouldExit();
    EXPECT_TRUE(interrupt.batchAbandoned());
}

// A partial snapshot has just some of the parts. It may be applied, but it must not mark the data
// as complete, clear the film or bring its subsampling of 4 into the view.
TEST_F(RenderThreadDataTest, PausedSnapshotKeepsTheViewAndDoesNotCompleteTheData)
{
    RenderTargetData paused;
    paused.changeLevel = 1;
    paused.partial = true;
    paused.options.subsampling = 4;
    paused.setting(SettingsPart::Imager) = part(new ImagerSettingsData(), 1);
    apply(paused);
    EXPECT_FALSE(thread.hasCompleteData());
    EXPECT_EQ(thread.view().subsamplingMode, 0u);
    EXPECT_THAT(device.calls(), Not(Contains("clear whole")));
}

// Follows the device set-up that comes before any scene, first when it succeeds and then with
// operations that fail at two different points.
TEST_F(RenderThreadDataTest, InitialisationUploadsTheTablesAndUnbindsAfterAFailure)
{
    {
        // The camera uploaded before any scene's is a sound one, not a reported error.
        NodesTestLog log;
        EXPECT_EQ(thread.initializeDevice(), 0);
        EXPECT_FALSE(NodesTestLog::contains("has no view direction")) << "a healthy start reports nothing";
    }
    // The table of permutations takes 4 bytes an entry. The hierarchy uploaded here goes to
    // context 1, whereas the scene's own arrays go to context 0, so the two uploads of bvh_tex do
    // not replace each other.
    EXPECT_THAT(device.calls(),
                ElementsAre("bind", "camera 0x0", "transferTables", "colorTables",
                            "texture 0 noiseperm_tex " + std::to_string(4 * SpectralTables::noiseEntries),
                            "texture 1 bvh_tex " + std::to_string(SpectralTables::bvhNodeBytes)));

    // If bind itself fails there is nothing to unbind, so the log ends there. A failure after it
    // must end with unbind. The prefix "bind" does not hit "unbind", because a record has to start
    // with the prefix.
    const struct
    {
        const char* failing;
        std::vector<std::string> calls;
    } cases[] = {
        {"bind", {"bind"}},
        {"colorTables", {"bind", "camera 0x0", "transferTables", "colorTables", "unbind"}},
    };
    for (const auto& c : cases)
    {
        device.clearCalls();
        device.failOn(c.failing);
        EXPECT_EQ(thread.initializeDevice(), 7) << c.failing;
        EXPECT_THAT(device.calls(), ElementsAreArray(c.calls)) << c.failing;
    }
}

// Starts two initialisations at the same time, since the tables are shared by the threads and must
// be neither built twice nor used half built.
TEST(RenderThreadInitialisation, TwoThreadsBuildTheSharedTablesOnce)
{
    TestTarget target;
    RecordingRenderDevice devices[2];
    ScriptedRenderThread first(devices[0], target.target);
    ScriptedRenderThread second(devices[1], target.target);
    // Starting from -1 makes a status that was never stored differ from the expected 0. The two
    // threads write separate elements, and join() comes before both are read.
    std::int32_t statuses[2] = {-1, -1};
    std::thread other([&] { statuses[1] = second.initializeDevice(); });
    statuses[0] = first.initializeDevice();
    other.join();
    EXPECT_EQ(statuses[0], 0);
    EXPECT_EQ(statuses[1], 0);
    EXPECT_EQ(spectralTablesBuildCount(), 1);
}
} // namespace renderThreadDataTest

namespace renderThreadHierarchyTest
{
using namespace renderThreadTest;

// Keeps the bytes of the last upload of the hierarchy's nodes and references.
class HierarchyKeepingDevice : public RecordingRenderDevice
{
public:
    // Copies the bytes, as the thread may lay the arrays out just for this call and the test
    // compares them afterwards. A null upload leaves the copy empty without doing arithmetic on
    // the null pointer. The copy is taken even when the recorded operation is then made to fail.
    bool setDataTexture(int context, int texture, const void* data, std::uint64_t bytes) override
    {
        const auto* from = static_cast<const std::uint8_t*>(data);
        if (texture == dataTexture::bvhNodes && context == 0)
            nodes.assign(from, from == nullptr ? from : from + bytes);
        if (texture == dataTexture::bvhIndices && context == 0)
            references.assign(from, from == nullptr ? from : from + bytes);
        return RecordingRenderDevice::setDataTexture(context, texture, data, bytes);
    }

    std::vector<std::uint8_t> nodes, references;
};

// Gives the raw object bytes, so the comparison is exact to the bit: nine 4-byte references become
// 36 bytes. It suits types that can be copied as plain memory.
template <typename T>
std::vector<std::uint8_t> bytesOf(const std::vector<T>& values)
{
    const auto* from = reinterpret_cast<const std::uint8_t*>(values.data());
    return std::vector<std::uint8_t>(from, from + values.size() * sizeof(T));
}

bool uploadsHierarchy(const std::vector<std::string>& calls)
{
    // Looks for the name with the space before it and ignores the start of the line, so that "free
    // 0 bvh_tex" counts as well as "texture 0 bvh_tex 64". A false result therefore rules out
    // frees too.
    for (const std::string& call : calls)
        if (call.find(" bvh_tex") != std::string::npos || call.find(" bvh_id_tex") != std::string::npos)
            return true;
    return false;
}

// Once every render thread uploaded the hierarchy, the host lets go of its arrays and the
// snapshots carry it packed. A thread that has not uploaded it (a late one, one whose upload
// failed, or one given a hierarchy of the other build at the same levels) lays it out again for
// its upload, the same bytes; one that has uploads nothing of it, and frees nothing.
TEST(RenderThreadHierarchy, AThreadLaysAHierarchyLetGoOfOutAgainOnlyWhereItHasNotUploadedIt)
{
    // The values differ from node to node so that a mixed-up order would show: node 2 gets a first
    // child of 3 and a second of ~4, which is -5.
    std::vector<Bvh::VNode> nodes(5);
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        nodes[i].childBounds[0][1] = {float(i), 2.0f, 3.5f};
        nodes[i].child[0] = int32_t(i + 1);
        nodes[i].child[1] = ~int32_t(2 * i);
    }
    const std::vector<std::uint32_t> references = {3, 1, 4, 1, 5, 9, 2, 6, 5};
    // The references replaced below keep the level 3 that completeSnapshot stamped, which is the
    // level the threads later report as uploaded.
    RenderTargetData held = completeSnapshot(3);
    held.geometry.bvhNodes.ref = new RefVector<Bvh::VNode>(nodes);
    held.geometry.primitiveRefs.ref = new RefVector<std::uint32_t>(references);
    GeometryData released = held.geometry;
    released.packedHierarchy = std::make_shared<const Bvh::PackedHierarchy>(nodes, references);
    RenderTargetData letGo = nextSnapshot(held, 4, true);
    // Must succeed and drop both references; otherwise the cases below would find the original
    // arrays and never need the packed form.
    ASSERT_TRUE(letGo.geometry.letGoOfHierarchyAs(released));
    ASSERT_FALSE(letGo.geometry.bvhNodes.ref || letGo.geometry.primitiveRefs.ref);
    // Geometry of another level must be refused, since its packed hierarchy may describe something
    // else. The call works on a temporary copy so that held keeps its arrays for the first uploads
    // below.
    GeometryData otherCompile = released;
    otherCompile.changeLevel = 5;
    EXPECT_FALSE(RenderTargetData(held).geometry.letGoOfHierarchyAs(otherCompile));

    struct Case
    {
        const char* name;
        bool uploadedBefore;
        const char* failingBefore;
        std::uint32_t fullBuild;
        bool uploads;
        // Looked at only in cases that upload beforehand. It is 0 after the failed upload, which
        // is what makes that thread upload the hierarchy later.
        std::uint64_t uploadedLevelBefore;
    };
    for (const Case& c : {Case{"a late thread", false, "", 0, true, 0},
                          Case{"a thread that uploaded it", true, "", 0, false, 3},
                          Case{"a thread whose upload failed", true, "texture 0 bvh_tex", 0, true, 0},
                          Case{"a thread that holds the other build", true, "", 1, true, 3}})
    {
        SCOPED_TRACE(c.name);
        TestTarget target;
        HierarchyKeepingDevice device;
        ScriptedRenderThread thread(device, target.target);
        if (c.uploadedBefore)
        {
            device.failOn(c.failingBefore);
            thread.setRenderData(held);
            thread.applyRenderData();
            EXPECT_EQ(thread.uploadedHierarchyLevel(), c.uploadedLevelBefore);
            device.failOn("");
        }
        device.clearCalls();
        // The first upload filled these with the same bytes. Without clearing them the comparison
        // would pass even if nothing were uploaded again.
        device.nodes.clear();
        device.references.clear();
        RenderTargetData snapshot = letGo;
        snapshot.geometry.fullBuild = c.fullBuild;
        // The other build comes with a newer geometry level, 4 instead of 3, while the uploaded
        // hierarchy is still expected to report level 3 at the end.
        snapshot.geometry.changeLevel = c.fullBuild != 0 ? 4 : 3;
        thread.setRenderData(snapshot);
        ASSERT_TRUE(thread.applyRenderData());
        EXPECT_EQ(uploadsHierarchy(device.calls()), c.uploads);
        if (c.uploads)
        {
            EXPECT_EQ(device.nodes, bytesOf(nodes));
            EXPECT_EQ(device.references, bytesOf(references));
        }
        EXPECT_EQ(thread.uploadedHierarchyLevel(), 3u);
        EXPECT_EQ(thread.renderStatus(), 0);
    }
}

// Records the arrays a device was offered to keep, by data texture.
class ArrayKeepingDevice : public RecordingRenderDevice
{
public:
    // Takes the offer by storing the owner, which keeps the array alive, and the address. It then
    // logs an ordinary upload, so the record reads the same as for a device that copies.
    bool shareDataTexture(int context, int texture, const RefPtr<RefCounter>& owner, const void* data,
                          std::uint64_t bytes) override
    {
        if (context == 0)
            kept[texture] = {owner, data};
        return RecordingRenderDevice::setDataTexture(context, texture, data, bytes);
    }

    std::map<int, std::pair<RefPtr<RefCounter>, const void*>> kept;
};

// A device that reads host memory in place is offered the snapshot's own arrays of the scene, not
// copies: it keeps them instead of device memory of its own.
TEST(RenderThreadHierarchy, TheSceneArraysAreOfferedToTheDeviceToKeep)
{
    TestTarget target;
    ArrayKeepingDevice device;
    ScriptedRenderThread thread(device, target.target);
    const RenderTargetData snapshot = completeSnapshot(3);
    thread.setRenderData(snapshot);
    ASSERT_TRUE(thread.applyRenderData());
    // The expected pointers are taken from the snapshot itself, which stays alive through the
    // loop. Owner and address are both compared: an equal address shows that no copy was made, an
    // equal owner that the right object is kept alive.
    const GeometryData& geometry = snapshot.geometry;
    const struct
    {
        int texture;
        const RefCounter* array;
        const void* data;
    } cases[] = {
        {dataTexture::primitives, geometry.primitiveData.ref.get(), geometry.primitiveData.ref->data()},
        {dataTexture::uvData, geometry.uvData.ref.get(), geometry.uvData.ref->data()},
        {dataTexture::bvhNodes, geometry.bvhNodes.ref.get(), geometry.bvhNodes.ref->data()},
        {dataTexture::bvhIndices, geometry.primitiveRefs.ref.get(), geometry.primitiveRefs.ref->data()},
        {dataTexture::instanceMatrices, geometry.instanceTransforms.ref.get(),
         geometry.instanceTransforms.ref->data()},
    };
    for (const auto& c : cases)
    {
        // Has to stop the test here, because operator[] on the map would insert an empty entry for
        // a missing texture.
        ASSERT_EQ(device.kept.count(c.texture), 1u) << dataTexture::name(dataTexture::Slot(c.texture));
        EXPECT_EQ(device.kept[c.texture].first.get(), c.array) << dataTexture::name(dataTexture::Slot(c.texture));
        EXPECT_EQ(device.kept[c.texture].second, c.data) << dataTexture::name(dataTexture::Slot(c.texture));
    }
    EXPECT_EQ(thread.renderStatus(), 0);
}
} // namespace renderThreadHierarchyTest
