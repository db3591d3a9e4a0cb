// Saves killed half-way: the temporary file they leave is removed by the next save of the same
// file or by its open, never while a live save still writes it, and no other file goes with it.
// Relative names are taken from the current folder.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "LibUtil/src/mFileStream.h"
#include "LibUtil/src/mFileSystemProvider.h"
#include "base/FileLock.h"
#include "base/FileReplacement.h"
#include "nodes/LiveGraphTestSupport.h"
#include "nodes/RootNodeGraph.h"
#include "project/Package.h"
#include "project/ProjectManager.h"
#include "project/ProjectManagerTestSupport.h"
#include "project/ProjectTestSupport.h"
#include "project/SceneFileTestSupport.h"

namespace abandonedSavesTest
{
using namespace sceneFileTest;

// A package file that tells the test, through a pipe, that its save has begun writing, and
// then never returns: the save stands still until the test kills its process.
class StallingStream : public mSeekableStream
{
public:
    static int signalFd;

    explicit StallingStream(mSeekableStream* file) : inner(file) {}
    int64_t read(void* buffer, uint64_t n) override { return inner->read(buffer, n); }
    void write(const void* data, uint64_t n) override
    {
        inner->write(data, n);
        inner->flush();
        const char ready = 'w';
        if (::write(signalFd, &ready, 1) == 1)
            for (;;)
                ::pause();
    }
    int64_t size() override { return inner->size(); }
    int64_t tell() override { return inner->tell(); }
    int64_t seek(int64_t offset, int origin) override { return inner->seek(offset, origin); }

    static mStream* open(const char* path, uint32_t flags)
    {
        mStream* stream = mOpenStream(path, flags);
        if (!(flags & mOpenWrite) || !stream)
            return stream;
        return new StallingStream(dynamic_cast<mSeekableStream*>(stream));
    }

protected:
    ~StallingStream() override { inner->release(); }

private:
    mSeekableStream* inner;
};
int StallingStream::signalFd = -1;

class AbandonedSavesTest : public projectTest::ProjectManagerTest
{
protected:
    void SetUp() override
    {
        ProjectManagerTest::SetUp();
        createNode(scene(), SF_VALUES, "kept");
    }

