/*
 * Exercises the file data cache together with its text and image kinds: keys, lookup, reload with
 * observer notification, renaming, saving and use from several threads. Items are fetched through
 * TextFile::get or FileImage::get, and the tests then ask the cache which object it knows for a
 * reference and variant. The cache does not keep items alive, so a test that expects an entry has
 * to hold a reference to the item. Files live in a temporary folder per test, and failures are
 * checked through captured log lines.
 */
#include "project/FileData.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "project/ProjectTestSupport.h"

#include <boost/filesystem.hpp>

#include "base/Log.h"
#include "base/MessageBox.h"
#include "image/ImageBuffer.h"
#include "nodes/AttributeContainer.h"
#include "nodes/NullObjects.h"
#include "project/FileImage.h"
#include "project/Package.h"
#include "project/TextFile.h"

namespace fileDataTest
{

using projectTest::LogCapture;
using projectTest::TemporaryFolder;

bool logged(const std::string& text)
{
    return LogCapture::contains(text);
}

// An observer that follows its item through a reload: it signs off from the old item, signs on to
// the new one and holds a reference to it. Without that reference nothing but the caller of the
// reload would keep the replacement alive.
class RecordingUser : public FileDataObserver
{
public:
    void fileDataReplaced(const RefPtr<ItemFileData>& oldItem, const RefPtr<ItemFileData>& newItem) override
    {
        ++calls;
        oldItem->removeUser(this);
        held = newItem;
        newItem->addUser(this);
        // Kept as a plain address for comparison only; the old item may be deleted once the
        // notification is over.
        lastOld = oldItem.get();
    }
    int calls = 0;
    const ItemFileData* lastOld = nullptr;
    RefPtr<ItemFileData> held;
};

// Encodes tightly packed RGBA bytes, 4 per pixel, so the vector must hold width * height * 4
// bytes; a 2 by 1 image needs 8.
std::string pngOf(const std::vector<unsigned char>& rgba, unsigned width, unsigned height)
{
    juce::MemoryBlock block;
    EXPECT_TRUE(ImageBuffer::streamToMemory(rgba.data(), {width, height}, width * 4, LDR_RGBA, true, block));
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a checking tool on a file; false with a skip note when the tool is missing.
bool toolAccepts(const char* tool, const std::string& path, bool& available)
{
    // The shell's command -v exits with 0 only if the tool can be found, which keeps a missing
    // tool apart from a tool that rejects the file.
    available = std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
    if (!available)
        return false;
    return std::system((std::string(tool) + " '" + path + "' >/dev/null 2>&1").c_str()) == 0;
}

TEST(FileDataTest, KeysHashExactLettersAndCompareExactly)
{
    const FileReference lower(FileName("/a/b.png"), FileName());
    const FileReference upper(FileName("/A/B.png"), FileName());
    // Letter case counts even where the file system would ignore it, and the variant is part of
    // the key, so one file can have several cached items.
    EXPECT_NE(FileDataKey(lower, "rgba").hash, FileDataKey(upper, "rgba").hash);
    EXPECT_FALSE(FileDataKey(lower, "rgba") == FileDataKey(upper, "rgba"));
    EXPECT_FALSE(FileDataKey(lower, "rgba") == FileDataKey(lower, "mono"));
    EXPECT_TRUE(FileDataKey(lower, "rgba") == FileDataKey(lower, "rgba"));
    // Boost's hash-combine: a byte 128-255 counts as negative.
    EXPECT_EQ(fileDataTextHash(""), 0u);
    // Starting from zero, the shift terms of the hash-combine vanish and a single byte gives its
    // value plus the constant: for "a" that is 97 + 0x9e3779b9.
    EXPECT_EQ(fileDataTextHash("a"), uint64_t('a') + 0x9e3779b9u);
    // The byte 0xff is taken as -1, so the unsigned sum wraps round to 0x9e3779b8; reading it as
    // 255 would give another hash.
    EXPECT_EQ(fileDataTextHash("\xff"), uint64_t(-1) + 0x9e3779b9u);
}

TEST(FileDataTest, TextFilesShareOneItemAndReloadReplacesIt)
{
    TemporaryFolder temp;
    // The explicit length of 3 keeps the zero byte inside the text; a plain literal would end the
    // string after "a".
    const FileReference reference(temp.write("script.lua", std::string("a\0b", 3)), FileName());
    RefPtr<TextFile> first = TextFile::get(reference, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text(), std::string("a\0b", 3));
    EXPECT_EQ(TextFile::get(reference, false).get(), first.get());
    EXPECT_TRUE(FileData::isCached(reference, ""));

    RecordingUser user;
    first->addUser(&user);
    // From here the user shares ownership, so the item survives the reset of first below and is
    // still cached when the reload looks for something to replace.
    user.held = first;
    const FileData* old = first.get();
    first.reset();
    RefPtr<TextFile> reloaded = TextFile::get(reference, true);
    ASSERT_TRUE(reloaded);
    // The addresses are sure to differ because the old item was still alive when the new one was
    // created. After the reload, old is compared but no longer dereferenced.
    EXPECT_NE(reloaded.get(), old);
    EXPECT_EQ(user.calls, 1);
    EXPECT_EQ(user.lastOld, old);
    EXPECT_EQ(user.held.get(), reloaded.get());
    EXPECT_TRUE(reloaded->hasUser(&user));
    EXPECT_EQ(FileData::findCached(reference, "").get(), reloaded.get());
    // The user gives up its reference and its registration before it goes out of scope, leaving
    // reloaded as the test's only holder.
    user.held.reset();
    reloaded->removeUser(&user);

    std::ostringstream saved;
    EXPECT_TRUE(reloaded->saveContent(saved, nullptr, nullptr));
    EXPECT_EQ(saved.str(), std::string("a\0b", 3));
}

TEST(FileDataTest, EmptyAndMissingTexts)
{
    TemporaryFolder temp;
    RefPtr<TextFile> empty = TextFile::get(FileReference(temp.write("empty.txt", ""), FileName()), false);
    ASSERT_TRUE(empty);
    // An empty text counts as loaded, unlike an image, which is invalid while its buffer is empty.
    // Only a file that cannot be read makes get return null.
    EXPECT_TRUE(empty->isValid());
    EXPECT_STREQ(empty->attributes().valueById(A_TEXT).getString(), "");
    std::ostringstream saved;
    EXPECT_TRUE(empty->saveContent(saved, nullptr, nullptr));
    EXPECT_TRUE(saved.str().empty());

    LogCapture capture;
    EXPECT_FALSE(TextFile::get(FileReference(temp.file("none.txt"), FileName()), false));
    EXPECT_TRUE(logged("Could not load '" + temp.file("none.txt").toString() + ":'."));
}

TEST(FileDataTest, ImagesLoadPerVariantFromDiskAndPackages)
{
    TemporaryFolder temp;
    const std::string png = pngOf({10, 20, 30, 255, 40, 50, 60, 255}, 2, 1);
    const FileReference disk(temp.write("tex.png", png), FileName());
    const FileName packagePath = temp.file("scene.drux");
    {
        // The package is written in a block of its own so that the writing reference is gone
        // before FileImage::get opens the same path for reading.
        RefPtr<Package> package = Package::open(packagePath, Package::WRITE, false);
        ASSERT_TRUE(package);
        ASSERT_TRUE(package->writeFile(FileName("assets/tex.png"), png.data(), png.size()));
    }
    const FileReference packaged(FileName("assets/tex.png"), packagePath);
    std::vector<RefPtr<FileImage>> held;
    for (const FileReference& reference : {disk, packaged})
    {
        // Channel request 0 gives the "rgba" variant and 1 gives "mono"; the two are separate
        // items decoded from the same file.
        RefPtr<FileImage> rgba = FileImage::get(reference, 0);
        RefPtr<FileImage> mono = FileImage::get(reference, 1);
        ASSERT_TRUE(rgba && mono) << reference.toString(false);
        EXPECT_NE(rgba.get(), mono.get());
        EXPECT_EQ(rgba->variant(), "rgba");
        EXPECT_EQ(mono->variant(), "mono");
        EXPECT_EQ(FileImage::get(reference, 0).get(), rgba.get());
        EXPECT_EQ(rgba->attributes().valueById(A_TYPE).getInt(), LDR_RGBA);
        EXPECT_EQ(mono->attributes().valueById(A_TYPE).getInt(), LDR_MONO);
        EXPECT_EQ(rgba->attributes().valueById(A_SIZE).getInt2().x, 2);
        // Two pixels of 4 bytes each make 8 bytes of decoded data, while encodedData keeps the
        // file's bytes as they were read.
        EXPECT_EQ(rgba->attributes().valueById(A_BUFFER).getByteArray()->size(), 8u);
        EXPECT_EQ(rgba->encodedData().getSize(), png.size());
        // Settings always read the file again.
        RefPtr<FileImage> reread = FileImage::get(reference, 0, &rgba->attributes());
        ASSERT_TRUE(reread);
        EXPECT_NE(reread.get(), rgba.get());
        EXPECT_EQ(FileImage::get(reference, 0).get(), reread.get());
        // Only the reread item and the mono item are kept; the first rgba item goes away at the
        // end of each pass. Two references with two variants each leave the 4 cached ids counted
        // below.
        held.insert(held.end(), {reread, mono});
    }
    std::vector<int32_t> ids;
    FileData::cachedIdsOfType(typeid(FileImage), ids);
    EXPECT_EQ(ids.size(), 4u);
    // The type has to match exactly: asking for the base class finds none of the FileImage items,
    // and the ids left in the vector by the previous call are cleared.
    FileData::cachedIdsOfType(typeid(FileData), ids);
    EXPECT_TRUE(ids.empty());
}

TEST(FileDataTest, FailedImageLoadsNameTheReferenceAndVariant)
{
    TemporaryFolder temp;
    LogCapture capture;
    EXPECT_FALSE(FileImage::get(FileReference(temp.write("bad.png", "not an image"), FileName()), 1));
    EXPECT_TRUE(logged("Could not load '" + temp.file("bad.png").toString() + ":mono'."));
    // An item constructed directly bypasses the cache and get's check of the result, so the state
    // that a failed loadContent leaves behind can be looked at.
    RefPtr<FileImage> unloaded(new FileImage(FileReference(temp.file("bad.png"), FileName()), 0));
    unloaded->loadContent(nullptr, nullptr);
    EXPECT_FALSE(unloaded->isValid());
    EXPECT_FALSE(FileImage::get(FileReference(FileName("x.png"), temp.file("none.drux")), 0));
    // A packaged reference is logged as package path, two colons, inner path, then a colon and the
    // variant.
    EXPECT_TRUE(logged(temp.file("none.drux").toString() + "::x.png:rgba"));
}

TEST(FileDataTest, ReplacedItemsLeaveTheirReplacementCached)
{
    TemporaryFolder temp;
    const FileReference reference(temp.write("a.txt", "one"), FileName());
    RefPtr<TextFile> first = TextFile::get(reference, false);
    RefPtr<TextFile> second = TextFile::get(reference, true);
    ASSERT_TRUE(first && second);
    // The replaced item is destroyed while its successor is cached under the same key. Its removal
    // must not take the successor's entry with it, which a removal by key alone would do.
    first.reset();
    EXPECT_EQ(FileData::findCached(reference, "").get(), second.get());
    // Dropping the last reference empties the cache entry, as the cache itself owns nothing.
    second.reset();
    EXPECT_FALSE(FileData::isCached(reference, ""));
}

TEST(FileDataTest, ChangeReferenceMovesEveryVariant)
{
    TemporaryFolder temp;
    const std::string png = pngOf({1, 2, 3, 255}, 1, 1);
    const FileReference from(temp.write("from.png", png), FileName());
    // This package is never created; the test looks only at cache keys and at the items' own
    // references, so no file has to exist there.
    const FileReference to(FileName("assets/from.png"), temp.file("scene.drux"));
    RefPtr<FileImage> rgba = FileImage::get(from, 0);
    RefPtr<FileImage> mono = FileImage::get(from, 1);
    ASSERT_TRUE(rgba && mono);
    // Moving a reference onto itself has to leave the entries in place.
    FileData::changeReference(from, from);
    EXPECT_EQ(FileData::findCached(from, "rgba").get(), rgba.get());
    FileData::changeReference(from, to);
    EXPECT_FALSE(FileData::isCached(from, "rgba"));
    EXPECT_EQ(FileData::findCached(to, "rgba").get(), rgba.get());
    EXPECT_EQ(FileData::findCached(to, "mono").get(), mono.get());
    EXPECT_EQ(rgba->reference(), to);
}

// Builds an unsaved image from raw bytes. The pixel count is not checked against width and height,
// which lets a test hand in a buffer that is too short.
RefPtr<FileImage> imageToSave(const std::vector<unsigned char>& pixels, int width, int height, ImageType type,
                              std::string& name)
{
    // The suggested name and the variant are settled here from the null node, before the type is
    // set below. An HDR image therefore still gets a .png suggestion, and callers pass the name
    // they want to FileData::save themselves.
    RefPtr<FileImage> image = FileImage::createForSave(&NullNode::instance(), name);
    image->attributes().valueById(A_TYPE).setInt(type);
    image->attributes().valueById(A_SIZE).setInt2(Zizuza::Vec2<int>{width, height});
    image->attributes().valueById(A_BUFFER).setByteArray(ConstRefArray<unsigned char>::copyOf(pixels.data(), pixels.size()));
    return image;
}

TEST(FileDataTest, InMemoryImagesSaveAsPngAndExrThatCheckersAccept)
{
    TemporaryFolder temp;
    const FileName scene(temp.folder);
    std::string name;
    RefPtr<FileImage> png = imageToSave({255, 0, 0, 255, 0, 255, 0, 128}, 2, 1, LDR_RGBA, name);
    EXPECT_EQ(name.substr(name.size() - 4), ".png");
    ASSERT_TRUE(FileData::save(png, NullNode::instance(), "tex.png", &scene, nullptr));
    EXPECT_EQ(png->reference().file.toString(), temp.folder + "/assets/tex.png");
    // A successful save also enters the item in the cache under its new reference.
    EXPECT_EQ(FileData::findCached(png->reference(), "rgba").get(), png.get());

    const float hdr[] = {0.5f, 1.5f, 2.5f, 1.0f};
    // The buffer attribute holds plain bytes, so the four floats of one HDR_RGBA pixel are copied
    // as 16 bytes.
    std::vector<unsigned char> hdrBytes(reinterpret_cast<const unsigned char*>(hdr),
                                        reinterpret_cast<const unsigned char*>(hdr) + sizeof hdr);
    RefPtr<FileImage> exr = imageToSave(hdrBytes, 1, 1, HDR_RGBA, name);
    ASSERT_TRUE(FileData::save(exr, NullNode::instance(), "sky.exr", &scene, nullptr));
    EXPECT_EQ(exr->reference().file.toString(), temp.folder + "/assets/sky.exr");

    // The saved item is cached by now; passing settings forces a real read of the file instead of
    // getting the same object back.
    RefPtr<FileImage> loaded = FileImage::get(exr->reference(), 0, &exr->attributes());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->attributes().valueById(A_TYPE).getInt(), HDR_RGBA);

    bool available = false;
    const bool pngOk = toolAccepts("pngcheck", png->reference().file.toString(), available);
    if (available)
    {
        EXPECT_TRUE(pngOk);
    }
    const bool exrOk = toolAccepts("exrheader", exr->reference().file.toString(), available);
    if (available)
    {
        EXPECT_TRUE(exrOk);
    }
    if (!available)
        GTEST_SKIP() << "pngcheck or exrheader is not installed";
}

TEST(FileDataTest, SavingPicksFreeNames)
{
    TemporaryFolder temp;
    const FileName scene(temp.folder);
    // A plain file occupies the name "assets", so no directory can be made there and saving has to
    // move on to "assets0". The temporary stream is closed at the end of the statement, so the
    // file is there before the first save.
    std::ofstream(temp.folder + "/assets") << "a plain file";
    boost::filesystem::create_directory(temp.folder + "/assets0");
    temp.write("assets0/tex1.png", "taken");
    temp.write("assets0/wood.png", "taken");
    std::string name;
    const std::vector<unsigned char> pixel = {1, 2, 3, 4};
    RefPtr<FileImage> first = imageToSave(pixel, 1, 1, LDR_RGBA, name);
    ASSERT_TRUE(FileData::save(first, NullNode::instance(), "tex1.png", &scene, nullptr));
    // A name that already ends in a digit gets a number in brackets, since tex12.png would read as
    // another number; wood.png below simply becomes wood2.png.
    EXPECT_EQ(first->reference().file.toString(), temp.folder + "/assets0/tex1(2).png");
    RefPtr<FileImage> second = imageToSave(pixel, 1, 1, LDR_RGBA, name);
    ASSERT_TRUE(FileData::save(second, NullNode::instance(), "wood.png", &scene, nullptr));
    EXPECT_EQ(second->reference().file.toString(), temp.folder + "/assets0/wood2.png");
    RefPtr<FileImage> unsafe = imageToSave(pixel, 1, 1, LDR_RGBA, name);
    ASSERT_TRUE(FileData::save(unsafe, NullNode::instance(), "../../escape.png", &scene, nullptr));
    // The parent steps in the requested name must not lead out of the asset directory; the final
    // file name itself is left open.
    EXPECT_EQ(unsafe->reference().file.parentDirectory().toString(), temp.folder + "/assets0");
}

TEST(FileDataTest, SavingIntoAPackageAddsAnAssetEntry)
{
    TemporaryFolder temp;
    const FileName path = temp.file("scene.drux");
    std::string name;
    RefPtr<FileImage> image = imageToSave({9, 8, 7, 255}, 1, 1, LDR_RGBA, name);
    {
        // The writing reference ends with this block, before the image is read back from the
        // package.
        RefPtr<Package> package = Package::open(path, Package::WRITE, false);
        ASSERT_TRUE(package);
        ASSERT_TRUE(FileData::save(image, NullNode::instance(), "tex.png", nullptr, package.get()));
        EXPECT_EQ(image->reference(), FileReference(FileName("assets/tex.png"), path));
    }
    RefPtr<FileImage> loaded = FileImage::get(image->reference(), 0, &image->attributes());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->attributes().valueById(A_BUFFER).getByteArray()->size(), 4u);
}

