/*
 * Writes small packages to disk through Package, reopens them and checks bytes, object identity,
 * registry contents and log messages. Each test works in its own temporary folder, and many begin
 * with writeSample, whose entries from sampleEntries are the expected bytes later. Readers share
 * state by path: the package cache hands out one object per file, and DRUXSeekableSource lists the
 * open entry streams of a package. The tests therefore drop references in a set order and query
 * that state in between. Failing writes are made by swapping the file opener for one whose streams
 * run out of room.
 */
#include "project/Package.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

#include "project/ProjectTestSupport.h"

#include <boost/filesystem.hpp>

#include "Drux/src/mDruxWriter.h"
#include "LibUtil/src/mFileStream.h"
#include "LibUtil/src/mFileSystemProvider.h"
#include "base/Log.h"
#include "project/DRUXSeekableSource.h"

namespace packageTest
{
// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string, so
// comparing with non-empty text also shows that the file exists.
std::string fileBytes(const FileName& name)
{
    std::ifstream in(name.toString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using projectTest::LogCapture;
using projectTest::TemporaryFolder;

// The query is static, so a test constructs a LogCapture before the call whose message it looks
// for.
bool logged(const std::string& text)
{
    return LogCapture::contains(text);
}

struct Entry
{
    std::string name;
    std::string bytes;
};

// The order counts: tests take the wood image as entry 2. Built once and returned by reference, so
// the expected bytes stay the same through a test.
const std::vector<Entry>& sampleEntries()
{
    // Strings with a zero byte inside need their length given, or they would end at it: the
    // thumbnail is 4 + 4 = 8 bytes, and the image is 200000 + 5 = 200005 bytes with its zero byte
    // at offset 200000.
    static const std::vector<Entry> entries = {
        {"project.rvs", "<?xml version='1.0' encoding='utf-8'?>\n<RVS2 version='2250000'>\n</RVS2>\n"},
        {"thumbnail.jpg", std::string("\xff\xd8\xff\x00jpeg", 8)},
        {"assets/wood.png", std::string(200000, 'w') + std::string("\0tail", 5)},
    };
    return entries;
}

// Gives false when opening, any entry or the final close fails, so the same helper serves as
// set-up and as the save that is meant to fail. After a failed entry the package is dropped
// without close().
bool writeSample(const FileName& path)
{
    RefPtr<Package> package = Package::open(path, Package::WRITE, false);
    if (!package)
        return false;
    for (const Entry& entry : sampleEntries())
        if (!package->writeFile(FileName(entry.name), entry.bytes.data(), entry.bytes.size()))
            return false;
    return package->close();
}

// Writes pass through to the file until the disk is "full".
class FullDiskStream : public mSeekableStream
{
public:
    // Takes over the caller's reference to the file; the destructor releases it. The room is
    // copied, so each stream counts down its own.
    FullDiskStream(mSeekableStream* file, uint64_t room) : inner(file), left(room) {}
    int64_t read(void* buffer, uint64_t n) override { return inner->read(buffer, n); }
    // Stores what still fits and drops the rest. With 4096 bytes left, a write of 5000 stores
    // 4096, leaves 0 and sets the failure; a write of exactly 4096 fills the room without failing.
    void write(const void* data, uint64_t n) override
    {
        const uint64_t take = std::min(n, left);
        inner->write(data, take);
        left -= take;
        // Once set, the failure stays, even if a later write of zero bytes fits.
        failed = failed || take < n;
    }
    void flush() override { inner->flush(); }
    // write() returns nothing, so this is where a caller learns that bytes were lost.
    bool hasWriteError() const override { return failed || inner->hasWriteError(); }
    int64_t size() override { return inner->size(); }
    int64_t tell() override { return inner->tell(); }
    int64_t seek(int64_t offset, int origin) override { return inner->seek(offset, origin); }

    // Static because the opener is installed as a plain function and can carry no state of its
    // own. Set it before a stream is opened: changing it later does not reach streams that exist.
    static uint64_t room;
    // Stands in for mOpenStream while installed. Streams opened without the write flag, and failed
    // opens, are passed on unwrapped, so reading works as usual on the full disk.
    static mStream* open(const char* path, uint32_t flags)
    {
        mStream* stream = mOpenStream(path, flags);
        if (!(flags & mOpenWrite) || !stream)
            return stream;
        return new FullDiskStream(dynamic_cast<mSeekableStream*>(stream), room);
    }

protected:
    // Protected, so outside code cannot delete the stream directly; the wrapped file's reference
    // goes with it.
    ~FullDiskStream() override { inner->release(); }

private:
    mSeekableStream* inner;
    uint64_t left;
    bool failed = false;
};
uint64_t FullDiskStream::room = 0;

// Cached opens of one path give the same object for as long as somebody holds it; an uncached open
// neither joins nor replaces it.
TEST(PackageTest, WrittenPackageReadsBackThroughOneSharedObject)
{
    // Declared first, here and in the other tests, so that it is destroyed after the packages and
    // streams that use its files.
    TemporaryFolder temp;
    const FileName path = temp.file("scene.drux");
    ASSERT_TRUE(writeSample(path));

    RefPtr<Package> first = Package::open(path, Package::READ, true);
    RefPtr<Package> second = Package::open(path, Package::READ, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(first->version(), 2250000);
    EXPECT_TRUE(first->containsProject());
    EXPECT_TRUE(first->hasThumbnail());
    for (const Entry& entry : sampleEntries())
    {
        std::string text;
        ASSERT_TRUE(first->readFile(FileName(entry.name), text)) << entry.name;
        EXPECT_EQ(text, entry.bytes) << entry.name;
        juce::MemoryBlock block;
        ASSERT_TRUE(first->readFileData(FileName(entry.name), block));
        EXPECT_EQ(std::string(static_cast<const char*>(block.getData()), block.getSize()), entry.bytes);
        EXPECT_EQ(first->fileSize(FileName(entry.name)), int64_t(entry.bytes.size()));
    }
    std::string missing = "kept";
    EXPECT_FALSE(first->readFile(FileName("none.txt"), missing));
    EXPECT_EQ(first->fileSize(FileName("none.txt")), 0);
    // Entry names compare exactly.
    EXPECT_FALSE(first->hasFile(FileName("Project.rvs")));

    // Without the cache a second object opens; the cache keeps the first.
    RefPtr<Package> separate = Package::open(path, Package::READ, false);
    ASSERT_TRUE(separate);
    EXPECT_NE(separate.get(), first.get());
    EXPECT_EQ(Package::cached(path).get(), first.get());

    const Package* old = first.get();
    first.reset();
    second.reset();
    // The uncached object is still alive here, so an empty answer shows both that the cache owns
    // nothing and that it never took in that object.
    EXPECT_FALSE(Package::cached(path)) << "the cache holds no reference";
    separate.reset();
    RefPtr<Package> again = Package::open(path, Package::READ, true);
    ASSERT_TRUE(again);
    (void)old;
}

TEST(PackageTest, RewriteLeavesOutExcludedEntriesAndKeepsTheRestByteForByte)
{
    TemporaryFolder temp;
    const FileName path = temp.file("scene.drux");
    ASSERT_TRUE(writeSample(path));
    // A leftover temporary name is not touched.
    std::ofstream(temp.file("scene.drux.0").toString()) << "leftover";

    // The old thumbnail is left out of the copy so that a new one can be written under the same
    // name.
    Package::ExcludedNames excluded{FileName("thumbnail.jpg")};
    {
        RefPtr<Package> rewritten = Package::rewrite(path, &excluded);
        ASSERT_TRUE(rewritten);
        const std::string thumbnail = "new thumbnail";
        ASSERT_TRUE(rewritten->writeFile(FileName("thumbnail.jpg"), thumbnail.data(), thumbnail.size()));
        ASSERT_TRUE(rewritten->close());
    }
    EXPECT_EQ(fileBytes(temp.file("scene.drux.0")), "leftover");
    // The name ending in .0 was taken beforehand and must keep its content; the next one, .1, must
    // not be left behind after close().
    EXPECT_FALSE(boost::filesystem::exists(temp.file("scene.drux.1").toString()));

    RefPtr<Package> read = Package::open(path, Package::READ, true);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->version(), 2250000);
    for (const Entry& entry : sampleEntries())
    {
        std::string text;
        ASSERT_TRUE(read->readFile(FileName(entry.name), text));
        EXPECT_EQ(text, entry.name == "thumbnail.jpg" ? "new thumbnail" : entry.bytes) << entry.name;
    }
}

TEST(PackageTest, SaveThatFailsHalfWayLeavesTheOldPackageIntact)
{
    TemporaryFolder temp;
    const FileName path = temp.file("scene.drux");
    ASSERT_TRUE(writeSample(path));
    const std::string before = fileBytes(path);
    // Opened before the failing saves and held through them, so the read at the end shows that an
    // open reader is not disturbed either.
    RefPtr<Package> reading = Package::open(path, Package::READ, true);
    ASSERT_TRUE(reading);

    LogCapture capture;
    // The room is set before the opener is installed, since every stream copies it when it is
    // opened.
    FullDiskStream::room = 4096;
    Package::setFileOpener(&FullDiskStream::open);
    EXPECT_FALSE(writeSample(path));
    Package::ExcludedNames none;
    RefPtr<Package> rewritten = Package::rewrite(path, &none);
    // The rewrite may fail while copying, giving null, or only at close(); either counts as not
    // committed.
    const bool rewriteCommitted = rewritten && rewritten->close();
    // The opener is shared by the whole process, so it is put back before anything else is
    // checked. Only EXPECT checks stand between setting and resetting it: a failing ASSERT would
    // return early and leave it in place for later tests.
    Package::setFileOpener(nullptr);

    EXPECT_FALSE(rewriteCommitted);
    EXPECT_TRUE(logged("failed to write package"));
    EXPECT_EQ(fileBytes(path), before);
    // The one file that remains is the package itself.
    EXPECT_EQ(std::distance(boost::filesystem::directory_iterator(temp.folder), {}), 1) << "no temporary file stays";
    std::string text;
    ASSERT_TRUE(reading->readFile(FileName("assets/wood.png"), text));
    EXPECT_EQ(text, sampleEntries()[2].bytes);
}

// The writer is never closed explicitly: releasing its last reference at the end of the block has
// to commit the file, as the fresh open then finds other.txt.
TEST(PackageTest, WritingOverACachedPackageNeverTruncatesItsReader)
{
    TemporaryFolder temp;
    const FileName path = temp.file("scene.drux");
    ASSERT_TRUE(writeSample(path));
    RefPtr<Package> reading = Package::open(path, Package::READ, true);
    ASSERT_TRUE(reading);
    {
        RefPtr<Package> writing = Package::open(path, Package::WRITE, false);
        ASSERT_TRUE(writing);
        ASSERT_TRUE(writing->writeFile(FileName("other.txt"), "x", 1));
    }
    std::string text;
    ASSERT_TRUE(reading->readFile(FileName("assets/wood.png"), text));
    EXPECT_EQ(text, sampleEntries()[2].bytes);
    RefPtr<Package> fresh = Package::open(path, Package::READ, true);
    ASSERT_TRUE(fresh);
    // The old reader is still held, yet a cached open must not return it, because the path now
    // names another file.
    EXPECT_NE(fresh.get(), reading.get());
    EXPECT_TRUE(fresh->hasFile(FileName("other.txt")));
    // Opening for writing starts an empty package rather than adding to the entries already there.
    EXPECT_FALSE(fresh->hasFile(FileName("project.rvs")));
}

// Property lists are name and value pairs ended by a null pair. An empty list makes the package
// unreadable, a list without the version gives 0, and " 1234" reads as 1234 despite its leading
// blank.
TEST(PackageTest, PropertiesDecideVersionAndValidity)
{
    TemporaryFolder temp;
    struct Case
    {
        const char* what;
        std::vector<const char*> properties;
        bool opens;
        int32_t version;
    };
    const Case cases[] = {
        {"no properties at all", {nullptr, nullptr}, false, 0},
        {"no version property", {"author", "me", nullptr, nullptr}, true, 0},
        {"a version", {"zizuza_version", " 1234", nullptr, nullptr}, true, 1234},
    };
    int n = 0;
    for (const Case& test : cases)
    {
        const FileName path = temp.file("p" + std::to_string(n++) + ".drux");
        // Uses the low-level writer directly, because the case itself has to decide the property
        // list.
        mDruxWriter* writer =
            mDruxWriter::create(mOpenStream(path.toString().c_str(), mOpenWrite | mOpenCreate | mOpenTruncate),
                                test.properties.data(), mDruxIndexAtEnd | mDruxChunkIndex | mDruxEntryIndex);
        ASSERT_TRUE(writer);
        writer->addSection("file", 1);
        EXPECT_TRUE(writer->finish());
        writer->release();
        LogCapture capture;
        RefPtr<Package> package = Package::open(path, Package::READ, false);
        EXPECT_EQ(bool(package), test.opens) << test.what;
        if (package)
            EXPECT_EQ(package->version(), test.version) << test.what;
        else
            EXPECT_TRUE(logged("has invalid number of properties")) << test.what;
    }
}

TEST(PackageTest, UnreadableFilesLogTheirFailure)
{
    TemporaryFolder temp;
    const FileName damaged = temp.file("damaged.drux");
    std::ofstream(damaged.toString(), std::ios::binary) << "not a package at all";
    LogCapture capture;
    // Two kinds of failure, a file with foreign content and a missing one, both give null and a
    // message naming the file.
    EXPECT_FALSE(Package::open(damaged, Package::READ, true));
    EXPECT_FALSE(Package::open(temp.file("missing.drux"), Package::READ, true));
    EXPECT_TRUE(logged("unable to open package \"" + damaged.toString() + "\" for reading"));
    EXPECT_TRUE(logged("missing.drux\" for reading"));
}

TEST(PackageTest, UniqueAssetNamesCountPastTakenNames)
{
    TemporaryFolder temp;
    RefPtr<Package> package = Package::open(temp.file("a.drux"), Package::WRITE, false);
    ASSERT_TRUE(package);
    for (const char* name : {"assets/wood.png", "assets/wood_2.png", "assets/plain"})
        ASSERT_TRUE(package->writeFile(FileName(name), "x", 1));
    EXPECT_EQ(Package::uniqueAssetName(*package, FileName("/tmp/wood.png")).toString(), "assets/wood_3.png");
    EXPECT_EQ(Package::uniqueAssetName(*package, FileName("/tmp/plain")).toString(), "assets/plain_2");
    EXPECT_EQ(Package::uniqueAssetName(*package, FileName("/tmp/new.exr")).toString(), "assets/new.exr");
    // Entry sizes can be asked while the package is still being written.
    EXPECT_EQ(package->fileSize(FileName("assets/plain")), 1);
}

TEST(PackageTest, EntryStreamsSeekAndKeepTheirPackageAlive)
{
    TemporaryFolder temp;
    const FileName path = temp.file("scene.drux");
    ASSERT_TRUE(writeSample(path));
    // Declared outside the block so that, once the block ends, the stream alone keeps the package
    // open.
    std::unique_ptr<std::istream> in;
    {
        RefPtr<Package> package = Package::open(path, Package::READ, true);
        ASSERT_TRUE(package);
        in = package->openInputStream(FileName("assets/wood.png"));
        ASSERT_TRUE(in);
        EXPECT_FALSE(package->openInputStream(FileName("none")));
    }
    std::vector<DRUXSeekableSource*> sources;
    DRUXSeekableSource::sourcesOf(path, sources);
    EXPECT_EQ(sources.size(), 1u);
    // Five bytes before the end of 200005 is offset 200000, the zero byte that starts the tail.
    in->seekg(-5, std::ios_base::end);
    char tail[5];
    in->read(tail, 5);
    EXPECT_EQ(std::string(tail, 5), std::string("\0tail", 5));
    in->seekg(0);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::string all((std::istreambuf_iterator<char>(*in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, sampleEntries()[2].bytes);
    in.reset();
    sources.clear();
    DRUXSeekableSource::sourcesOf(path, sources);
    EXPECT_TRUE(sources.empty());
    // With the stream gone nothing holds the package any more, so the cache has no object for the
    // path.
    EXPECT_FALSE(Package::cached(path));
}

TEST(PackageTest, RebindMovesAnOpenEntryStreamToTheRewrittenPackage)
{
    TemporaryFolder temp;
    const FileName oldPath = temp.file("old.drux");
    const FileName newPath = temp.file("new.drux");
    ASSERT_TRUE(writeSample(oldPath));
    // As long as the old entry but of another letter, so a position is valid in both and the bytes
    // tell which file was read.
    const std::string renewed = std::string(200000, 'n') + std::string("\0tail", 5);
    {
        RefPtr<Package> written = Package::open(newPath, Package::WRITE, false);
        ASSERT_TRUE(written);
        ASSERT_TRUE(written->writeFile(FileName("assets/wood.png"), renewed.data(), renewed.size()));
        ASSERT_TRUE(written->close());
    }
    RefPtr<Package> oldPackage = Package::open(oldPath, Package::READ, true);
    RefPtr<Package> newPackage = Package::open(newPath, Package::READ, true);
    ASSERT_TRUE(oldPackage && newPackage);
    std::unique_ptr<std::istream> in = oldPackage->openInputStream(FileName("assets/wood.png"));
    ASSERT_TRUE(in);
    // Nothing is read between this seek and the rebind, so all of the remaining 100005 bytes must
    // come from the new package.
    in->seekg(100000);
    std::vector<FileName> open;
    DRUXSeekableSource::openPackages(open);
    EXPECT_NE(std::find(open.begin(), open.end(), oldPath), open.end());

    std::vector<DRUXSeekableSource*> sources;
    DRUXSeekableSource::sourcesOf(oldPath, sources);
    ASSERT_EQ(sources.size(), 1u);
    mSeekableStream* entry = newPackage->openEntryStream(FileName("assets/wood.png"));
    ASSERT_TRUE(entry);
    sources[0]->rebind(newPackage.get(), FileName("assets/wood.png"), entry);
    // Gives up the test's own reference only after the rebind; the reads that follow depend on the
    // source holding one itself.
    entry->release();

    // The reader goes on where it was, now over the new file's bytes.
    std::string rest((std::istreambuf_iterator<char>(*in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(rest, renewed.substr(100000));
    sources.clear();
    DRUXSeekableSource::sourcesOf(oldPath, sources);
    EXPECT_TRUE(sources.empty());
    DRUXSeekableSource::sourcesOf(newPath, sources);
    EXPECT_EQ(sources.size(), 1u);
    open.clear();
    DRUXSeekableSource::openPackages(open);
    // oldPackage is still referenced here, so the list follows the open entry streams and not the
    // package objects.
    EXPECT_EQ(std::find(open.begin(), open.end(), oldPath), open.end());
    EXPECT_NE(std::find(open.begin(), open.end(), newPath), open.end());
}

TEST(PackageTest, FileExistenceOfPackagedReferences)
{
    TemporaryFolder temp;
    const FileName path = temp.file("scene.drux");
    ASSERT_TRUE(writeSample(path));
    EXPECT_TRUE(Package::fileExists(FileReference(FileName("assets/wood.png"), path)));
    EXPECT_TRUE(FileReference(FileName("assets/wood.png"), path).existsAsFile());
    EXPECT_FALSE(Package::fileExists(FileReference(FileName("assets/none.png"), path)));
    LogCapture capture;
    // A reference without a package path is answered with false and a message, even though it
    // names a file.
    EXPECT_FALSE(Package::fileExists(FileReference(FileName("/a.png"), FileName())));
    EXPECT_TRUE(logged("file path must be in package"));
}

// JUCE's own text form, not standard Base64: the byte count in decimal, a dot, then the encoded
// data. The hand-written data in the scene below imitates it.
std::string juceText(const std::string& bytes)
{
    return juce::MemoryBlock(bytes.data(), bytes.size()).toBase64Encoding().toStdString();
}

// Images embedded in an old XML scene appear as package entries. Where a name occurs as both image
// and floatimage, the image wins in either order: it comes first for wood.png and second for
// sky.exr.
TEST(PackageTest, LegacySceneWithEmbeddedImagesOpensAsAPackage)
{
    TemporaryFolder temp;
    const FileName path = temp.file("old.rvs");
    const std::string wood = std::string("\x89PNG wood", 9) + std::string(1000, '\x07');
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // the package is opened.
    std::ofstream(path.toString()) << "<?xml version='1.0'?>\n<RVS_1_0_31_Scene>\n <embeddedimages>\n"
                                   << "  <image><name>rvs:wood.png</name><data>" << juceText(wood) << "</data></image>\n"
                                   << "  <floatimage><name>wood.png</name><data>" << juceText("float")
                                   << "</data></floatimage>\n"
                                   << "  <floatimage><name>sky.exr</name><data>" << juceText("sky") << "</data></floatimage>\n"
                                   << "  <image><name>sky.exr</name><data>" << juceText("ldr sky") << "</data></image>\n"
                                   << "  <image><name>noData.png</name></image>\n"
                                   << "  <image><name>huge.png</name><data>99999999999.ABCD</data></image>\n"
                                   << "  <other><name>x</name><data>1.AB</data></other>\n"
                                   << " </embeddedimages>\n</RVS_1_0_31_Scene>\n";
    LogCapture capture;
    RefPtr<Package> package = Package::open(path, Package::READ, true);
    ASSERT_TRUE(package);
    EXPECT_TRUE(package->isLegacy());
    EXPECT_EQ(package->version(), 1200000);
    EXPECT_FALSE(package->containsProject());
    std::string text;
    // The name stored with the rvs: prefix is found both under textures/ and as the bare file
    // name.
    ASSERT_TRUE(package->readFile(FileName("textures/wood.png"), text));
    EXPECT_EQ(text, wood);
    ASSERT_TRUE(package->readFile(FileName("wood.png"), text));
    EXPECT_EQ(text, wood);
    ASSERT_TRUE(package->readFile(FileName("sky.exr"), text));
    EXPECT_EQ(text, "ldr sky");
    // Its text claims 99999999999 bytes but carries four characters; such an entry is refused and
    // logged while the others still load.
    EXPECT_FALSE(package->hasFile(FileName("huge.png")));
    EXPECT_FALSE(package->hasFile(FileName("x")));
    EXPECT_EQ(package->fileSize(FileName("wood.png")), int64_t(wood.size()));
    EXPECT_TRUE(logged("invalid embedded image found in '" + path.toString() + "'"));
    EXPECT_TRUE(logged("invalid embedded image 'huge.png'"));
    std::unique_ptr<std::istream> in = package->openInputStream(FileName("wood.png"));
    ASSERT_TRUE(in);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(*in)), std::istreambuf_iterator<char>()), wood);
}

TEST(PackageTest, LegacySceneWithoutImagesHasNoEntries)
{
    TemporaryFolder temp;
    const FileName path = temp.file("old.rvm");
    std::ofstream(path.toString()) << "<RVS_1_0_23_Macro><node/></RVS_1_0_23_Macro>";
    RefPtr<Package> package = Package::open(path, Package::READ, true);
    ASSERT_TRUE(package);
    // Another root tag than in the test above, yet the same fixed version.
    EXPECT_EQ(package->version(), 1200000);
    EXPECT_FALSE(package->hasFile(FileName("anything.png")));
    // Old files cannot be rewritten.
    LogCapture capture;
    EXPECT_FALSE(Package::rewrite(path, nullptr));
    EXPECT_TRUE(logged("you can't add a thumbnail to an old-school .rvm or .rvs files"));
    // Being XML is not enough: a file with an unrelated root element is not opened as an old
    // scene.
    std::ofstream(temp.file("other.xml").toString()) << "<Other/>";
    EXPECT_FALSE(Package::open(temp.file("other.xml"), Package::READ, true));
}
} // namespace packageTest