    // A child process that saves the file and stops for good once its temporary holds bytes;
    // returns when that happened. Packages go through the real save; scene files, whose text
    // is written in one go, through the temporary a save makes.
    pid_t startStalledSave(const std::string& file)
    {
        int channel[2];
        if (::pipe(channel) != 0)
            return -1;
        const pid_t child = ::fork();
        if (child == 0)
        {
            ::close(channel[0]);
            StallingStream::signalFd = channel[1];
            if (file.size() > 5 && file.compare(file.size() - 5, 5, ".drux") == 0)
            {
                Package::setFileOpener(&StallingStream::open);
                manager().saveProject(folder.file(file));
            }
            else
            {
                std::string temporary;
                FileLock hold;
                const int descriptor = FileReplacement::createBeside(folder.folder + "/" + file, temporary, hold);
                const char text[] = "<?xml version='1.0'?>\n<RVS2 version='2250000'>\n";
                const char ready = 'w';
                if (descriptor >= 0 && ::write(descriptor, text, sizeof text - 1) > 0 && ::write(channel[1], &ready, 1) == 1)
                    for (;;)
                        ::pause();
            }
            ::_exit(1);
        }
        ::close(channel[1]);
        // The child's word, or its end (the pipe closes); the bound only keeps a child that
        // hangs from stopping the whole run.
        pollfd wait{channel[0], POLLIN, 0};
        char ready = 0;
        const bool started = child > 0 && ::poll(&wait, 1, 300000) == 1 && ::read(channel[0], &ready, 1) == 1;
        ::close(channel[0]);
        if (!started && child > 0)
        {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        return started ? child : -1;
    }
};

TEST_F(AbandonedSavesTest, AKilledSaveLeavesATemporaryThatTheNextSaveOrOpenRemoves)
{
    struct Case
    {
        const char* file;
        bool removedByOpen;
    };
    const Case cases[] = {{"scene.drux", false}, {"scene.drux", true}, {"scene.rvs", false}, {"scene.rvs", true}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::string(test.file) + (test.removedByOpen ? " open" : " save"));
        boost::filesystem::remove_all(folder.folder);
        boost::filesystem::create_directories(folder.folder);
        const std::string file = test.file;
        ASSERT_TRUE(manager().saveProject(folder.file(file)));
        const pid_t child = startStalledSave(file);
        ASSERT_GT(child, 0);
        // A failed check below must not leave the stalled child behind.
        struct Reaper
        {
            pid_t pid;
            ~Reaper()
            {
                if (pid > 0 && ::kill(pid, SIGKILL) == 0)
                    ::waitpid(pid, nullptr, 0);
            }
        } reaper{child};
        const std::vector<std::string> whileSaving = names();
        ASSERT_EQ(whileSaving, (std::vector<std::string>{file, file + ".saving-0"}));

        // A save of the same file while the other one lives leaves that one's temporary alone.
        ASSERT_TRUE(manager().saveProject(folder.file(file)));
        EXPECT_EQ(names(), whileSaving);

        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        reaper.pid = -1;
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(names(), whileSaving) << "the kill itself removes nothing";

        // Files that are not temporaries of this very file, among them one under a name an
        // earlier version gave its package temporaries, but not a package.
        const std::vector<std::string> others = {file + ".saving-", file + ".saving-x", file + ".7", file + ".backup",
                                                 "other" + file.substr(5) + ".saving-0"};
        for (const std::string& other : others)
            folder.write(other, "the user's own");
        // An earlier version's unfinished package temporary: the start of a package.
        std::string start;
        {
            std::ifstream in(folder.folder + "/" + file, std::ios::binary);
            start.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        folder.write(file + ".3", start.substr(0, start.size() / 2));

        if (test.removedByOpen)
            ASSERT_TRUE(manager().loadProject(folder.file(file)));
        else
            ASSERT_TRUE(manager().saveProject(folder.file(file)));
        std::vector<std::string> expected = others;
        expected.push_back(file);
        // Only a package's earlier temporaries are packages.
        if (file == "scene.rvs")
            expected.push_back(file + ".3");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names(), expected);
        for (const std::string& other : others)
        {
            std::ifstream in(folder.folder + "/" + other, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "the user's own");
        }
        ASSERT_TRUE(manager().loadProject(folder.file(file)));
        EXPECT_NE(scene().findFirstNode(SF_VALUES), nullptr) << "the file saved last is whole";
    }
}

TEST_F(AbandonedSavesTest, RelativeNamesLieInTheCurrentFolder)
{
    // The process's folder comes back whatever the checks find.
    struct CurrentFolder
    {
        boost::filesystem::path before = boost::filesystem::current_path();
        ~CurrentFolder() { boost::filesystem::current_path(before); }
    } restore;
    boost::filesystem::create_directories(folder.folder + "/sub");
    boost::filesystem::current_path(folder.folder + "/sub");
    for (const char* name : {"relative.drux", "relative.rvs", "../up.drux", "./here.rvs"})
    {
        SCOPED_TRACE(name);
        EXPECT_TRUE(manager().saveProject(FileName(name)));
        EXPECT_TRUE(manager().project->fileName.isAbsolute());
        EXPECT_TRUE(manager().loadProject(FileName(name)));
        EXPECT_NE(scene().findFirstNode(SF_VALUES), nullptr);
        EXPECT_TRUE(manager().openFile(name, Project::ItemFiles()));
        EXPECT_NE(scene().findFirstNode(SF_VALUES), nullptr);
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"sub", "up.drux"}));
    EXPECT_EQ(names("/sub"), (std::vector<std::string>{"here.rvs", "relative.drux", "relative.rvs"}));
}
} // namespace abandonedSavesTest
