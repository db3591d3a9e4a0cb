/*
 * Drives geometry keys through their whole life: a small triangle mesh gives a probe, assigning
 * the probe to a handle finds or creates an entry in a table shared by the whole process, and
 * releasing or destroying handles lets the entry go. The tests watch this through entry counts,
 * use counts, geometry ids and the addresses of value records and arrays. As the table is shared,
 * counts are compared with one taken earlier in the same test, not with zero. Probes borrow from
 * their mesh, so they are mostly temporaries used within a single statement.
 */
#include "geometry/scene/MeshGeometryKey.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <vector>

#include "import/GeometryImportPreferences.h"
#include "nodes/AttributeContainer.h"
#include "nodes/DataAttributeInfos.h"
#include "nodes/EngineVersion.h"
#include "nodes/RegularAnimator.h"
#include "shaders/DisplacementMaterialData.h"

namespace meshGeometryKeyTest
{
using Vec3f = Zizuza::Vec3<float>;

// Source geometry of one triangle. Arrays count by identity, so two meshes built with the same x
// are still different geometries until shareInto makes them hold the same array objects.
struct Mesh
{
    AttributeContainer attributes{meshAttributeInfos().layoutForVersion(currentEngineVersion)};

    explicit Mesh(float x = 0.0f)
    {
        // Only the first corner depends on x, which lets a test recognise by value whose vertices
        // it reads back. copyOf makes a new array object, so the local array may go.
        const Vec3f vertices[] = {{x, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        attributes.valueById(A_VERTICES).setFloat3Array(ConstRefArray<Vec3f>::copyOf(vertices, 3));
        const int counts[] = {3};
        attributes.valueById(A_VERTICES_PER_POLY).setIntArray(ConstRefArray<int>::copyOf(counts, 1));
    }
    // A second node sharing every array of this one.
    void shareInto(Mesh& other) const { other.attributes.assignMatching(attributes); }
    // Puts the geometry in motion, which makes the shutter times part of its identity. There is
    // one speed for each of the three polygon corners.
    void setSpeeds()
    {
        const Vec3f speeds[] = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
        attributes.valueById(A_POLY_VERTEX_SPEED).setFloat3Array(ConstRefArray<Vec3f>::copyOf(speeds, 3));
    }
};

// The returned probe points into the mesh and the given tables, so these must outlive it. Without
// the optional arguments it has a shutter of 0 to 0 and no slot tables.
MeshGeometryKey probeOf(const Mesh& mesh, float open = 0.0f, float close = 0.0f,
                        const DisplacementMaterialData* displacement = nullptr, const uint8_t* rounded = nullptr)
{
    MeshGeometryKey probe;
    probe.init(mesh.attributes, displacement, rounded, open, close);
    return probe;
}

// One material slot's displacement that counts as enabled. It carries a pixel array too, so a test
// can check that a stored copy still has its pixels after this record is gone.
DisplacementMaterialData enabledDisplacement()
{
    DisplacementMaterialData data;
    data.enabled = 1;
    data.amount = 0.5f;
    const unsigned char pixels[] = {1, 2, 3, 4};
    data.pixels = ConstRefArray<unsigned char>::copyOf(pixels, 4);
    return data;
}
} // namespace meshGeometryKeyTest

using namespace meshGeometryKeyTest;

TEST(MeshGeometryKey, MeshesSharingArraysShareOneEntryUntilTheLastRelease)
{
    const size_t before = MeshGeometryKey::entryCount();
    Mesh a, b;
    // Replaces the arrays b was built with by a's array objects. Without this the two meshes would
    // be two geometries and the count below would rise by 2.
    a.shareInto(b);
    MeshGeometryKey first, second;
    first.assign(probeOf(a));
    second.assign(probeOf(b));
    EXPECT_EQ(MeshGeometryKey::entryCount(), before + 1);
    EXPECT_EQ(first.geometryId(), second.geometryId());
    EXPECT_EQ(first.useCount(), 2);
    // Uses go from 2 to 1, so the entry has to stay for the second handle; only the release after
    // it takes the count back to the start.
    first.release();
    EXPECT_TRUE(first.isEmpty());
    EXPECT_EQ(MeshGeometryKey::entryCount(), before + 1);
    second.release();
    EXPECT_EQ(MeshGeometryKey::entryCount(), before);
}

// A handle keeps its entry's address (its stored attributes, its value record) while the table
// grows past many rehashes and other entries leave it.
TEST(MeshGeometryKey, HandlesKeepTheirEntriesWhileTheTableGrowsAndShrinks)
{
    const size_t before = MeshGeometryKey::entryCount();
    // The x of -1 occurs in none of the other meshes, whose x runs from 0 to 1999, so a read that
    // lands in a wrong entry shows up as a wrong value.
    Mesh kept(-1.0f);
    MeshGeometryKey handle;
    handle.assign(probeOf(kept));
    // A plain pointer into the entry, valid only while some handle uses it. It is kept across the
    // growth below to prove that entries do not move.
    MeshGeometryValue* value = handle.value();
    ASSERT_NE(value, nullptr);
    // Writes something into the record that can be read back later. The container made for the
    // read ends with this statement, but the array lives on through the reference kept in
    // verticesOpen.
    value->verticesOpen = MeshGeometryAttributes(handle)->valueById(A_VERTICES).getFloat3Array();

    std::vector<std::unique_ptr<Mesh>> others;
    // Sized up front with empty keys, so the vector does not reallocate and copy handles while the
    // entries are being created.
    std::vector<MeshGeometryKey> handles(2000);
    for (size_t i = 0; i < handles.size(); ++i)
    {
        others.push_back(std::make_unique<Mesh>(float(i)));
        handles[i].assign(probeOf(*others.back()));
    }
    EXPECT_EQ(MeshGeometryKey::entryCount(), before + 1 + handles.size());
    // Frees the 1000 entries with even index and leaves gaps throughout the table. The odd ones
    // stay, which is why handles[1] can still be read at the end.
    for (size_t i = 0; i < handles.size(); i += 2)
        handles[i].release();

    EXPECT_EQ(MeshGeometryAttributes(handle)->find(A_VERTICES)->storage.array,
              kept.attributes.find(A_VERTICES)->storage.array);
    EXPECT_EQ(handle.value(), value);
    EXPECT_EQ(handle.useCount(), 1);
    EXPECT_EQ((*value->verticesOpen)[0].x, -1.0f);
    // A lookup from scratch after the growth and the removals: it must reach the old entry, with
    // the same id and record, and not create a second one.
    MeshGeometryKey again;
    again.assign(probeOf(kept));
    EXPECT_EQ(again.geometryId(), handle.geometryId());
    EXPECT_EQ(again.value(), value);
    // handles[1] was made from the mesh with x = 1, so its entry must still show that vertex after
    // its neighbours 0 and 2 have left.
    EXPECT_EQ(MeshGeometryAttributes(handles[1])->valueById(A_VERTICES).getFloat3Array()->data()[0].x, 1.0f);
}

TEST(MeshGeometryKey, ShutterTimesCountOnlyForGeometryInMotion)
{
    Mesh still;
    EXPECT_EQ(probeOf(still, 0.0f, 0.5f), probeOf(still, 0.2f, 0.7f));
    // Negative and positive zero compare equal but differ in their bits, so hashing the raw bits
    // of the shutter would give one geometry two hashes.
    EXPECT_EQ(probeOf(still, -0.0f, 0.0f).hash(), probeOf(still, 0.0f, 0.0f).hash());
    Mesh moving;
    moving.setSpeeds();
    EXPECT_NE(probeOf(moving, 0.0f, 0.5f), probeOf(moving, 0.2f, 0.7f));
    EXPECT_EQ(probeOf(moving, 0.0f, 0.5f), probeOf(moving, 0.0f, 0.5f));
    // A NaN shutter never matches, not even itself.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NE(probeOf(moving, nan, 0.5f), probeOf(moving, nan, 0.5f));

    // Stored: each shutter of geometry in motion has an entry of its own, which its handles
    // report and later probes of that shutter find.
    MeshGeometryKey early, late, lateAgain, stillEarly, stillLate;
    // The moving mesh ends up with two entries although its arrays are the same: one for 0 to 0.5,
    // and one for 0.2 to 0.7 that late and lateAgain share, hence its use count of 2.
    early.assign(probeOf(moving, 0.0f, 0.5f));
    late.assign(probeOf(moving, 0.2f, 0.7f));
    lateAgain.assign(probeOf(moving, 0.2f, 0.7f));
    EXPECT_NE(early.geometryId(), late.geometryId());
    EXPECT_EQ(lateAgain.geometryId(), late.geometryId());
    EXPECT_EQ(lateAgain.useCount(), 2);
    EXPECT_EQ(early.shutterOpen(), 0.0f);
    EXPECT_EQ(early.shutterClose(), 0.5f);
    EXPECT_EQ(lateAgain.shutterOpen(), 0.2f);
    EXPECT_EQ(lateAgain.shutterClose(), 0.7f);
    // Without motion the second shutter joins the first one's entry, so a compiled mesh is not
    // built again just because the shutter changed.
    stillEarly.assign(probeOf(still, 0.0f, 0.5f));
    stillLate.assign(probeOf(still, 0.2f, 0.7f));
    EXPECT_EQ(stillLate.geometryId(), stillEarly.geometryId());
}

TEST(MeshGeometryKey, DisplacementAndRoundedEdgesMakeOtherGeometry)
{
    Mesh mesh;
    const DisplacementMaterialData displaced = enabledDisplacement();
    // Left as constructed, so the slot is present but its displacement is not enabled.
    const DisplacementMaterialData disabled;
    EXPECT_NE(probeOf(mesh), probeOf(mesh, 0, 0, &displaced));
    // A slot without enabled displacement is no displacement at all.
    EXPECT_EQ(probeOf(mesh), probeOf(mesh, 0, 0, &disabled));
    // A table in which no slot is rounded is dropped when the probe is filled: roundedEdges() then
    // gives null, and the key equals one that was given no table.
    const uint8_t noRounding[] = {0};
    const uint8_t rounding[] = {1};
    EXPECT_EQ(probeOf(mesh), probeOf(mesh, 0, 0, nullptr, noRounding));
    EXPECT_EQ(probeOf(mesh, 0, 0, nullptr, noRounding).roundedEdges(), nullptr);
    EXPECT_NE(probeOf(mesh), probeOf(mesh, 0, 0, nullptr, rounding));

    // The stored key owns copies: the caller's tables may go.
    MeshGeometryKey handle;
    {
        // The table lives only in this block, so the reads after it can succeed only from the
        // entry's own copy.
        DisplacementMaterialData table[] = {enabledDisplacement()};
        handle.assign(probeOf(mesh, 0, 0, table));
    }
    ASSERT_NE(handle.displacement(), nullptr);
    EXPECT_FLOAT_EQ(handle.displacement()[0].amount, 0.5f);
    EXPECT_NE(handle.displacement()[0].pixels, nullptr);
}

// The compile reads the stored copy's settings: each one is part of the identity, by value. A
// container without a setting stands for its default, and a NaN setting still equals itself.
TEST(MeshGeometryKey, SettingsAreComparedByValue)
{
    // Both are static and infos comes first, since nodeInfos is built from a pointer into it;
    // statics are destroyed in reverse order, so infos outlives nodeInfos.
    static const std::vector<AttributeInfo> infos = joinAttributeInfos(
        {&meshAttributeInfos(), &geometryImportAttributeInfos(), &objImportAttributeInfos()});
    static const AttributeInfoSet nodeInfos(infos.data(), uint32_t(infos.size()));
    Mesh plain;
    AttributeContainer node(nodeInfos.layoutForVersion(currentEngineVersion));
    // The node now holds plain's array objects and, beyond what plain has, the import settings at
    // their defaults. Its key must therefore equal plain's, hash included.
    node.assignMatching(plain.attributes);
    MeshGeometryKey probe;
    probe.init(node, nullptr, nullptr, 0.0f, 0.0f);
    EXPECT_EQ(probe, probeOf(plain));
    EXPECT_EQ(probe.hash(), probeOf(plain).hash());

    // Every edit moves one setting away from its default, so each row must give a key that differs
    // from the unedited node. The smoothing angle becomes NaN to show that settings, unlike
    // shutter times, still match themselves then.
    const struct
    {
        AttributeId id;
        std::function<void(AttributeValue&)> edit;
    } settings[] = {
        {A_SUBD_LEVEL, [](AttributeValue& v) { v.setInt(2); }},
        {A_SUBD_SCHEME, [](AttributeValue& v) { v.setInt(subDivSchemeType::LOOP); }},
        {A_SUBD_SHARPNESS, [](AttributeValue& v) { v.setFloat(0.5f); }},
        {A_SUBD_BOUND_INTERP, [](AttributeValue& v) { v.setInt(subDivInterpolateBoundary::NONE); }},
        {A_SUBD_FVR_BOUND_INTERP, [](AttributeValue& v) { v.setInt(subDivInterpolateBoundary::ALWAYSSHARP); }},
        {A_SUBD_FVR_PROPAGATE_CORNERS, [](AttributeValue& v) { v.setBool(true); }},
        {A_WINDING_ORDER, [](AttributeValue& v) { v.setInt(windingOrder::CLOCKWISE); }},
        {A_GEOIMP_MAX_SMOOTH_ANGLE, [](AttributeValue& v) { v.setFloat(std::numeric_limits<float>::quiet_NaN()); }},
        {A_GEOIMP_SCALE_UNIT, [](AttributeValue& v) { v.setInt(geometryImportScale::CENTIMETERS); }},
        {A_CONSTANT_TOPOLOGY, [](AttributeValue& v) { v.setBool(true); }},
    };
    for (const auto& setting : settings)
    {
        SCOPED_TRACE(setting.id);
        // Copying the node keeps its array objects, which leaves the edited setting as the only
        // difference between the two keys.
        AttributeContainer edited(node);
        setting.edit(edited.valueById(setting.id));
        MeshGeometryKey editedProbe;
        editedProbe.init(edited, nullptr, nullptr, 0.0f, 0.0f);
        EXPECT_NE(editedProbe, probe);
        // The hash is checked apart from the comparison: a setting left out of the hash would
        // still make the keys unequal, and the line above would not notice.
        EXPECT_NE(editedProbe.hash(), probe.hash());

        MeshGeometryKey handle;
        handle.assign(editedProbe);
        const int32_t id = handle.geometryId();
        // Assigning the same probe again must find the entry just made. For the NaN angle this
        // fails if settings are compared as floats, since the handle would then move to a new
        // entry with a new id.
        handle.assign(editedProbe);
        EXPECT_EQ(handle.geometryId(), id);
        EXPECT_EQ(handle.useCount(), 1);
        // The stored copy keeps the edited setting for the compile to read.
        const MeshGeometryAttributes read(handle);
        const AttributeValue& stored = MeshGeometryKey::storedSetting(*read, setting.id);
        // Compares bytes, because a NaN read back as a float is unequal to itself even when it was
        // stored correctly.
        EXPECT_EQ(std::memcmp(&stored.storage, &edited.valueById(setting.id).storage, sizeof stored.storage), 0);
        // The edited geometry must not be found under the default settings; no handle here was
        // assigned from plain, so its lookup has to come back null.
        EXPECT_EQ(probeOf(plain).value(), nullptr);
    }
}

TEST(MeshGeometryKey, AssigningAnEqualProbeKeepsTheEntryAndItsUses)
{
    Mesh mesh;
    MeshGeometryKey handle;
    handle.assign(probeOf(mesh));
    const int32_t id = handle.geometryId();
    MeshGeometryValue* value = handle.value();
    // The handle already uses this entry, so its use is kept and not counted twice: the count
    // stays at 1, and the value record survives with what was compiled into it.
    handle.assign(probeOf(mesh));
    EXPECT_EQ(handle.useCount(), 1);
    EXPECT_EQ(handle.geometryId(), id);
    EXPECT_EQ(handle.value(), value);

    // New arrays are new geometry: the old entry goes with its last use.
    const size_t count = MeshGeometryKey::entryCount();
    // One entry leaves and one is created, so the count is the same before and after. The new id
    // is larger than the old one, so the freed id is not handed out again.
    Mesh other(5.0f);
    handle.assign(probeOf(other));
    EXPECT_EQ(MeshGeometryKey::entryCount(), count);
    EXPECT_GT(handle.geometryId(), id);
}

TEST(MeshGeometryKey, StoredKeysAreNumberedInCreationOrder)
{
    Mesh a(1.0f), b(2.0f), c(3.0f);
    MeshGeometryKey ka, kb, kc;
    ka.assign(probeOf(a));
    kb.assign(probeOf(b));
    kc.assign(probeOf(c));
    // Ids go up by exactly 1 only if nothing else creates an entry between these assignments.
    EXPECT_EQ(kb.geometryId(), ka.geometryId() + 1);
    EXPECT_EQ(kc.geometryId(), kb.geometryId() + 1);
    // A probe reports 0 even though a's entry exists at this point, as only handles carry an id.
    EXPECT_EQ(probeOf(a).geometryId(), 0);
}

TEST(MeshGeometryKey, CopiesAndAssignmentsCountUsesSymmetrically)
{
    const size_t before = MeshGeometryKey::entryCount();
    Mesh a(1.0f), b(2.0f);
    MeshGeometryKey ka, kb;
    ka.assign(probeOf(a));
    kb.assign(probeOf(b));
    {
        MeshGeometryKey copy(ka);
        EXPECT_EQ(ka.useCount(), 2);
        copy = kb; // leaves a's entry, joins b's
        EXPECT_EQ(ka.useCount(), 1);
        EXPECT_EQ(kb.useCount(), 2);
        copy = kb; // the same entry: no change
        EXPECT_EQ(kb.useCount(), 2);
        // Assigning a key to itself must leave the count alone.
        copy = copy;
        EXPECT_EQ(kb.useCount(), 2);
    }
    // The copy was destroyed at the end of the block and gave its use back, so only kb is left on
    // b's entry.
    EXPECT_EQ(kb.useCount(), 1);
    // Assigning the empty key works like a release: it was the last use of a's entry, so only b's
    // remains above the starting count.
    ka = MeshGeometryKey();
    EXPECT_EQ(MeshGeometryKey::entryCount(), before + 1);
    // Here the entry has a single use, so dropping the old use before taking the new one would
    // remove it, and the key would go on pointing at a destroyed entry.
    kb = kb;
    kb.release();
    EXPECT_EQ(MeshGeometryKey::entryCount(), before);
}

TEST(MeshGeometryKey, ValueOfAGeometryWithoutEntryCreatesNothing)
{
    Mesh mesh;
    const size_t before = MeshGeometryKey::entryCount();
    // A probe has no entry pointer, so this is a lookup in the table. It must not insert anything
    // on a miss, which the unchanged count confirms.
    EXPECT_EQ(probeOf(mesh).value(), nullptr);
    EXPECT_EQ(MeshGeometryKey().value(), nullptr);
    EXPECT_EQ(MeshGeometryKey::entryCount(), before);

    MeshGeometryKey handle;
    handle.assign(probeOf(mesh));
    ASSERT_NE(handle.value(), nullptr);
    // A probe of the same geometry finds the handle's entry.
    EXPECT_EQ(probeOf(mesh).value(), handle.value());
}

TEST(MeshGeometryKey, StoredContainerSharesArraysAndAnimators)
{
    Mesh mesh;
    // Set before the handle is assigned, as the entry keeps the time the container has at that
    // moment.
    mesh.attributes.time = 2.0f;
    MeshGeometryKey handle;
    handle.assign(probeOf(mesh));
    const MeshGeometryAttributes read(handle);
    const AttributeContainer& stored = *read;
    // The read gives a container of its own, not the mesh's, yet its vertices are the very same
    // array object.
    EXPECT_NE(&stored, &mesh.attributes);
    EXPECT_EQ(stored.find(A_VERTICES)->storage.array, mesh.attributes.find(A_VERTICES)->storage.array);
    EXPECT_FLOAT_EQ(stored.time, 2.0f);
    EXPECT_EQ(MeshGeometryKey::storedSetting(stored, A_WINDING_ORDER).getInt(), 1);
    EXPECT_EQ(MeshGeometryKey::storedSetting(stored, A_GEOIMP_SCALE_UNIT).getInt(),
              geometryImportScale::METERS);
}

// The stored copy leaves out the arrays a geometry lacks and the settings at their defaults; a
// geometry that has them keeps them, and the full copy has every attribute again.
TEST(MeshGeometryKey, StoredCopiesLeaveOutWhatStandsForTheDefault)
{
    Mesh plain(0.0f);
    Mesh withNormals(1.0f);
    const Vec3f normals[] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    withNormals.attributes.valueById(A_NORMALS).setFloat3Array(ConstRefArray<Vec3f>::copyOf(normals, 3));
    withNormals.attributes.valueById(A_CONSTANT_TOPOLOGY).setBool(true);
    MeshGeometryKey withNormalsHandle, plainHandle;
    withNormalsHandle.assign(probeOf(withNormals));
    plainHandle.assign(probeOf(plain));

    // Both reads are alive together, one without normals and one with them, so the two layouts
    // must not disturb each other.
    const MeshGeometryAttributes readA(plainHandle), readB(withNormalsHandle);
    const AttributeContainer& a = *readA;
    const AttributeContainer& b = *readB;
    EXPECT_EQ(a.find(A_NORMALS), nullptr);
    EXPECT_EQ(a.find(A_CONSTANT_TOPOLOGY), nullptr);
    // The attribute is missing from this container, so storedSetting falls back to the default;
    // find alone would give null here.
    EXPECT_FALSE(MeshGeometryKey::storedSetting(a, A_CONSTANT_TOPOLOGY).getBool());
    ASSERT_NE(b.find(A_NORMALS), nullptr);
    EXPECT_EQ(b.find(A_NORMALS)->getFloat3Array()->size(), 3u);
    EXPECT_TRUE(MeshGeometryKey::storedSetting(b, A_CONSTANT_TOPOLOGY).getBool());

    const std::unique_ptr<AttributeContainer> full = MeshGeometryKey::fullCopyOf(a);
    ASSERT_NE(full->find(A_WINDING_ORDER), nullptr);
    EXPECT_EQ(full->find(A_WINDING_ORDER)->getInt(), int(windingOrder::COUNTERCLOCKWISE));
    ASSERT_NE(full->find(A_NORMALS), nullptr);
    // A left-out array returns as an empty array and not as a null pointer, so code that works on
    // a full copy can ask for its size without a null check.
    EXPECT_TRUE(full->find(A_NORMALS)->getFloat3Array()->empty());
    EXPECT_EQ(full->find(A_VERTICES)->storage.array, a.find(A_VERTICES)->storage.array);
}

// A handle's attributes read as its source had them when it was stored, whatever the source does
// afterwards: the same array objects under the same ids, the same animators, settings and time;
// a probe of those attributes finds the entry again, and the entry's last release gives back
// every reference it took.
TEST(MeshGeometryKey, StoredAttributesReadAsTheSourceHadThem)
{
    using meshGeometryKeyTest::Mesh;
    const Vec3f three[] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    const int corners[] = {0, 1, 2};
    const auto withArrays = [&](AttributeContainer& a) {
        a.valueById(A_NORMALS).setFloat3Array(ConstRefArray<Vec3f>::copyOf(three, 3));
        a.valueById(A_UVWS_2).setFloat3Array(ConstRefArray<Vec3f>::copyOf(three, 3));
        a.valueById(A_POLY_VERTEX_INDICES).setIntArray(ConstRefArray<int>::copyOf(corners, 3));
        a.valueById(A_POLY_MATERIAL_INDICES).setIntArray(ConstRefArray<int>::copyOf(corners, 1));
        const char* names[] = {"red", "blue"};
        a.valueById(A_MATERIAL_NAMES).setStringArray(copyStringArray(names, 2));
    };
    const auto withSetting = [](AttributeContainer& a) { a.valueById(A_SUBD_LEVEL).setInt(2); };
    // Six points over the two times 0 and 1 make three for each time, one for each vertex of the
    // triangle.
    const auto withAnimator = [&](AttributeContainer& a) {
        RefPtr<RegularAnimator> animator(new RegularAnimator(std::vector<float>{0, 1}, 0));
        const Vec3f samples[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}};
        animator->setArrayValues(ConstRefArray<Vec3f>::copyOf(samples, 6), 2);
        a.valueById(A_VERTICES).setAnimator(animator.get(), 0.0f);
    };
    const auto withTime = [](AttributeContainer& a) { a.time = 2.0f; };
    const struct
    {
        const char* name;
        std::vector<std::function<void(AttributeContainer&)>> edits;
    } cases[] = {
        {"plain", {}},
        {"arrays", {withArrays}},
        {"setting", {withSetting, withArrays}},
        {"animated vertices", {withArrays, withAnimator}},
        {"time", {withTime}},
        {"everything", {withArrays, withSetting, withAnimator, withTime}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Held by pointer so that it can be destroyed in the middle of the test, while the handle
        // lives on.
        auto source = std::make_unique<Mesh>(7.0f);
        for (const auto& edit : c.edits)
            edit(source->attributes);
        // Copied after the edits, so it shares the source's arrays and animators and serves as the
        // expected state once the source is gone.
        const AttributeContainer snapshot(source->attributes);
        const RefCounter* vertices = snapshot.find(A_VERTICES)->storage.array;
        // The count the vertex array should return to. If only the source and the snapshot hold
        // it, this is 2 - 1 = 1; taking it before the handle exists leaves out the entry's own
        // references.
        const int32_t referencesOfOthers = vertices->referenceCount() - 1; // less the source's
        {
            MeshGeometryKey handle;
            handle.assign(probeOf(*source));
            // From here on the entry must live on its own references; had it only borrowed from
            // the source, the reads below would touch freed arrays.
            source.reset();

            const MeshGeometryAttributes read(handle);
            ASSERT_TRUE(read);
            EXPECT_EQ(read->time, snapshot.time);
            // The loop walks a full copy because the stored container lacks whatever is at its
            // default, and those attributes have to be checked as well.
            const std::unique_ptr<AttributeContainer> full = MeshGeometryKey::fullCopyOf(*read);
            for (uint32_t i = 0; i < full->count(); ++i)
            {
                const AttributeValue& got = full->at(i);
                // Null when the snapshot's layout has no such attribute. The expected state is
                // then the default: no animator, no array, or the value a fresh attribute starts
                // with.
                const AttributeValue* had = snapshot.find(got.info->id);
                SCOPED_TRACE(got.info->id);
                EXPECT_EQ(got.animator.get(), had ? had->animator.get() : nullptr);
                if (got.info->isArray)
                {
                    EXPECT_EQ(got.storage.array, had ? had->storage.array : nullptr);
                    continue;
                }
                // Comparing the written text covers single values of different types without a
                // case for each of them.
                std::ostringstream gotText, hadText;
                got.writeText(gotText);
                (had ? *had : AttributeValue(got.info.get())).writeText(hadText);
                EXPECT_EQ(gotText.str(), hadText.str());
            }
            MeshGeometryKey again;
            // Same arrays, no slot tables and a shutter of 0 to 0, just as in the probe the handle
            // was assigned from, so the two must be equal although one is a probe and the other a
            // handle.
            again.init(snapshot, nullptr, nullptr, 0.0f, 0.0f);
            EXPECT_EQ(again, handle);
            // Turns the probe into a handle. A copy is passed, so the key being read is not the
            // one being overwritten.
            again.assign(MeshGeometryKey(again));
            EXPECT_EQ(again.geometryId(), handle.geometryId());
            EXPECT_EQ(handle.useCount(), 2);
        }
        // The block's end destroyed both handles, the read and the full copy. A count above the
        // expected one would mean a leaked reference, and one below it a reference released twice.
        EXPECT_EQ(vertices->referenceCount(), referencesOfOthers);
    }
}
