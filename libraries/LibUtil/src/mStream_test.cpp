/*
 * Checks the memory streams, file streams, path routing and folder listing through their public
 * calls. Tests that need real files run in a fixture that creates a fresh temporary folder and
 * removes it afterwards. Routing is observed through a provider that records the last path and
 * flags it was given. Most objects are held in mRef, which adopts the reference that a constructor
 * or open call hands over.
 */
#include "LibUtil/src/mStream.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "LibUtil/src/mFileStream.h"
#include "LibUtil/src/mFileSystemProvider.h"
#include "LibUtil/src/mFolderEnumerator.h"
#include "LibUtil/src/mMemoryStream.h"

namespace mStreamTest {

// The i / 251 term shifts the sequence slowly. With i * 7 alone the bytes would repeat every 256
// positions and a misplaced block could go unnoticed; here byte 0 is 0, byte 256 is 1 and byte
// 16384 is 65.
std::vector<unsigned char> pattern(size_t n)
{
    std::vector<unsigned char> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

class TempFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/mStreamTest.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }

    std::string path(const std::string& name) const { return folder_ + "/" + name; }
    void writeFile(const std::string& name, const std::string& content) const
    {
        // The temporary stream is closed at the end of the statement, so the content is on file
        // when the call returns.
        std::ofstream(path(name), std::ios::binary) << content;
    }
    // A file that cannot be opened also yields an empty string, so a test that expects empty
    // content must establish separately that the file exists.
    std::string readFile(const std::string& name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string folder_;
};

// Records what it was asked to open and answers with a memory stream.
class RecordingProvider : public mFileSystemProvider
{
public:
    mStream* openStream(const char* path, uint32_t flags) override
    {
        lastPath = path;
        lastFlags = flags;
        // Switching answer off makes the provider refuse, which lets a test tell a provider's
        // refusal from a missing provider.
        return answer ? new mMemoryStream() : nullptr;
    }
    mFolderEnumerator* openFolderEnumerator(const char* path, uint32_t) override
    {
        lastPath = path;
        return nullptr;
    }
    std::string lastPath;
    uint32_t lastFlags = 0;
    bool answer = true;
};

} // namespace mStreamTest

// Gives the file tests a suite name of their own outside the namespace while inheriting the
// temporary folder.
class mStreamFiles : public mStreamTest::TempFolder
{
};

TEST(mMemoryStream, WritesInBlocksAndReadsBack)
{
    auto stream = mRef<mMemoryStream>::adopt(new mMemoryStream());
    const auto bytes = mStreamTest::pattern(20000);
    stream->write(bytes.data(), bytes.size());
    EXPECT_EQ(stream->blockCount(), 2u);
    EXPECT_EQ(stream->size(), 20000);
    // Reading starts at the current position, which the write left at the end.
    stream->seek(0, mSeekableStream::kFromStart);
    std::vector<unsigned char> back(20000);
    EXPECT_EQ(stream->read(back.data(), back.size()), 20000);
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(stream->read(back.data(), 1), 0);
    EXPECT_TRUE(stream->eof());

    // A write after a seek overwrites in place; a hole beyond the end reads as zeros.
    stream->seek(16383, mSeekableStream::kFromStart);
    // The two bytes land on offsets 16383 and 16384, either side of a 16 KiB mark. The four bytes
    // read back from 16382 show that the neighbours on both sides kept their values.
    const unsigned char two[2] = {0xAA, 0xBB};
    stream->write(two, 2);
    stream->seek(16382, mSeekableStream::kFromStart);
    unsigned char four[4] = {};
    ASSERT_EQ(stream->read(four, 4), 4);
    EXPECT_EQ(four[0], bytes[16382]);
    EXPECT_EQ(four[1], 0xAA);
    EXPECT_EQ(four[2], 0xBB);
    EXPECT_EQ(four[3], bytes[16385]);

    auto copy = mRef<mMemoryStream>::adopt(new mMemoryStream());
    stream->seek(0, mSeekableStream::kFromStart);
    EXPECT_EQ(stream->copyTo(copy.get(), 0), 0);
    // Asking for more than the source holds moves what is there, 20000 bytes, and is no error.
    EXPECT_EQ(stream->copyTo(copy.get(), 50000), 20000);
    EXPECT_EQ(copy->size(), 20000);
}

