// The render-cloud upload path against the command-line tools doing the same work, in the same
// run, against the same loopback fake render cloud (engine/net/testdata/fake_render_cloud.py).
//
// Inputs, generated in a temporary folder: an OBJ text of 256 MiB, 256 MiB of random bytes and
// 500 files of 4 KiB. Each is uploaded at asset pool sizes 1, 2 and 4:
// - ours: the asset jobs of a scene upload on a thread pool of that size, each asset looked up,
//   transferred and completed by the render-cloud client (gzip of the OBJ, MD5 of the sent
//   bytes and SHA-256 of the source included), in a child process of its own, so that its peak
//   resident memory is its own;
// - tools: the same number of threads, each taking the next file through gzip -9 (where our
//   path compresses), md5sum, sha256sum and three curl calls (lookup, upload, completion).
// Every run gets a fresh cloud, which checks each MD5, SHA-256 and size it receives; a run
// counts only when the cloud found no problem. The cloud's own CPU time over the run's wall
// time tells when the Python cloud, not the client, sets the pace.
// Prints a Markdown table.
//
//   cloud_upload_bench [megabytes of each large input, default 256] [only the input whose label
//   starts with this text, e.g. "random"]

#include "net/NetSettings.h"
#include "net/NetTestSupport.h"
#include "net/UploadSceneJob.h"
#include "project/Asset.h"
#include "project/SceneAsset.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

// Handed to posix_spawnp so that the tools and the cloud inherit this process's environment.
extern char** environ;

