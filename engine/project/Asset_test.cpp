#include "project/Asset.h"
#include "project/SceneAsset.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <limits>
#include <juce_cryptography/juce_cryptography.h>

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/RootNodeGraph.h"
#include "project/ProjectTestSupport.h"
#include "project/SceneFileTestSupport.h"

namespace assetTest
{
using namespace sceneFileTest;

// Digests of "hello\n" as md5sum and sha256sum print them.
const std::string helloMd5 = "b1946ac92492d2347c6235b4d2611184";
const std::string helloSha256 = "5891b5b522d5df086d0ff0b110fbd9d21bb4fc7163af34d08286a2e846f6be03";

std::shared_ptr<Asset> memoryAsset(const std::string& name, const std::string& bytes, NodeItem* user = nullptr)
{
    return std::make_shared<Asset>(name, user,
                                   std::make_shared<juce::MemoryInputStream>(bytes.data(), bytes.size(), true));
}

std::string readAll(juce::InputStream& stream)
{
    stream.setPosition(0);
    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock(bytes);
    stream.setPosition(0);
    return std::string(static_cast<const char*>(bytes.getData()), bytes.getSize());
}

std::string gunzip(juce::InputStream& stream)
{
    stream.setPosition(0);
    juce::GZIPDecompressorInputStream inflated(&stream, false, juce::GZIPDecompressorInputStream::gzipFormat);
    const std::string text = inflated.readEntireStreamAsString().toStdString();
    stream.setPosition(0);
    return text;
}

TEST(Asset, OnlyTheFiveTextLikeExtensionsAreCompressed)
{
    const std::pair<const char*, bool> cases[] = {
        {"mesh.obj", true},      {"MESH.OBJ", false},         {"table.csv", true},  {"notes.txt", true},
        {"scene.abc", true},     {"layers.psd", true},        {"wood.png", false},  {"README", false},
        {"dir.obj/file", false}, {"archive.tar.obj", true},   {"", true},           {"x.objx", false},
    };
    for (const auto& [name, compressible] : cases)
        EXPECT_EQ(memoryAsset(name, "")->isCompressible(), compressible) << name;
}

TEST(Asset, ContentAddressedNamesKeepTheLastExtensionInLowerCase)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/textures/Wood.PNG", ".png"}, {"/a.b/noextension", ""}, {"mesh.Tar.OBJ", ".obj"}, {"plain", ""},
    };
    for (const auto& [name, extension] : cases)
        EXPECT_EQ(memoryAsset(name, "hello\n")->contentAddressedName(), helloSha256 + extension) << name;
}

TEST(Asset, CompressedUploadsCarryTheDigestOfTheSentBytes)
{
    const std::string text = std::string(2000, 'v') + "hello\n";
    const std::shared_ptr<Asset> mesh = memoryAsset("spider.obj", text);
    // Asking for the MD5 first prepares the upload stream.
    const std::string md5 = mesh->md5();
    ASSERT_TRUE(mesh->isCompressed());
    const std::shared_ptr<juce::InputStream> upload = mesh->uploadStream();
    EXPECT_EQ(gunzip(*upload), text);
    const std::string sent = readAll(*upload);
    EXPECT_EQ(md5, juce::MD5(sent.data(), sent.size()).toHexString().toStdString());
    EXPECT_EQ(mesh->uploadSize(), sent.size());
    EXPECT_EQ(mesh->sourceSize(), text.size());
    EXPECT_FLOAT_EQ(mesh->compressionRatio(), float(double(text.size()) / double(sent.size())));
    EXPECT_EQ(mesh->sha256(), juce::SHA256(text.data(), text.size()).toHexString().toStdString());

    const std::shared_ptr<Asset> image = memoryAsset("wood.jpg", "hello\n");
    EXPECT_EQ(image->md5(), helloMd5);
    EXPECT_EQ(image->sha256(), helloSha256);
    EXPECT_FALSE(image->isCompressed());
    EXPECT_EQ(image->uploadStream(), image->sourceStream());
    EXPECT_FLOAT_EQ(image->compressionRatio(), 1.0f);
}

TEST(Asset, EmptyContentGoesUpAsNothingWithRatioOne)
{
    const std::shared_ptr<Asset> empty = memoryAsset("empty.obj", "");
    EXPECT_EQ(empty->uploadSize(), 0u);
    // A gzip stream of nothing would still be 20 bytes.
    EXPECT_FALSE(empty->isCompressed());
    EXPECT_FLOAT_EQ(empty->compressionRatio(), 1.0f);
}

TEST(Asset, ReleasedStreamsKeepDigestsRatioAndId)
{
    const std::shared_ptr<Asset> asset = memoryAsset("notes.txt", std::string(500, 'n'));
    const std::string md5 = asset->md5();
    const std::string sha = asset->sha256();
    const float ratio = asset->compressionRatio();
    asset->setId(77);
    asset->releaseStreams();
    EXPECT_EQ(asset->sourceStream(), nullptr);
    EXPECT_EQ(asset->md5(), md5);
    EXPECT_EQ(asset->sha256(), sha);
    EXPECT_EQ(asset->compressionRatio(), ratio);
    EXPECT_EQ(asset->id(), 77u);
}