TEST(FileDataTest, ImagesWhoseBufferIsShortAreRefused)
{
    TemporaryFolder temp;
    const FileName scene(temp.folder);
    std::string name;
    // Two by two LDR_RGBA pixels need 16 bytes but only 4 are given. A row takes 8 bytes, 4 / 8 is
    // 0 rows, and that is fewer than the 2 required, so saveContent refuses.
    RefPtr<FileImage> image = imageToSave({1, 2, 3, 4}, 2, 2, LDR_RGBA, name);
    LogCapture capture;
    EXPECT_FALSE(FileData::save(image, NullNode::instance(), "x.png", &scene, nullptr));
    const std::string target = temp.folder + "/assets/x.png";
    EXPECT_TRUE(logged("failed to create image file \"" + target + "\""));
    EXPECT_TRUE(logged("Could not save '" + target + ":rgba'."));
    EXPECT_FALSE(boost::filesystem::exists(target)) << "no partial file stays";
    EXPECT_FALSE(FileData::isCached(image->reference(), "rgba"));

    // Captured lines are shared static state; clearing them leaves only what the second save logs.
    LogCapture::lines().clear();
    const FileName relative("scene");
    EXPECT_FALSE(FileData::save(image, NullNode::instance(), "x.png", &relative, nullptr));
    EXPECT_TRUE(logged("could not create destination directory"));
}