namespace cloudUploadBench
{

// The cloud is started with this token and both sides send it, so all three must use the same one.
const std::string token = "bench-token";
// The verdict texts in main spell the factor out, so they have to change together with it.
constexpr double allowedRatio = 1.5;
// A cloud busier than this share of the run's wall time is what the run waits for.
constexpr double cloudBoundShare = 0.85;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Adds user and system time, since network and file work is largely spent in the kernel.
double cpuSeconds(const rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string readText(const std::string& path)
{
    return juce::File(path).loadFileAsString().toStdString();
}

// ok means a normal exit with status 0. A program that could not be started or was ended by a
// signal leaves it false.
struct Exit
{
    bool ok = false;
    rusage usage {};
};

// Starts a program found on the PATH with its standard output and error going to files.
pid_t spawn(const std::vector<std::string>& arguments, const std::string& outPath, const std::string& errorPath)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Each start truncates the file, so it holds the output of the latest program only. With files
    // instead of pipes nobody has to drain the output while the program runs.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    // posix_spawnp wants non-const pointers. They point into the caller's strings, which outlive
    // the call.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp reports failure through its return value, not through -1. Setting pid to -1
    // lets waitFor turn a failed start into a failed Exit.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

Exit waitFor(pid_t pid)
{
    Exit exit;
    int status = 0;
    // The test of pid comes first because wait4 with -1 waits for any child: after a failed start
    // it could collect the cloud process instead. The usage it fills in belongs to the process
    // waited for.
    if (pid > 0 && wait4(pid, &status, 0, &exit.usage) == pid)
        exit.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return exit;
}

// The fake render cloud as a child of this process, so that its CPU time and peak memory can
// be read when it ends.
class Cloud
{
public:
    Cloud(const netTest::ScratchFolder& scratch, const netTest::TestPki& pki, const std::string& name)
        : portFile(scratch.path(name + ".port")), logPath(scratch.path(name + ".log"))
    {
        pid = spawn({netTest::python, netTest::testdata("fake_render_cloud.py"), "--port-file", portFile, "--log",
                     logPath, "--cert", pki.certificate("server"), "--key", pki.key("server"), "--behaviour",
                     scratch.path(name + ".behaviour.json"), "--token", token},
                    "/dev/null", scratch.path(name + ".stderr"));
        // Waits up to 1000 × 10 ms = 10 s for the cloud to publish its port. If the file never
        // appears the port stays 0, up() is false and measure reports the failed start.
        for (int i = 0; i < 1000 && !juce::File(portFile).existsAsFile(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        port = juce::File(portFile).loadFileAsString().getIntValue();
    }
    ~Cloud() { stop(); }
    // The destructor ends the process, so a copy would signal and wait for the same pid a second
    // time.
    Cloud(const Cloud&) = delete;
    Cloud& operator=(const Cloud&) = delete;

    bool up() const { return port != 0; }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(port); }

    // Ends the cloud; its usage over its whole life.
    rusage stop()
    {
        // Setting pid to -1 below makes a second call harmless: the destructor runs after measure
        // has already stopped the cloud, and then nothing is signalled and the stored usage is
        // returned.
        if (pid > 0)
        {
            ::kill(pid, SIGTERM);
            int status = 0;
            // Returns only when the process has ended, so the usage is final and the log can no
            // longer grow.
            wait4(pid, &status, 0, &usage);
            pid = -1;
        }
        return usage;
    }

    // Empty when every request arrived as the cloud expects; else the first problem found.
    std::string firstProblem(size_t expectedCompletions) const
    {
        // Reads the log as one JSON object per line. Call it after stop(), or requests still being
        // written could be missed.
        juce::StringArray lines;
        lines.addLines(juce::File(logPath).loadFileAsString());
        size_t completions = 0;
        for (const juce::String& line : lines)
        {
            const juce::var request = juce::JSON::parse(line);
            // getArray() gives null when the entry is absent or not an array, so such a line
            // counts as free of problems.
            if (const juce::Array<juce::var>* problems = request["problems"].getArray(); problems && !problems->isEmpty())
                return request["route"].toString().toStdString() + ": " + (*problems)[0].toString().toStdString();
            completions += request["route"].toString() == "complete";
        }
        // The count must match exactly: 499 completions for 500 files fail, and so do 501, as when
        // an asset is completed twice.
        if (completions != expectedCompletions)
            return std::to_string(completions) + " of " + std::to_string(expectedCompletions) + " assets completed";
        return std::string();
    }

private:
    std::string portFile;
    std::string logPath;
    pid_t pid = -1;
    int port = 0;
    rusage usage {};
};

struct Workload
{
    std::string label;
    std::vector<std::string> files;
    // Size of the source files before any compression; the MB/s column is based on it.
    uint64_t bytes = 0;
};

// Sent from the child process to the parent as raw bytes through a pipe, so it must stay trivially
// copyable. That is why the failure text is a fixed array: a std::string would arrive as a pointer
// into the other process.
struct Outcome
{
    double seconds = 0;
    long peakKilobytes = 0;
    double cloudCpuSeconds = 0;
    bool ok = false;
    char failure[256] = {};
};

void setFailure(Outcome& outcome, const std::string& text)
{
    // Only the first failure is kept, cut to 255 characters. Later ones are often consequences of
    // it.
    if (outcome.failure[0] == '\0')
        std::snprintf(outcome.failure, sizeof(outcome.failure), "%s", text.c_str());
}

// A terrain of quads with a normal per point, in the "%.6f" form exporters write, until the
// text has the wanted size.
void writeObj(const std::string& path, uint64_t wantedBytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string text = "# generated terrain\no terrain\n";
    char line[160];
    uint64_t written = 0;
    const int width = 2048;
    // Number of points written so far over all rows. As OBJ indices start at 1, it is also the
    // index of the latest point.
    int points = 0;
    for (int row = 0; written + text.size() < wantedBytes; ++row)
    {
        for (int column = 0; column < width; ++column, ++points)
        {
            const double x = column * 0.05, z = row * 0.05;
            const double height = std::sin(x * 0.7) * std::cos(z * 1.3) + 0.1 * std::sin(x * z);
            // snprintf fills line while the arguments are evaluated, before append copies from it,
            // and its return value is the length to copy.
            text.append(line, size_t(std::snprintf(line, sizeof(line), "v %.6f %.6f %.6f\nvn %.6f %.6f %.6f\n", x,
                                                   height, -z, -std::cos(x), 1.0, std::sin(z))));
        }
        if (row > 0)
            for (int column = 1; column < width; ++column)
            {
                // Corners of the quad between the previous row and this one. After row 1 there are
                // 4096 points, so column 1 gives a = 1, b = 2, c = 2050 and d = 2049. Row 0 has no
                // previous row and gets no faces.
                const int a = points - 2 * width + column, b = a + 1, c = b + width, d = a + width;
                // Every point has one normal written right after it, so the same index serves for
                // position and normal.
                text.append(line, size_t(std::snprintf(line, sizeof(line), "f %d//%d %d//%d %d//%d %d//%d\n", a, a,
                                                       b, b, c, c, d, d)));
            }
        // Flushing in pieces of about 1 MiB keeps the whole text from being held in memory.
        if (text.size() > (1u << 20))
        {
            out.write(text.data(), std::streamsize(text.size()));
            written += text.size();
            text.clear();
        }
    }
    const size_t rest = size_t(std::min<uint64_t>(text.size(), wantedBytes - written));
    out.write(text.data(), std::streamsize(rest));
}

void writeRandom(const std::string& path, uint64_t bytes, uint64_t seed)
{
    std::mt19937_64 random(seed);
    // 131072 words of 8 bytes, a block of 1 MiB.
    std::vector<uint64_t> block(1 << 17);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (uint64_t left = bytes; left > 0;)
    {
        for (uint64_t& word : block)
            word = random();
        // The last piece is cut to what is left: for a file of 4096 bytes a whole block is
        // generated and its first 512 words are written.
        const uint64_t count = std::min<uint64_t>(left, block.size() * sizeof(uint64_t));
        out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(count));
        left -= count;
    }
}

std::vector<Workload> makeInputs(const netTest::ScratchFolder& scratch, uint64_t largeBytes)
{
    std::vector<Workload> workloads(3);
    workloads[0] = {"OBJ text", {scratch.path("terrain.obj")}, largeBytes};
    writeObj(workloads[0].files[0], largeBytes);
    workloads[1] = {"random bytes", {scratch.path("noise.bin")}, largeBytes};
    writeRandom(workloads[1].files[0], largeBytes, 1);
    workloads[2].label = "500 x 4 KiB";
    juce::File(scratch.path("small")).createDirectory();
    for (int i = 0; i < 500; ++i)
    {
        workloads[2].files.push_back(scratch.path("small/texture" + std::to_string(i) + ".png"));
        // Seeds start at 2 because 1 made the large random file. A seed of its own gives each file
        // different contents, and so different hashes, and being fixed it makes the inputs the
        // same in every run.
        writeRandom(workloads[2].files.back(), 4096, uint64_t(i) + 2);
        workloads[2].bytes += 4096;
    }
    return workloads;
}

// The asset jobs of a scene upload, on a pool of the given size, in a child process.
Outcome uploadOurs(const Workload& workload, int poolSize)
{
    Outcome outcome;
    int channel[2];
    if (pipe(channel) != 0)
        return outcome;
    // The child inherits the network settings that measure set just before, and so reaches the
    // right cloud. uploadWithTools joins its threads before returning, so none of them is alive at
    // this point.
    const pid_t child = fork();
    if (child == 0)
    {
        close(channel[0]);
        Outcome result;
        // The clock starts inside the child, so the fork is not counted. It stops after the inner
        // block has closed, so tearing down the jobs, the scene and the pool is.
        const auto start = std::chrono::steady_clock::now();
        {
            // Declared before everything that refers to them: on leaving the block the jobs go
            // first, then the scene, and the assets last.
            std::vector<std::shared_ptr<Asset>> assets;
            for (const std::string& file : workload.files)
                assets.push_back(std::make_shared<Asset>(file, nullptr, nullptr));
            auto pool = std::make_shared<juce::ThreadPool>(poolSize);
            UploadSceneJob scene(pool, "bench", nullptr, AnimationInfo(), SceneGuids(), token, nullptr, nullptr);
            std::vector<std::unique_ptr<UploadSceneJob::UploadAssetJob>> jobs;
            for (const std::shared_ptr<Asset>& asset : assets)
            {
                jobs.push_back(std::make_unique<UploadSceneJob::UploadAssetJob>(*asset, scene, token));
                // With false the pool does not delete a finished job. The vector owns it, and its
                // result is read below after it has ended.
                pool->addJob(jobs.back().get(), false);
            }
            result.ok = true;
            for (size_t i = 0; i < jobs.size(); ++i)
            {
                // The wait returns false whenever a slice runs out, so it is repeated until the
                // job is really done.
                while (!pool->waitForJobToFinish(jobs[i].get(), UploadSceneJob::waitSliceMilliseconds))
                {
                }
                // A job that reports success must also have given its asset an id, or the upload
                // counts as failed.
                if (!jobs[i]->succeeded() || assets[i]->id() == 0)
                {
                    result.ok = false;
                    setFailure(result, "upload of " + assets[i]->name() + " failed");
                }
            }
        }
        result.seconds = secondsSince(start);
        // The struct is a few hundred bytes and fits in the pipe, so the write does not have to
        // wait for the parent and one read gets all of it.
        const ssize_t written = write(channel[1], &result, sizeof(result));
        // _exit skips the exit handlers and does not flush stdio buffers copied from the parent,
        // which could print table rows twice. It also keeps the child from running on into the
        // parent's code.
        _exit(written == ssize_t(sizeof(result)) ? 0 : 1);
    }
    // The parent has to close its copy of the writing end: otherwise the read below would block
    // forever if the child died without writing, instead of returning 0.
    close(channel[1]);
    const ssize_t got = read(channel[0], &outcome, sizeof(outcome));
    close(channel[0]);
    const Exit exit = waitFor(child);
    // Needs the complete result, the child's own verdict and a clean exit, all three.
    outcome.ok = got == ssize_t(sizeof(outcome)) && outcome.ok && exit.ok;
    if (got != ssize_t(sizeof(outcome)))
        setFailure(outcome, "the upload process died");
    // Set after the read, which overwrote the whole struct. The value comes from the kernel's
    // account of the child, in kilobytes on Linux.
    outcome.peakKilobytes = exit.usage.ru_maxrss;
    return outcome;
}

// One file through the tools: what each step printed, and the largest peak of its processes.
class ToolPipeline
{
public:
    // The folder must not be shared between pipelines: the file names in it are fixed, and two
    // threads would overwrite each other's output.
    ToolPipeline(const std::string& folder, const std::string& caFile, const std::string& cloudUrl)
        : folder(folder), caFile(caFile), cloudUrl(cloudUrl)
    {
    }

    bool upload(const std::string& file, std::string& failure)
    {
        const bool gzipped = Asset(file, nullptr, std::make_shared<juce::MemoryInputStream>(nullptr, 0, false))
                                 .isCompressible();
        // The file that goes over the wire: the source itself, or the compressed copy, which is
        // replaced for each file.
        std::string sent = file;
        if (gzipped)
        {
            sent = folder + "/sent.gz";
            if (!run({"gzip", "-9", "-c", file}, sent))
                return fail(failure, "gzip", file);
        }
        const std::string md5 = firstWord(runForText({"md5sum", sent}));
        const std::string sha256 = firstWord(runForText({"sha256sum", file}));
        // MD5 is 32 hexadecimal digits and SHA-256 is 64. runForText returns no text when a tool
        // fails, so the length check catches that too.
        if (md5.size() != 32 || sha256.size() != 64)
            return fail(failure, "md5sum or sha256sum", file);
        // --form-string sends its value literally, where -F would give a leading @ or < a special
        // meaning.
        const juce::var reply = juce::JSON::parse(juce::String(runForText(curl(
            {"-X", "POST", "-H", "Authorization: Bearer " + token, "--form-string",
             "gzipped=" + std::string(gzipped ? "true" : "false"), "--form-string", "md5_hash=" + md5,
             "--form-string", "original_name=" + file, "--form-string", "sha256_hash=" + sha256, "--form-string",
             "size_in_bytes=" + std::to_string(juce::File(sent).getSize()), cloudUrl + "/api/assets"}))));
        const std::string uploadUrl = reply["upload_info"]["url"].toString().toStdString();
        const std::string completeUrl = reply["upload_complete_url"].toString().toStdString();
        // A failed curl or a reply without these fields leaves the strings empty, so one test
        // covers both.
        if (uploadUrl.empty() || completeUrl.empty())
            return fail(failure, "the lookup", file);
        std::vector<std::string> put = {"-T", sent};
        // The headers the cloud asked for in its reply are repeated on the upload request.
        if (juce::DynamicObject* headers = reply["upload_info"]["headers"].getDynamicObject())
            for (const juce::NamedValueSet::NamedValue& header : headers->getProperties())
            {
                put.push_back("-H");
                put.push_back(header.name.toString().toStdString() + ": " + header.value.toString().toStdString());
            }
        put.push_back(uploadUrl);
        if (!run(curl(put), output()))
            return fail(failure, "the upload", file);
        if (!run(curl({"-X", "PUT", "-H", "Authorization: Bearer " + token, "--data-binary", "", completeUrl}),
                 output()))
            return fail(failure, "the completion", file);
        return true;
    }

    long peakKilobytes = 0;

private:
    std::vector<std::string> curl(std::vector<std::string> arguments) const
    {
        // --fail turns an HTTP error status into a failing exit code; without it run would take an
        // error page for success. -sS hides the progress display but keeps error messages, which
        // fail() then reads from the err file.
        arguments.insert(arguments.begin(), {"curl", "-sS", "--fail", "--cacert", caFile});
        return arguments;
    }

    std::string output() const { return folder + "/out"; }

    bool run(const std::vector<std::string>& arguments, const std::string& outPath)
    {
        const Exit exit = waitFor(spawn(arguments, outPath, folder + "/err"));
        // A maximum over single processes, not a sum.
        peakKilobytes = std::max(peakKilobytes, exit.usage.ru_maxrss);
        return exit.ok;
    }

    std::string runForText(const std::vector<std::string>& arguments)
    {
        return run(arguments, output()) ? readText(output()) : std::string();
    }

    static std::string firstWord(const std::string& text) { return text.substr(0, text.find(' ')); }

    // Reads the error output of the latest program, so it must be called before anything else is
    // run.
    bool fail(std::string& failure, const std::string& step, const std::string& file) const
    {
        failure = step + " of " + file + " failed: " + readText(folder + "/err");
        return false;
    }

    std::string folder;
    std::string caFile;
    std::string cloudUrl;
};

// gzip -9, md5sum, sha256sum and curl on as many threads as the pool has.
Outcome uploadWithTools(const Workload& workload, int threads, const netTest::ScratchFolder& scratch,
                        const std::string& caFile, const std::string& cloudUrl)
{
    Outcome outcome;
    // Each next++ hands a file index to exactly one thread, and an index past the end stops that
    // thread. With 500 files and 4 threads the counter ends at 504.
    std::atomic<size_t> next {0};
    std::mutex failureLock;
    // One slot per worker, written only by that worker and read after the joins, so it needs no
    // lock.
    std::vector<long> peaks(size_t(threads), 0);
    const auto work = [&](int index) {
        const std::string folder = scratch.path("tools" + std::to_string(index));
        juce::File(folder).createDirectory();
        ToolPipeline pipeline(folder, caFile, cloudUrl);
        for (size_t file = next++; file < workload.files.size(); file = next++)
        {
            std::string failure;
            if (!pipeline.upload(workload.files[file], failure))
            {
                // All workers share outcome, hence the lock. A failed file does not stop the
                // worker, which goes on with the next one.
                const std::lock_guard<std::mutex> guard(failureLock);
                setFailure(outcome, failure);
            }
        }
        peaks[size_t(index)] = pipeline.peakKilobytes;
    };
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i)
        workers.emplace_back(work, i);
    for (std::thread& worker : workers)
        worker.join();
    outcome.seconds = secondsSince(start);
    outcome.peakKilobytes = *std::max_element(peaks.begin(), peaks.end());
    outcome.ok = outcome.failure[0] == '\0';
    return outcome;
}

// Runs one side against a fresh cloud and checks what the cloud received.
template <typename Upload>
Outcome measure(const Workload& workload, const netTest::ScratchFolder& scratch, const netTest::TestPki& pki,
                const std::string& name, Upload upload)
{
    Cloud cloud(scratch, pki, name);
    if (!cloud.up())
    {
        Outcome outcome;
        setFailure(outcome, "the fake cloud did not start");
        return outcome;
    }
    // Must be in place before the upload starts, because the forked child works with a copy of the
    // settings. They are set anew each time since the port changes with the cloud.
    NetSettings settings = NetSettings::defaults();
    settings.caBundle = pki.certificate("ca");
    settings.renderCloudBaseUrl = cloud.url();
    setNetSettings(settings);
    Outcome outcome = upload(cloud.url());
    // Stopping comes before the check below: it completes the log and yields the CPU time.
    outcome.cloudCpuSeconds = cpuSeconds(cloud.stop());
    const std::string problem = cloud.firstProblem(workload.files.size());
    if (!problem.empty())
    {
        outcome.ok = false;
        // A message already left by the upload itself takes precedence; the cloud's complaint is
        // recorded only if there is none.
        setFailure(outcome, "cloud: " + problem);
    }
    return outcome;
}

double mebibytes(long kilobytes)
{
    return double(kilobytes) / 1024.0;
}

} // namespace cloudUploadBench

