// The process-wide state of the host: console, checks, folders, generation, the plug-in
// registry's owner and the records of host calls that tests look at. Internal to the host and
// its test session.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BaseContainer.h"
#include "Filename.h"

class BaseBitmap;
class BaseDocument;
class GeDialog;
class BaseShader;
struct ChannelData;

// A call of the host that tests look at afterwards (dialog openings, commands, redraws ...).
struct RecordedCall
{
    std::string what;
    std::vector<Int64> args;
    std::string text;
};

// A scripted answer to the next message, question, rename or file dialog.
struct DialogAnswer
{
    bool accept = false;
    std::string text;
};

class HostState
{
public:
    static HostState& get();

    // Console and status bar: every line is kept; echoing to stdout is the driver's choice.
    void console(const std::string& line);
    void status(const std::string& line);
    std::vector<std::string> consoleLines() const;
    std::vector<std::string> statusLines() const;
    void setEcho(bool echo) { echo_ = echo; }

    // Broken rules (a dialog off the main thread, a thread left running ...): a console line,
    // and the handler the session installed (a test failure), else a line on stderr.
    void violation(const std::string& what);
    std::vector<std::string> violations() const;
    void setViolationHandler(std::function<void(const std::string&)> handler);

    void record(const std::string& what, std::vector<Int64> args = {}, const std::string& text = std::string());
    std::vector<RecordedCall> recorded(const std::string& what = std::string()) const;

    // The thread that runs the host's loop; with none set every thread counts as main.
    void setMainThread(std::thread::id id);
    void clearMainThread();
    bool isMainThread() const;
    // True on the main thread; elsewhere reports the violation and answers false.
    bool requireMainThread(const char* what);

    // Dialog answers, in the order they will be used.
    void pushAnswer(const DialogAnswer& a);
    bool popAnswer(DialogAnswer& a);
    void clearAnswers();
    void recordQuestion(const std::string& kind, const std::string& text);
    std::vector<std::pair<std::string, std::string>> questions() const;

    // Folders: everything written lies below the sandbox root.
    Filename sandboxRoot;
    Filename prefsFolder;
    Filename startupWriteFolder;
    Filename pluginFolder;
    // The host's preset library: a path "preset://REST" names REST below this folder (stand-in
    // choice of where the library lies; the session's folder "presets").
    Filename presetFolder;
    // The X display dialogs are shown on; empty: dialogs stay off screen.
    std::string showDisplay;
    std::vector<Filename> textureFolders;

    Int32 release = 17;
    Int32 os = 3;
    Int32 versionType = 8;
    Int32 screenWidth = 1920, screenHeight = 1080;

    std::map<Int32, BaseContainer> worldPluginData;
    // The host's own preferences (GetWorldContainerInstance).
    BaseContainer worldPreferences;

    // Render-time stand-ins: libraries of other firms' plug-ins switched off, what host shader
    // types sample (by type), the colour RenderDocument fills.
    std::set<Int32> absentLibraries;
    std::map<Int32, std::function<Vector64(BaseShader*, ChannelData*)>> shaderEvaluators;
    Vector64 renderColor {0.5, 0.5, 0.5};
    // The picture the picture viewer was asked to show last (ShowBitmap).
    std::shared_ptr<BaseBitmap> shownPicture;
    // The file of the texture selected for painting; empty while none is.
    Filename paintTextureFile;
    // Strokes painted on the selected texture, and its refreshes with their flags.
    UInt32 paintTextureDirty = 0;
    std::vector<Int32> paintTextureRefreshes;

    // Forgets everything a session left: lines, records, answers, checks, world data.
    void reset();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> console_;
    std::vector<std::string> status_;
    std::vector<std::string> violations_;
    std::vector<RecordedCall> recorded_;
    std::deque<DialogAnswer> answers_;
    std::vector<std::pair<std::string, std::string>> questions_;
    std::function<void(const std::string&)> violationHandler_;
    std::thread::id mainThread_;
    bool hasMainThread_ = false;
    bool echo_ = false;
};
