#include "export/SharedMeshes.h"

#include <gtest/gtest.h>

#include <vector>

#include "export/ExportTestSupport.h"

namespace plugintest {

// Meshes of one digest and of digests that fall into the same slots, past the growths of the
// table: each take finds the mesh its match accepts, a mesh leaves with its last user, and a
// mesh added again while held keeps a single place.
TEST_F(ExportEngineTest, SharedMeshesFindEachMeshByItsDigestThroughGrowthAndRemovals)
{
    constexpr size_t kMeshes = 70;
    std::vector<KeptNode> meshes;
    SharedMeshes table;
    // Digests 5 and 5 + 64 k share the low bits; every third mesh has digest 5 itself.
    const auto digestOf = [](size_t i) { return i % 3 == 0 ? size_t(5) : size_t(5 + 64 * (i + 1)); };
    for (size_t i = 0; i < kMeshes; ++i)
    {
        meshes.emplace_back(Zizuza::ApiNode::create(NT_GEO_MESH, *root, true));
        table.add(digestOf(i), meshes.back());
    }
    ASSERT_EQ(table.meshCount(), kMeshes);
    const auto takeExactly = [&](size_t digest, const KeptNode& wanted) {
        return table.take(digest, [&](Zizuza::ApiNode* candidate) { return candidate == wanted.get(); });
    };
    for (size_t i = 0; i < kMeshes; ++i)
    {
        EXPECT_EQ(takeExactly(digestOf(i), meshes[i]), meshes[i].get()) << i;
        EXPECT_EQ(table.usersOf(meshes[i]), 2u) << i;
        EXPECT_EQ(takeExactly(digestOf(i) + 1, meshes[i]), nullptr) << "another digest: " << i;
    }
    for (size_t i = 0; i < kMeshes; i += 2)
    {
        EXPECT_FALSE(table.release(meshes[i])) << "one user is left: " << i;
        EXPECT_TRUE(table.release(meshes[i])) << "the last user: " << i;
        EXPECT_FALSE(table.holds(meshes[i])) << i;
    }
    for (size_t i = 0; i < kMeshes; ++i)
        EXPECT_EQ(takeExactly(digestOf(i), meshes[i]), i % 2 == 0 ? nullptr : meshes[i].get()) << i;

    // Held by three users and added again: one user, one place, gone with its release.
    const KeptNode& again = meshes[3];
    table.add(digestOf(3), again);
    EXPECT_EQ(table.usersOf(again), 1u);
    EXPECT_TRUE(table.release(again));
    EXPECT_EQ(takeExactly(digestOf(3), again), nullptr);
    size_t found = 0;
    table.take(5, [&](Zizuza::ApiNode*) {
        ++found;
        return false;
    });
    // Digest 5 is left to the odd multiples of 3 but mesh 3: 9, 15, ... 69.
    EXPECT_EQ(found, 11u);
}

// A mesh the engine deleted leaves the table with the first take of the next pass.
TEST_F(ExportEngineTest, SharedMeshesDropMeshesTheEngineDeleted)
{
    SharedMeshes table;
    const KeptNode kept = Zizuza::ApiNode::create(NT_GEO_MESH, *root, true);
    const KeptNode deleted = Zizuza::ApiNode::create(NT_GEO_MESH, *root, true);
    table.add(9, kept);
    table.add(9, deleted);
    deleted->destroy();
    table.beginPass();
    std::vector<Zizuza::ApiNode*> offered;
    EXPECT_EQ(table.take(9, [&](Zizuza::ApiNode* candidate) {
        offered.push_back(candidate);
        return false;
    }),
              nullptr);
    EXPECT_EQ(offered, std::vector<Zizuza::ApiNode*> {kept.get()});
    EXPECT_FALSE(table.holds(deleted));
    EXPECT_EQ(table.meshCount(), 1u);
}

} // namespace plugintest