int main(int argc, char** argv)
{
    using namespace cloudUploadBench;
    // The shift turns mebibytes into bytes: 256 becomes 268435456. Text that is not a number reads
    // as 0 and is raised to 1.
    const uint64_t largeBytes = uint64_t(argc > 1 ? std::max(1, std::atoi(argv[1])) : 256) << 20;
    netTest::ScratchFolder scratch;
    const netTest::TestPki pki(scratch);
    if (!pki.ok)
    {
        std::fprintf(stderr, "could not make the test certificates (openssl)\n");
        return 1;
    }
    const std::string only = argc > 2 ? argv[2] : "";
    std::vector<Workload> workloads = makeInputs(scratch, largeBytes);
    // rfind from position 0 can match only at the start of the label, so "random" keeps "random
    // bytes" and "bytes" keeps nothing.
    workloads.erase(std::remove_if(workloads.begin(), workloads.end(),
                                   [&](const Workload& w) { return w.label.rfind(only, 0) != 0; }),
                    workloads.end());
    // A run without files still creates the child, the pool and the scene job, so its peak is the
    // base that the other peaks can be read against.
    const Outcome idle = uploadOurs(Workload(), 1);

    std::printf("| input | pool | ours s | tools s | ours / tools | ours MB/s | ours peak MiB | largest tool peak MiB "
                "| cloud busy ours / tools | verdict |\n|---|---|---|---|---|---|---|---|---|---|\n");
    bool allWithin = true;
    // Numbers the clouds so that each has its own port file and log. With a reused name the
    // constructor would find the previous cloud's port file and not wait.
    int run = 0;
    for (const Workload& workload : workloads)
        for (const int pool : {1, 2, 4})
        {
            const Outcome ours = measure(workload, scratch, pki, "cloud" + std::to_string(++run),
                                         [&](const std::string&) { return uploadOurs(workload, pool); });
            const Outcome tools = measure(workload, scratch, pki, "cloud" + std::to_string(++run),
                                          [&](const std::string& url) {
                                              return uploadWithTools(workload, pool, scratch, pki.certificate("ca"),
                                                                     url);
                                          });
            // The ratio is 0 when the tools have no time. That cannot pass as a good result,
            // because the verdict looks at both ok flags first.
            const double ratio = tools.seconds > 0 ? ours.seconds / tools.seconds : 0.0;
            const double oursBusy = ours.seconds > 0 ? ours.cloudCpuSeconds / ours.seconds : 0.0;
            const double toolsBusy = tools.seconds > 0 ? tools.cloudCpuSeconds / tools.seconds : 0.0;
            std::string verdict = !ours.ok ? std::string("ours FAILED: ") + ours.failure
                                  : !tools.ok ? std::string("tools FAILED: ") + tools.failure
                                  : ratio <= allowedRatio ? "within 1.5x"
                                                          : "SLOWER than 1.5x";
            // Added only when both sides kept the cloud busy: 4.5 s of cloud CPU time in a run of
            // 5 s is 0.90, above the share of 0.85.
            if (oursBusy > cloudBoundShare && toolsBusy > cloudBoundShare)
                verdict += "; the Python cloud is the bottleneck of both";
            allWithin = allWithin && ours.ok && tools.ok && ratio <= allowedRatio;
            std::printf("| %s | %d | %.2f | %.2f | %.2f | %.0f | %.1f | %.1f | %.2f / %.2f | %s |\n",
                        workload.label.c_str(), pool, ours.seconds, tools.seconds, ratio,
                        ours.seconds > 0 ? double(workload.bytes) / 1e6 / ours.seconds : 0.0,
                        mebibytes(ours.peakKilobytes), mebibytes(tools.peakKilobytes), oursBusy, toolsBusy,
                        verdict.c_str());
            std::fflush(stdout);
        }
    std::printf("\nOurs runs in a child process; an idle one peaks at %.1f MiB. The tools' peak is the largest "
                "single tool process. \"cloud busy\" is the fake cloud's CPU time over the run's wall time.\n",
                mebibytes(idle.peakKilobytes));
    // 2 means that a run failed or exceeded the ratio, while 1 is returned when the certificates
    // could not be made.
    return allWithin ? 0 : 2;
}
