/*
 * Exercises FileLock on real files in a temporary folder. Each test starts from one small file
 * written by the fixture, takes or moves read locks in this process, and most then ask a forked
 * child whether a writer could get in. Log lines are gathered through a callback, so a test can
 * also tell a reported refusal from a silent one.
 */
#include "base/FileLock.h"

#include "base/FileName.h"
#include "base/Log.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace fileLockTestDetail {

std::vector<std::string> gLockLines;
void collect(const char* line) { gLockLines.emplace_back(line); }

// Another process's view: whether it could take the exclusive lock a writer needs.
bool otherProcessCanWrite(const FileName& name)
{
    // The child answers through its exit code, 1 for yes. Leaving by _exit keeps it from running
    // the test program's exit handlers or flushing its copy of the output buffers.
    const pid_t child = fork();
    if (child == 0)
        _exit(FileLock::canLockForWriting(name) ? 1 : 0);
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal has no exit code and counts as a no.
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

class FileLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.getFile().createDirectory();
        file = folder.getFile().getChildFile("scene.drux");
        file.replaceWithText("package");
        name = FileName(file.getFullPathName().toStdString());
        gLockLines.clear();
        Log::addCallback(collect);
    }
    void TearDown() override
    {
        Log::removeCallback(collect);
        folder.getFile().deleteRecursively();
    }

    juce::TemporaryFile folder;
    juce::File file;
    FileName name;
};

} // namespace fileLockTestDetail

using fileLockTestDetail::FileLockTest;
using fileLockTestDetail::gLockLines;
using fileLockTestDetail::otherProcessCanWrite;

TEST_F(FileLockTest, RefusesRelativeAndMissingFiles)
{
    FileLock lock;
    EXPECT_FALSE(lock.lockForReading(FileName("rel/scene.drux")));
    EXPECT_FALSE(FileLock::canLockForWriting(FileName("rel/scene.drux")));
    EXPECT_EQ(gLockLines, (std::vector<std::string>{"File name must be absolute.", "File name must be absolute."}));
    EXPECT_FALSE(lock.isLocked());

    // Starts afresh, as a missing file must be refused without a log line, unlike a relative name.
    gLockLines.clear();
    const FileName missing(FileName(name.parentDirectory(), FileName("missing.drux")));
    EXPECT_FALSE(lock.lockForReading(missing));
    EXPECT_FALSE(lock.isLocked());
    EXPECT_TRUE(FileLock::canLockForWriting(missing));
    EXPECT_TRUE(gLockLines.empty());
}

TEST_F(FileLockTest, OtherProcessesSeeTheReadLockUntilReleased)
{
    EXPECT_TRUE(otherProcessCanWrite(name));
    FileLock first, second;
    ASSERT_TRUE(first.lockForReading(name));
    ASSERT_TRUE(second.lockForReading(name)); // shared locks of one process
    EXPECT_FALSE(otherProcessCanWrite(name));

    // Closing another descriptor of the file leaves the first lock in place.
    second.release();
    EXPECT_FALSE(second.isLocked());
    // A second release finds nothing held and must change nothing.
    second.release();
    // Loading the text opens and closes the file once more; a classic per-process record lock
    // would be lost at that close.
    EXPECT_EQ(file.loadFileAsString(), "package");
    EXPECT_FALSE(otherProcessCanWrite(name));

    first.release();
    EXPECT_TRUE(otherProcessCanWrite(name));
}

TEST_F(FileLockTest, LocksMoveWithTheirHolders)
{
    std::vector<FileLock> locks(1);
    ASSERT_TRUE(locks[0].lockForReading(name));
    locks.emplace_back();
    locks.resize(8); // moving the vector's elements keeps the lock
    EXPECT_TRUE(locks[0].isLocked());
    EXPECT_FALSE(otherProcessCanWrite(name));

    FileLock taken = std::move(locks[0]);
    EXPECT_FALSE(locks[0].isLocked());
    // Destroys the moved-from holder too, whose destructor must not drop the lock that taken now
    // owns.
    locks.clear();
    EXPECT_FALSE(otherProcessCanWrite(name));

    // Locking another file with the same object lets go of the first.
    const juce::File other = file.getSiblingFile("other.drux");
    other.replaceWithText("x");
    ASSERT_TRUE(taken.lockForReading(FileName(other.getFullPathName().toStdString())));
    EXPECT_TRUE(otherProcessCanWrite(name));
}