// A source that counts its reads and hands out at most readLimit bytes per read, as a pipe or
// a socket may.
class CountingStream : public juce::MemoryInputStream
{
public:
    CountingStream(const std::string& bytes, int readLimit)
        : juce::MemoryInputStream(bytes.data(), bytes.size(), true), readLimit(readLimit)
    {
    }
    int read(void* buffer, int byteCount) override
    {
        ++reads;
        return juce::MemoryInputStream::read(buffer, std::min(byteCount, readLimit));
    }

    int reads = 0;

private:
    int readLimit;
};

TEST(Asset, DigestsReadTheSourceInLargePiecesWhateverItsReadsReturn)
{
    // 1 MiB and 13 bytes of (i * 7 + 3) mod 251; digests from Python's hashlib.md5 and
    // hashlib.sha256 over the same bytes.
    std::string bytes(1048589, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7 + 3) % 251);
    const std::string md5 = "db550b8940f339306ba07c645ed87419";
    const std::string sha256 = "b307c5168cafaad4a0a36c0326d815dcde44c72582033fcab189fb1c30ff11a4";
    for (const int readLimit : {std::numeric_limits<int>::max(), 1000})
    {
        auto source = std::make_shared<CountingStream>(bytes, readLimit);
        Asset asset("noise.png", nullptr, source);
        EXPECT_EQ(asset.md5(), md5) << readLimit;
        EXPECT_EQ(asset.sha256(), sha256) << readLimit;
        EXPECT_EQ(source->getPosition(), 0) << readLimit;
        // Reading a file in the digests' own 64- or 512-byte pieces costs a system call for
        // each: thousands here.
        if (readLimit > int(bytes.size()))
        {
            EXPECT_LE(source->reads, 64) << readLimit;
        }
    }
}

TEST(Asset, AFileThatCannotBeOpenedIsMarkedUnreadable)
{
    projectTest::TemporaryFolder folder;
    const Asset missing(folder.file("gone.png").toString(), nullptr, nullptr);
    EXPECT_FALSE(missing.isReadable());
    const Asset present(folder.write("here.png", "hello\n").toString(), nullptr, nullptr);
    EXPECT_TRUE(present.isReadable());
}

TEST(AnimationInfo, FrameCounts)
{
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float start, end, fps;
        int32_t frames;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 24.0f, 25}, {0.0f, 0.04f, 25.0f, 2}, {3.0f, 3.0f, 24.0f, 1}, {2.0f, 1.0f, 24.0f, -23},
        {notANumber, 1.0f, 24.0f, 1}, {0.0f, notANumber, 24.0f, 1}, {0.0f, 1e30f, 1e9f, 2147483647},
    };
    for (const Case& test : cases)
        EXPECT_EQ(AnimationInfo(0, 0.5f, test.fps, test.start, test.end).numFrames, test.frames)
            << test.start << " " << test.end << " " << test.fps;
}

class SceneAssetTest : public liveGraphTest::LiveGraphTest
{
protected:
    void SetUp() override
    {
        LiveGraphTest::SetUp();
        registerSceneFileTypes();
    }
};

TEST_F(SceneAssetTest, ItemsOfOneFileAllGetItsContentAddressedName)
{
    RootNodeGraph root;
    std::vector<Node*> users;
    for (const char* name : {"first", "second", "third"})
    {
        users.push_back(createNode(root, SF_VALUES, name, {0, 0}));
        users.back()->attributes().valueById(A_FILENAME).setString("/somewhere/Wood.JPG");
        users.back()->attributes().valueById(A_PACKAGE).setString("/somewhere/pack.drux");
    }
    const std::shared_ptr<Asset> texture = memoryAsset("/somewhere/Wood.JPG", "hello\n", users[0]);
    texture->users().push_back(users[1]);
    texture->users().push_back(users[2]);
    texture->users().push_back(nullptr);
    const std::string givenText = "given scene text";
    SceneAsset scene("scene.rvs", givenText, AnimationInfo(1, 0.5f, 24.0f, 0.0f, 1.0f), {"g", "p", "r"}, {},
                     {texture}, &root);
    EXPECT_EQ(scene.name(), "");
    EXPECT_TRUE(scene.isCompressible());
    EXPECT_EQ(scene.fileSize(), givenText.size() + 6);
    EXPECT_EQ(scene.sourceSize(), givenText.size());

    const std::string written = gunzip(*scene.uploadStream());
    EXPECT_EQ(written, scene.sceneText());
    // The size stays what the collector measured.
    EXPECT_EQ(scene.fileSize(), givenText.size() + 6);
    const std::string addressed = helloSha256 + ".jpg";
    const std::string expectedPath =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile(addressed).getFullPathName().toStdString();
    for (Node* user : users)
    {
        EXPECT_EQ(std::string(user->attributes().valueById(A_FILENAME).getString()), expectedPath);
        EXPECT_EQ(std::string(user->attributes().valueById(A_PACKAGE).getString()), "");
    }
    EXPECT_NE(written.find(">" + addressed + "<"), std::string::npos) << written;
    EXPECT_EQ(written.find("/somewhere"), std::string::npos) << written;
}
} // namespace assetTest
