#pragma once
// Helpers of the network tests: a scratch folder, certificates made by the openssl command
// line, the loopback Python servers and raw clients of testdata/, and the settings reset.
// Included by tests only.

#include "base/Log.h"
#include "net/NetSettings.h"
#include "net/SystemBrowser.h"
#include "base/TestPatience.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace netTest {

inline const std::string python = "/usr/bin/python3";

inline std::string testdata(const char* name)
{
    return std::string(ZIZUZA_SOURCE_DIR) + "/engine/net/testdata/" + name;
}

inline std::string quoted(const std::string& text)
{
    std::string result = "'";
    for (const char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

inline int run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}

class ScratchFolder
{
public:
    ScratchFolder()
        : mFolder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                      .getNonexistentChildFile("zizuza_net_test_" + juce::String(::getpid()), "", false))
    {
        mFolder.createDirectory();
    }
    ~ScratchFolder() { mFolder.deleteRecursively(); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string path(const std::string& name) const { return mFolder.getChildFile(name).getFullPathName().toStdString(); }
    const juce::File& folder() const { return mFolder; }

private:
    juce::File mFolder;
};

// A test CA and what it signs: a server certificate for 127.0.0.1 and localhost, one for
// another host name, a client certificate with its PKCS#12 bundle (no pass phrase), and an
// unrelated CA with a server certificate of its own.
class TestPki
{
public:
    explicit TestPki(const ScratchFolder& scratch) : mScratch(scratch)
    {
        makeCa("ca");
        makeCa("otherca");
        makeLeaf("server", "ca", "subjectAltName=IP:127.0.0.1,DNS:localhost");
        makeLeaf("wronghost", "ca", "subjectAltName=DNS:wrong.example");
        makeLeaf("untrusted", "otherca", "subjectAltName=IP:127.0.0.1,DNS:localhost");
        makeLeaf("client", "ca", "extendedKeyUsage=clientAuth");
        ok = ok && run("openssl pkcs12 -export -inkey " + quoted(key("client")) + " -in " + quoted(certificate("client")) +
                       " -out " + quoted(path("client.p12")) + " -passout pass:") == 0;
    }

    std::string path(const std::string& name) const { return mScratch.path(name); }
    std::string certificate(const std::string& name) const { return path(name + ".crt"); }
    std::string key(const std::string& name) const { return path(name + ".key"); }

    bool ok = true;

private:
    void makeCa(const std::string& name)
    {
        ok = ok && run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj /CN=" + name +
                       " -keyout " + quoted(key(name)) + " -out " + quoted(certificate(name))) == 0;
    }

    void makeLeaf(const std::string& name, const std::string& ca, const std::string& extension)
    {
        const std::string extensions = path(name + ".ext");
        juce::File(extensions).replaceWithText(extension + "\n");
        ok = ok &&
             run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=" + name + " -keyout " +
                 quoted(key(name)) + " -out " + quoted(path(name + ".csr"))) == 0 &&
             run("openssl x509 -req -days 2 -set_serial " + std::to_string(++mSerial) + " -in " +
                 quoted(path(name + ".csr")) + " -CA " + quoted(certificate(ca)) + " -CAkey " + quoted(key(ca)) +
                 " -extfile " + quoted(extensions) + " -out " + quoted(certificate(name))) == 0;
    }

    const ScratchFolder& mScratch;
    int mSerial = 1000;
};