TEST(mMemoryStream, SeeksClampToTheData)
{
    auto stream = mRef<mMemoryStream>::adopt(new mMemoryStream());
    const auto bytes = mStreamTest::pattern(100);
    stream->write(bytes.data(), bytes.size());
    // Each row first seeks to start and then applies offset and origin. Targets before the
    // beginning become 0 and targets past the 100 bytes become 100. Origin 3 is none of the known
    // ones and leaves the position at 50.
    const struct { int64_t start; int64_t offset; int origin; int64_t expected; } cases[] = {
        {50, -5, 0, 0}, {50, 10, 2, 100}, {50, -10, 2, 90}, {50, 20, 1, 70}, {50, -80, 1, 0}, {50, 7, 3, 50},
    };
    for (const auto& c : cases)
    {
        stream->seek(c.start, mSeekableStream::kFromStart);
        stream->seek(c.offset, c.origin);
        EXPECT_EQ(stream->tell(), c.expected) << c.offset << " " << c.origin;
    }
}

TEST(mMemoryStream, SimpleAndReallocStreamsKeepTheirBounds)
{
    unsigned char buffer[8] = {};
    // The cast selects the constructor: a plain void pointer gives a writable stream, a const one
    // a read-only view.
    auto simple = mRef<mSimpleMemoryStream>::adopt(new mSimpleMemoryStream(static_cast<void*>(buffer), 8));
    simple->seek(5, mSeekableStream::kFromStart);
    // Only three bytes fit between position 5 and the end at 8, so "abc" is stored, the rest is
    // dropped and the error flag is set.
    simple->write("abcdef", 6);
    EXPECT_TRUE(simple->hasWriteError());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 5), 3), "abc");
    EXPECT_EQ(simple->size(), 8);

    const char text[] = "read only";
    auto view = mRef<mSimpleMemoryStream>::adopt(new mSimpleMemoryStream(static_cast<const void*>(text), 9));
    view->write("x", 1);
    EXPECT_TRUE(view->hasWriteError());
    // The view covers 9 characters without the terminator; the zeroed array supplies it for the
    // string comparison.
    char back[16] = {};
    EXPECT_EQ(view->read(back, sizeof back), 9);
    EXPECT_STREQ(back, "read only");

    auto growing = mRef<mReallocMemoryStream>::adopt(new mReallocMemoryStream());
    growing->write("0123456789", 10);
    EXPECT_EQ(growing->size(), 10);
    EXPECT_EQ(growing->capacity(), 65536);
    const auto big = mStreamTest::pattern(200000);
    growing->write(big.data(), big.size());
    EXPECT_EQ(growing->size(), 200010);
    // The large write needs 10 + 200000 bytes, and the capacity becomes exactly that.
    EXPECT_EQ(growing->capacity(), 200010);
    growing->seek(10, mSeekableStream::kFromStart);
    std::vector<unsigned char> again(big.size());
    EXPECT_EQ(growing->read(again.data(), again.size() + 5), int64_t(big.size()));
    EXPECT_EQ(again, big);
}

