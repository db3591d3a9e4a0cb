#include "HostState.h"

#include <cstdio>
#include <iostream>

HostState& HostState::get()
{
    static HostState state;
    return state;
}

void HostState::console(const std::string& line)
{
    std::lock_guard<std::mutex> lock(mutex_);
    console_.push_back(line);
    if (echo_)
    {
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
}

void HostState::status(const std::string& line)
{
    std::lock_guard<std::mutex> lock(mutex_);
    status_.push_back(line);
}

std::vector<std::string> HostState::consoleLines() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return console_;
}

std::vector<std::string> HostState::statusLines() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return status_;
}

void HostState::violation(const std::string& what)
{
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        violations_.push_back(what);
        handler = violationHandler_;
    }
    console("Host check failed: " + what);
    if (handler)
        handler(what);
    else
        std::cerr << "Host check failed: " << what << std::endl;
}

std::vector<std::string> HostState::violations() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return violations_;
}

void HostState::setViolationHandler(std::function<void(const std::string&)> handler)
{
    std::lock_guard<std::mutex> lock(mutex_);
    violationHandler_ = std::move(handler);
}

void HostState::record(const std::string& what, std::vector<Int64> args, const std::string& text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    recorded_.push_back({what, std::move(args), text});
}

std::vector<RecordedCall> HostState::recorded(const std::string& what) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (what.empty())
        return recorded_;
    std::vector<RecordedCall> out;
    for (const RecordedCall& c : recorded_)
        if (c.what == what)
            out.push_back(c);
    return out;
}

void HostState::setMainThread(std::thread::id id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    mainThread_ = id;
    hasMainThread_ = true;
}

void HostState::clearMainThread()
{
    std::lock_guard<std::mutex> lock(mutex_);
    hasMainThread_ = false;
}

bool HostState::isMainThread() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return !hasMainThread_ || mainThread_ == std::this_thread::get_id();
}

bool HostState::requireMainThread(const char* what)
{
    if (isMainThread())
        return true;
    violation(std::string(what) + " called off the main thread");
    return false;
}

void HostState::pushAnswer(const DialogAnswer& a)
{
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.push_back(a);
}

bool HostState::popAnswer(DialogAnswer& a)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (answers_.empty())
        return false;
    a = answers_.front();
    answers_.pop_front();
    return true;
}

void HostState::clearAnswers()
{
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.clear();
}

void HostState::recordQuestion(const std::string& kind, const std::string& text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    questions_.emplace_back(kind, text);
}

std::vector<std::pair<std::string, std::string>> HostState::questions() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return questions_;
}

void HostState::reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    console_.clear();
    status_.clear();
    violations_.clear();
    recorded_.clear();
    answers_.clear();
    questions_.clear();
    violationHandler_ = nullptr;
    hasMainThread_ = false;
    worldPluginData.clear();
    worldPreferences.FlushAll();
    absentLibraries.clear();
    shaderEvaluators.clear();
    renderColor = Vector64(0.5, 0.5, 0.5);
    shownPicture.reset();
    paintTextureFile = Filename();
    paintTextureDirty = 0;
    paintTextureRefreshes.clear();
    textureFolders.clear();
    sandboxRoot = prefsFolder = startupWriteFolder = pluginFolder = presetFolder = Filename();
    release = 17;
    os = 3;
    versionType = 8;
    echo_ = false;
}