// A child process that ends with this object, its standard error in a file of its own. Started
// with posix_spawn, which runs nothing of this process in the child: a forked child of this
// many-threaded process that allocates before its exec depends on every allocator lock being free
// at the fork.
class ChildProcess
{
public:
    ChildProcess(const std::vector<std::string>& arguments, const std::string& errorFile) : mErrorFile(errorFile)
    {
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, mErrorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        mSpawnError = ::posix_spawn(&mPid, argv[0], &actions, nullptr, argv.data(), environ);
        if (mSpawnError != 0)
            mPid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ChildProcess()
    {
        if (mPid > 0)
        {
            ::kill(mPid, SIGTERM);
            int status = 0;
            ::waitpid(mPid, &status, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Whether the process has ended (or never started); what it left on its standard error then.
    bool ended()
    {
        if (mPid > 0 && ::waitpid(mPid, &mStatus, WNOHANG) == mPid)
            mPid = -1;
        return mPid <= 0;
    }
    std::string endText() const
    {
        if (mSpawnError != 0)
            return std::string("not started: ") + std::strerror(mSpawnError);
        const std::string end = WIFSIGNALED(mStatus) ? "signal " + std::to_string(WTERMSIG(mStatus))
                                                     : "exit code " + std::to_string(WEXITSTATUS(mStatus));
        return end + ", standard error: " + juce::File(mErrorFile).loadFileAsString().toStdString();
    }

private:
    std::string mErrorFile;
    pid_t mPid = -1;
    int mSpawnError = 0;
    int mStatus = 0;
};

// The port a server process writes to its port file once it listens; 0, with a test failure that
// says why, when the process ended first or the wait ran out.
inline int portOf(ChildProcess& process, const std::string& portFile)
{
    const juce::File file(portFile);
    testPatience::waitUntil([&] { return file.existsAsFile() || process.ended(); }, std::chrono::milliseconds(20));
    if (file.existsAsFile())
        return file.loadFileAsString().getIntValue();
    if (process.ended())
        ADD_FAILURE() << portFile << " not written: the server ended, " << process.endText();
    else
        ADD_FAILURE() << portFile << " not written within " << testPatience::milliseconds << " ms";
    return 0;
}

// testdata/fake_server.py on 127.0.0.1 at a port it chooses; port() is 0 when it did not come up.
class FakeServer
{
public:
    FakeServer(const ScratchFolder& scratch, const std::string& name, const std::string& certificate,
               const std::string& key, const std::string& clientCa = "")
        : mPortFile(scratch.path(name + ".port")), mLog(scratch.path(name + ".log")),
          mBehaviour(scratch.path(name + ".behaviour.json")),
          mProcess(arguments(certificate, key, clientCa), scratch.path(name + ".stderr")), mPort(portOf(mProcess, mPortFile))
    {
    }

    int port() const { return mPort; }
    std::string url(const std::string& host = "127.0.0.1") const { return "https://" + host + ":" + std::to_string(mPort); }

    // The requests received so far, one JSON object each.
    std::vector<juce::var> requests() const
    {
        juce::StringArray lines;
        lines.addLines(juce::File(mLog).loadFileAsString());
        lines.removeEmptyStrings();
        std::vector<juce::var> parsed;
        for (const juce::String& line : lines)
            parsed.push_back(juce::JSON::parse(line));
        return parsed;
    }

    // Replies of the account-service routes: route -> {"status", "body", "hold"}.
    void setBehaviour(const juce::String& json) const
    {
        const juce::File target(mBehaviour);
        const juce::File part(mBehaviour + ".part");
        part.replaceWithText(json);
        part.moveFileTo(target);
    }
    void releaseHeldReplies() const { juce::File(mBehaviour + ".release").create(); }

private:
    std::vector<std::string> arguments(const std::string& certificate, const std::string& key,
                                       const std::string& clientCa) const
    {
        std::vector<std::string> list = {python, testdata("fake_server.py"), "--port-file", mPortFile, "--log", mLog,
                                         "--cert", certificate, "--key", key, "--behaviour", mBehaviour};
        if (!clientCa.empty())
        {
            list.push_back("--client-ca");
            list.push_back(clientCa);
        }
        return list;
    }

    std::string mPortFile;
    std::string mLog;
    std::string mBehaviour;
    ChildProcess mProcess;
    int mPort = 0;
};

// Runs testdata/raw_client.py with the steps on one connection; its results, one per step.
inline juce::var rawClient(const ScratchFolder& scratch, int port, const std::string& cafile,
                           const std::vector<std::string>& steps)
{
    // Clients run side by side on several threads: each needs a file of its own.
    static std::atomic<int> calls{0};
    const std::string out = scratch.path("raw" + std::to_string(++calls) + ".json");
    std::string command = python + " " + quoted(testdata("raw_client.py")) + " --port " + std::to_string(port) +
                          " --out " + quoted(out);
    if (!cafile.empty())
        command += " --cafile " + quoted(cafile);
    for (const std::string& step : steps)
        command += " " + quoted(step);
    run(command);
    return juce::JSON::parse(juce::File(out).loadFileAsString());
}

// Stands in for the user's browser: instead of showing the page it plays the page's callback
// (the steps) over one connection to the login server.
class FakeBrowser : public SystemBrowser
{
public:
    using Steps = std::function<std::vector<std::string>(const std::string& csrf)>;

    FakeBrowser(const ScratchFolder& scratch, std::string cafile, Steps steps)
        : mScratch(scratch), mCafile(std::move(cafile)), mSteps(std::move(steps))
    {
    }
    ~FakeBrowser() override
    {
        if (mPage.joinable())
            mPage.join();
    }

    bool open(const juce::URL& address) override
    {
        waitForPage();
        ++openCount;
        opened = address.toString(true).toStdString();
        if (!answer || !playCallback)
            return answer;
        const juce::StringArray& names = address.getParameterNames();
        const int port = address.getParameterValues()[names.indexOf("port")].getIntValue();
        const std::string csrf = address.getParameterValues()[names.indexOf("csrf")].toStdString();
        mPage = std::thread([this, port, csrf] { replies = rawClient(mScratch, port, mCafile, mSteps(csrf)); });
        return true;
    }

    void waitForPage()
    {
        if (mPage.joinable())
            mPage.join();
    }

    std::string opened;
    juce::var replies;
    std::atomic<int> openCount {0};
    // False: the browser cannot be opened. playCallback false: the page is shown but the user
    // never completes it.
    bool answer = true;
    bool playCallback = true;

private:
    const ScratchFolder& mScratch;
    std::string mCafile;
    Steps mSteps;
    std::thread mPage;
};

// Puts the default settings back after a test changed them.
class SettingsGuard
{
public:
    SettingsGuard() : mSaved(netSettings()) {}
    ~SettingsGuard() { setNetSettings(mSaved); }
    SettingsGuard(const SettingsGuard&) = delete;
    SettingsGuard& operator=(const SettingsGuard&) = delete;

private:
    NetSettings mSaved;
};

// Collects the log lines written while it exists.
class LogCapture
{
public:
    LogCapture()
    {
        lines().clear();
        Log::addCallback(collect);
    }
    ~LogCapture() { Log::removeCallback(collect); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> collected;
        return collected;
    }
    std::string all() const
    {
        std::string text;
        for (const std::string& line : lines())
            text += line + "\n";
        return text;
    }

private:
    static void collect(const char* line) { lines().push_back(line); }
};

// The fake account service with settings that point at it: its URL, the test CA, and a client
// identity of 64 hex digits each.
class AccountServiceTest : public testing::Test
{
protected:
    static inline const std::string clientId = std::string(32, 'c') + std::string(32, '1');
    static inline const std::string clientSecret = std::string(32, '0') + std::string(32, 'f');

    void SetUp() override
    {
        ASSERT_TRUE(pki.ok);
        ASSERT_NE(account.port(), 0);
        NetSettings settings = NetSettings::defaults();
        settings.caBundle = pki.certificate("ca");
        settings.accountBaseUrl = account.url();
        settings.clientId = clientId;
        settings.clientSecret = clientSecret;
        setNetSettings(settings);
    }

    SettingsGuard restore;
    ScratchFolder scratch;
    TestPki pki {scratch};
    FakeServer account {scratch, "account", pki.certificate("server"), pki.key("server")};
};

} // namespace netTest
