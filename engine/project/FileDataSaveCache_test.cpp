/*
 * Checks how nodes with in-memory pixels store them as files during a scene write. A small image
 * node type is registered for the tests, and each test creates nodes of it, calls storeFileData
 * and then reads back the node's file data and its filename and package attributes. One test saves
 * into a folder through a shared cache, the other into a package without a cache.
 */
#include "project/FileDataSaveCache.h"

#include <gtest/gtest.h>

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/TestNodeTypeIds.h"
#include "project/FileImage.h"
#include "project/Package.h"
#include "project/ProjectTestSupport.h"

namespace fileDataSaveCacheTest
{
constexpr NodeType imageNodeType = NodeType(testNodeTypeIds::FILE_DATA_IMAGE_NODE);

// An image node that holds its pixels in memory until a scene write saves them.
class ImageNode : public Node
{
public:
    using Node::Node;
    static Node* create(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool, bool configurePins,
                        Vec2f position)
    {
        return new ImageNode(info, owner, name, configurePins, position);
    }
    bool needsFileData() const override { return true; }
    RefPtr<ItemFileData> createFileData(std::string& name) override { return FileImage::createForSave(this, name); }
    bool followsFileData() const override { return true; }
};

const NodeInfo& imageNodeInfo()
{
    // Both tables are static because the node info is handed the attribute array as a pointer and
    // a count, so the array has to live as long as the info does.
    static const AttributeInfo attributes[] = {
        AttributeInfo(A_BUFFER, AT_BYTE, true, ""),
        AttributeInfo::makeInt2(A_SIZE, "", Zizuza::Vec2<int>{0, 0}),
        AttributeInfo::makeInt(A_TYPE, "", 0),
        AttributeInfo::makeBool(A_CAN_WRAP_X, "", false),
        AttributeInfo::makeBool(A_CAN_WRAP_Y, "", false),
        AttributeInfo::makeString(A_SOURCE_INFO, "", ""),
        AttributeInfo::makeFilename(A_FILENAME, "", A_PACKAGE),
        AttributeInfo::makeString(A_PACKAGE, "", ""),
    };
    static const NodeInfo info(imageNodeType, PT_TEXTURE, "", "Image", 0, 0, &ImageNode::create, nullptr, 0, attributes,
                               uint32_t(std::size(attributes)));
    return info;
}

class StoreFileDataTest : public liveGraphTest::LiveGraphTest
{
protected:
    // Builds a node holding a single LDR_RGBA pixel, so the array passed in needs 4 bytes. The
    // array is handed over by reference-counted pointer, which lets two nodes be given the very
    // same one.
    Node* imageNode(const std::string& name, const RefPtr<ConstRefArray<unsigned char>>& pixels)
    {
        // Called only for its side effect: the first call constructs the static node info, and
        // createNode below is given nothing but the type number to find it by.
        imageNodeInfo();
        Node* node = root->createNode(imageNodeType, 0, name, false, true, {0, 0});
        node->attributes().valueById(A_SIZE).setInt2(Zizuza::Vec2<int>{1, 1});
        node->attributes().valueById(A_TYPE).setInt(LDR_RGBA);
        node->attributes().valueById(A_BUFFER).setByteArray(pixels);
        return node;
    }
};

TEST_F(StoreFileDataTest, ItemsSharingPixelsShareOneSavedFile)
{
    projectTest::TemporaryFolder temp;
    const FileName scene(temp.folder);
    const unsigned char rgba[] = {1, 2, 3, 255};
    const RefPtr<ConstRefArray<unsigned char>> pixels = ConstRefArray<unsigned char>::copyOf(rgba, 4);
    Node* first = imageNode("wood", pixels);
    // Passing the same array object matters here, since the cache looks data up by its identity.
    Node* second = imageNode("copy", pixels);
    ASSERT_TRUE(first && second);
    FileDataSaveCache cache;
    first->storeFileData(&scene, nullptr, &cache);
    second->storeFileData(&scene, nullptr, &cache);
    ASSERT_TRUE(first->fileData());
    EXPECT_EQ(first->fileData().get(), second->fileData().get());
    const auto* shared = static_cast<const FileData*>(first->fileData().get());
    EXPECT_TRUE(shared->hasUser(first->fileDataUser()));
    EXPECT_TRUE(shared->hasUser(second->fileDataUser()));
    // The second node's own name is "copy", yet it ends up with wood.png, because the file was
    // named when the first node was saved.
    EXPECT_STREQ(first->attributes().valueById(A_FILENAME).getString(), (temp.folder + "/assets/wood.png").c_str());
    EXPECT_STREQ(second->attributes().valueById(A_FILENAME).getString(), (temp.folder + "/assets/wood.png").c_str());
    EXPECT_STREQ(first->attributes().valueById(A_PACKAGE).getString(), "");
    // An item that has file data already keeps it.
    const ItemFileData* kept = first->fileData().get();
    // Passing no cache rules out a cache hit as the reason for the unchanged pointer.
    first->storeFileData(&scene, nullptr, nullptr);
    EXPECT_EQ(first->fileData().get(), kept);
    // Both nodes are registered as users of one shared item, so each registration is taken back
    // separately.
    first->fileData()->removeUser(first->fileDataUser());
    second->fileData()->removeUser(second->fileDataUser());
}

TEST_F(StoreFileDataTest, PackagedSavesPointBothAttributesIntoThePackage)
{
    projectTest::TemporaryFolder temp;
    const unsigned char rgba[] = {9, 9, 9, 255};
    Node* node = imageNode("tile", ConstRefArray<unsigned char>::copyOf(rgba, 4));
    {
        // The inner block drops the test's package reference before the results are checked.
        RefPtr<Package> package = Package::open(temp.file("scene.drux"), Package::WRITE, false);
        ASSERT_TRUE(package);
        node->storeFileData(nullptr, package.get(), nullptr);
    }
    ASSERT_TRUE(node->fileData());
    // For a packaged save the filename is the path inside the package, and the package attribute
    // holds the package's own path on disk.
    EXPECT_STREQ(node->attributes().valueById(A_FILENAME).getString(), "assets/tile.png");
    EXPECT_STREQ(node->attributes().valueById(A_PACKAGE).getString(), temp.file("scene.drux").toString().c_str());
    node->fileData()->removeUser(node->fileDataUser());
}
} // namespace fileDataSaveCacheTest