TEST_F(mStreamFiles, OpenFlagsMapOntoRealFiles)
{
    const std::string existing = path("existing");
    const std::string missing = path("missing");
    writeFile("existing", "old content");

    EXPECT_EQ(mFileStream_Posix::open(missing.c_str(), mOpenRead), nullptr);
    // Create together with exclusive refuses a file that already exists.
    EXPECT_EQ(mOpenStream(existing.c_str(), mOpenCreate | mOpenExclusive | mOpenWrite), nullptr);

    {
        // 16 without 4 is ignored: the existing file opens.
        auto stream = mRef<mStream>::adopt(mOpenStream(existing.c_str(), mOpenRead | mOpenExclusive));
        ASSERT_TRUE(stream);
        char head[3] = {};
        EXPECT_EQ(stream->read(head, 3), 3);
        EXPECT_EQ(std::string(head, 3), "old");
        stream->write("x", 1);
        EXPECT_TRUE(stream->hasWriteError()); // read-only
    }
    {
        // Under these flags the 11 old bytes are gone before the write, since the size afterwards
        // is 3.
        auto stream = mRef<mStream>::adopt(mOpenStream(existing.c_str(), 15));
        ASSERT_TRUE(stream);
        stream->write("new", 3);
        EXPECT_FALSE(stream->hasWriteError());
        // The static cast is valid only because the object opened here really is a seekable
        // stream; nothing checks it at run time.
        auto* seekable = static_cast<mSeekableStream*>(stream.get());
        EXPECT_EQ(seekable->size(), 3);
        EXPECT_EQ(seekable->seek(1, 3), 1); // an unknown origin counts from the start
        char rest[8] = {};
        EXPECT_EQ(stream->read(rest, sizeof rest), 2);
        EXPECT_TRUE(stream->eof());
        // A file reports a target before its beginning as -1, whereas a memory stream clamps it to
        // 0.
        EXPECT_EQ(seekable->seek(-10, mSeekableStream::kFromStart), -1);
    }
    // The stream went out of scope with the block above, so its reference is released before the
    // file is read back.
    EXPECT_EQ(readFile("existing"), "new");
    {
        auto stream = mRef<mStream>::adopt(mOpenStream(missing.c_str(), mOpenWrite | mOpenCreate));
        ASSERT_TRUE(stream);
        stream->write("abc", 3);
    }
    struct stat status {};
    ASSERT_EQ(stat(missing.c_str(), &status), 0);
    EXPECT_EQ(status.st_size, 3);
    // Asks only that some of these permission bits are set, because the process umask may clear
    // others.
    EXPECT_NE(status.st_mode & 0644, 0u);
    {
        auto stream = mRef<mStream>::adopt(mOpenStream(missing.c_str(), mOpenWrite | mOpenTruncate));
        ASSERT_TRUE(stream);
    }
    EXPECT_EQ(readFile("missing"), "");
}

TEST_F(mStreamFiles, FileTimesUseTheHundredNanosecondScale)
{
    writeFile("timed", "t");
    // utimes takes the access time first and the modification time second.
    const timeval times[2] = {{1, 0}, {2, 0}};
    ASSERT_EQ(utimes(path("timed").c_str(), times), 0);
    auto stream = mRef<mFileStream_Posix>::adopt(mFileStream_Posix::open(path("timed").c_str(), mOpenRead));
    ASSERT_TRUE(stream);
    // One second is 10000000 units of 100 ns, so second 1 is 116444736000000000 + 10000000, and
    // second 2 lies another 10000000 higher.
    EXPECT_EQ(stream->accessTime(), 116444736010000000ull);
    EXPECT_EQ(stream->modificationTime(), 116444736020000000ull);
    // The extra 5000000 units are half a second. The time read back is the whole second 1000, and
    // the access time must survive the change.
    stream->setModificationTime(mFileStream::fromUnixSeconds(1000) + 5000000);
    EXPECT_EQ(stream->modificationTime(), mFileStream::fromUnixSeconds(1000));
    EXPECT_EQ(stream->accessTime(), 116444736010000000ull);
    stream->setAccessTime(mFileStream::fromUnixSeconds(77));
    EXPECT_EQ(stream->accessTime(), mFileStream::fromUnixSeconds(77));
    EXPECT_EQ(stream->modificationTime(), mFileStream::fromUnixSeconds(1000));
}