TEST(FileDataTest, CreateForSaveNamesTheFileAfterTheNode)
{
    std::string name;
    LogCapture capture;
    // A null node is reported in the log but still yields a usable item, built from the null
    // node's values.
    RefPtr<FileImage> image = FileImage::createForSave(nullptr, name);
    EXPECT_TRUE(logged("Tried to access null node"));
    EXPECT_EQ(image->variant(), "rgba");
    EXPECT_FALSE(FileData::isCached(image->reference(), "rgba"));
}

// Lookups and releases from several threads while another thread keeps replacing the item:
// every lookup gets a live item or none, and every item is deleted exactly once.
TEST(FileDataTest, ConcurrentLookupsAndReleasesAreSafe)
{
    TemporaryFolder temp;
    const FileReference reference(temp.write("shared.txt", "shared"), FileName());
    std::atomic<bool> stop{false};
    std::atomic<int> found{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop.load())
                if (RefPtr<FileData> item = FileData::findCached(reference, ""))
                {
                    EXPECT_TRUE(item->isValid());
                    ++found;
                }
        });
    for (int round = 0; round < 200; ++round)
    {
        // Even rounds force a reload and odd rounds accept a cached item. The reference is dropped
        // at the end of each round, so replacement, deletion and fresh loading all take turns
        // under the readers' lookups.
        RefPtr<TextFile> item = TextFile::get(reference, round % 2 == 0);
        ASSERT_TRUE(item);
    }
    stop.store(true);
    for (std::thread& reader : readers)
        reader.join();
    // With the readers joined and each round's item released, nobody holds a reference, so a
    // remaining entry would mean that one was leaked.
    EXPECT_FALSE(FileData::isCached(reference, ""));
}
} // namespace fileDataTest
