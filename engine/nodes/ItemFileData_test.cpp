/*
 * Checks that nodes sharing one file data record take and drop references to it, and that only
 * nodes which follow file data enter its set of users. A fake record exposes that set, and a
 * following and a plain node hold the same record. The test copies, destroys and re-points nodes,
 * then compares the reference count and the set.
 */
#include "nodes/ItemFileData.h"

#include <set>

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/TestNodeTypeIds.h"

namespace itemFileDataTest
{
using namespace liveGraphTest;

constexpr NodeType TF_USER = NodeType(testNodeTypeIds::FILE_DATA_USER);

// Stands in for the project layer's file data.
class FakeFileData : public ItemFileData
{
public:
    std::set<FileDataObserver*> users;
    void addUser(FileDataObserver* user) override { users.insert(user); }
    void removeUser(FileDataObserver* user) override { users.erase(user); }
};

// A node type that is told when its file data changes, as image and mesh nodes are.
class FileUserNode : public TestNode
{
public:
    using TestNode::TestNode;

    static Node* create(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool,
                        bool configurePins, Vec2f position)
    {
        return new FileUserNode(info, owner, name, configurePins, position);
    }

    // This override sets the node apart from a plain TestNode, which holds file data without
    // becoming a user.
    bool followsFileData() const override { return true; }
    void fileDataReplaced(const RefPtr<ItemFileData>&, const RefPtr<ItemFileData>& newItem) override
    {
        setFileData(newItem);
    }
};

const NodeInfo& fileUserInfo()
{
    static const NodeInfo info(TF_USER, PT_TEXTURE, "", "File user", 0, 0, &FileUserNode::create, nullptr, 0,
                               nullptr, 0);
    return info;
}

class ItemFileDataTest : public LiveGraphTest
{
};

TEST_F(ItemFileDataTest, CopiesShareTheDataAndUsersRegisterWithIt)
{
    // The type info must be constructed before a node of TF_USER can be created by its id.
    fileUserInfo();
    const RefPtr<FakeFileData> data(new FakeFileData);
    Node* user = node(*root, TF_USER, "user");
    TestNode* plain = node(*root, TV_FLOAT, "plain");
    user->setFileData(data);
    plain->setFileData(data);
    EXPECT_EQ(data->users, (std::set<FileDataObserver*>{user->fileDataUser()}))
        << "only items that observe file data are its users";
    // One reference each for the local pointer, user and plain; plain counts although it is not a
    // user.
    EXPECT_EQ(data->referenceCount(), 3);

    NodeItem* copy = root->copyItem(user, 0, nullptr, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->fileData(), RefPtr<ItemFileData>(data));
    EXPECT_EQ(data->users.count(copy->fileDataUser()), 1u);
    EXPECT_EQ(data->referenceCount(), 4);

    root->destroyItem(copy, false);
    root->destroyItem(plain, false);
    // The copy and plain each gave back one of the four references, leaving the local pointer and
    // user.
    EXPECT_EQ(data->referenceCount(), 2);
    EXPECT_EQ(data->users, (std::set<FileDataObserver*>{user->fileDataUser()}))
        << "a destroyed user leaves the set, so the data never tells a freed item";

    const RefPtr<FakeFileData> newer(new FakeFileData);
    user->setFileData(newer);
    // Re-pointing the node takes it out of the old record's set; the local pointer keeps that
    // record alive to be inspected.
    EXPECT_TRUE(data->users.empty());
    EXPECT_EQ(newer->users.size(), 1u);
    root->destroyItem(user, false);
    EXPECT_TRUE(newer->users.empty());
}
} // namespace itemFileDataTest