TEST_F(mStreamFiles, PathsRouteToProvidersOrFiles)
{
    writeFile("plain", "data");
    // Backslashes become slashes; a colon without two slashes after it opens a file.
    const std::string windowsStyle = folder_ + "\\plain";
    auto file = mRef<mStream>::adopt(mOpenStream(windowsStyle.c_str(), mOpenRead));
    EXPECT_TRUE(file);

    const std::string unknownScheme = "zztestnone://" + folder_;
    EXPECT_EQ(mOpenStream(unknownScheme.c_str(), mOpenRead), nullptr);
    // No default provider is registered yet, so the empty path has nowhere to go. The same call
    // succeeds further down once there is one.
    EXPECT_EQ(mOpenStream("", mOpenRead), nullptr);

    auto* provider = new mStreamTest::RecordingProvider();
    provider->addRef(); // one for this test, one handed to the registry
    mRegisterFileSystemProvider(provider, mString("zztest"));
    auto routed = mRef<mStream>::adopt(mOpenStream("zztest://a/b", 3));
    EXPECT_TRUE(routed);
    // The provider receives the full path, scheme included, and the flags unchanged.
    EXPECT_EQ(provider->lastPath, "zztest://a/b");
    EXPECT_EQ(provider->lastFlags, 3u);
    provider->answer = false;
    EXPECT_EQ(mOpenStream("zztest://missing", 1), nullptr); // no fallback to the file system
    EXPECT_EQ(mOpenFolderEnumerator("zztest://dir", 0), nullptr);

    // Relative paths (the empty one too) go to the default provider; absolute ones stay files.
    auto* fallback = new mStreamTest::RecordingProvider();
    fallback->addRef();
    // An empty scheme name registers the default provider.
    mRegisterFileSystemProvider(fallback, mString());
    auto relative = mRef<mStream>::adopt(mOpenStream("relative/name", 1));
    EXPECT_TRUE(relative);
    EXPECT_EQ(fallback->lastPath, "relative/name");
    auto empty = mRef<mStream>::adopt(mOpenStream("", 1));
    EXPECT_TRUE(empty);
    EXPECT_EQ(fallback->lastPath, "");
    auto absolute = mRef<mStream>::adopt(mOpenStream(path("plain").c_str(), mOpenRead));
    EXPECT_TRUE(absolute);
    // The recorded path is still the empty one from the previous open, which shows that the
    // absolute path did not reach this provider.
    EXPECT_EQ(fallback->lastPath, "");
    // Registering null removes the entry and drops the registry's reference. The count is checked
    // while this test still holds its own, as the last release deletes the object.
    mRegisterFileSystemProvider(nullptr, mString());
    EXPECT_EQ(fallback->referenceCount(), 1);
    fallback->release();

    // A lookup returns a reference that the caller must release, so three are held here until the
    // registry gives up its own.
    auto found = mRef<mFileSystemProvider>::adopt(mFindFileSystemProvider(mString("zztest")));
    EXPECT_EQ(found.get(), provider);
    mRegisterFileSystemProvider(nullptr, mString("zztest"));
    EXPECT_EQ(mFindFileSystemProvider(mString("zztest")), nullptr);
    EXPECT_EQ(provider->referenceCount(), 2); // this test's and the lookup's
    found.reset();
    provider->release();
}

TEST_F(mStreamFiles, FolderEnumeratorFiltersEntries)
{
    writeFile("a.txt", "a");
    writeFile("b.txt", "b");
    ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
    // Collects the names into a set, because a folder is listed in no particular order, and marks
    // directories with a trailing slash.
    auto names = [&](uint32_t flags) {
        std::set<std::string> seen;
        auto enumerator = mRef<mFolderEnumerator>::adopt(mOpenFolderEnumerator(folder_.c_str(), flags));
        mString name;
        while (enumerator->next(name))
            seen.insert(std::string(name.c_str()) + (enumerator->isDirectory() ? "/" : ""));
        // An exhausted enumerator keeps answering false instead of starting again.
        EXPECT_FALSE(enumerator->next(name));
        return seen;
    };
    EXPECT_EQ(names(0), (std::set<std::string>{"./", "../", "a.txt", "b.txt", "sub/"}));
    EXPECT_EQ(names(mEnumFilesOnly), (std::set<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(names(mEnumDirectoriesOnly), (std::set<std::string>{"./", "../", "sub/"}));
    // Each filter removes what the other would keep, so both together leave nothing.
    EXPECT_TRUE(names(mEnumFilesOnly | mEnumDirectoriesOnly).empty());

    // A missing folder still gives an enumerator, one that ends at once, so callers need not test
    // for null in this case.
    auto missing = mRef<mFolderEnumerator>::adopt(mOpenFolderEnumerator(path("none").c_str(), 0));
    ASSERT_TRUE(missing);
    mString name;
    EXPECT_FALSE(missing->next(name));
}
