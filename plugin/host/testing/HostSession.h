// One run of the host for tests and the driver: its sandbox folders, its clock, the loaded
// plug-in, its documents, and the user's actions on them. The thread that makes the session is
// the host's main thread. At its end the session frees what the run made and leaves the host
// as it found it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HostClock.h"
#include "HostState.h"
#include "Render.h"
#include "c4d.h"

struct HostSessionOptions
{
    bool virtualClock = true;
    Int32 release = 17;
    Int32 os = OPERATINGSYSTEM_LINUX;
    // Empty: a new folder below the system's temporary folder, removed at the end.
    std::string root;
    bool echoConsole = false;
    // The X display to show dialogs on (the driver's --show); empty: off screen only.
    std::string showDisplay;
    // Called for every broken rule (a test fails there); without one the line goes to stderr.
    std::function<void(const std::string&)> onViolation;
};

class HostSession
{
public:
    explicit HostSession(HostSessionOptions options = HostSessionOptions());
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    Filename root() const { return HostState::get().sandboxRoot; }

    // Copies the plug-in's folder (the library and its res/) into the sandbox and loads the
    // copy; false with the reason in error.
    bool loadPlugin(const std::string& libraryPath, std::string* error);
    bool pluginLoaded() const { return entry_ != nullptr; }
    // Message 1, then PluginStart; false (with a console line) when either answers false.
    bool start();
    bool sendPluginMessage(Int32 id, void* data);
    void buildMenu();
    // Message 1002 with the arguments; entries the plug-in consumed come back empty.
    void commandLine(std::vector<std::string>& args);
    // Message 1001; then every host thread must have ended.
    void endActivity();
    // PluginEnd, then everything of the plug-in's code the host held goes, then the library.
    void unload();

    BaseDocument* newDocument();
    // A named scene of the scene builder, inserted and active; null for an unknown name.
    BaseDocument* openScene(const std::string& name);
    BaseDocument* load(const Filename& file);
    BaseDocument* activeDocument() const { return GetActiveDocument(); }

    // The user's actions.
    void callCommand(Int32 id, Int32 subid = 0);
    // As the host brings back a window of the saved layout at its start: the command's
    // RestoreLayout with the host's record of the window's sub-id. False without the command.
    bool restoreLayout(Int32 commandId, Int32 subId);
    // A press of the gadget (GeDialog::HostPress): false for a missing, disabled or hidden one.
    bool pressGadget(GeDialog& dialog, Int32 id);
    // The entry of the dialog's menu bar (GeDialog::HostPickMenu).
    bool pickMenu(GeDialog& dialog, Int32 id);
    bool setGadget(GeDialog& dialog, Int32 id, const GeData& value);
    // As the attribute manager edits a parameter: SetParameter, then messages 19 and 17.
    void setParameter(BaseList2D* node, const DescID& id, const GeData& value);
    // Message 18 for the button.
    void pressDescriptionButton(BaseList2D* node, Int32 id);
    // The node's description as the attribute manager shows it: built, and every bitmap-button
    // element asked for its image (message 27); the images the node handed over are recorded
    // ("bitmap button image": id, width, height) and freed.
    std::unique_ptr<Description> showDescription(BaseList2D* node);
    // The user changed the object: message 7 to each of its tags, then a change event.
    void objectEdited(BaseObject* op);
    void answerNext(bool accept, const std::string& text = std::string());
    // The next popup menu picks the entry with the id (0: the user cancels it).
    void answerNextPopup(Int32 id) { answerNext(id != 0, std::to_string(id)); }
    void onNextModal(std::function<void(GeDialog&)> script);
    // SetTime, ExecutePasses, 'tchg', a change event (604) and a redraw of the views.
    void setTime(BaseDocument* doc, const BaseTime& time);
    void postCore(Int32 id, UInt p1 = 0, UInt p2 = 0);
    // The attribute manager shows the material's preview in bmp. The host asks for the preview
    // parameter (1011143) and how the material draws (1011147); a material that draws itself
    // and may draw now (1011142) gets the preview scene, a copy of itself on a plane named
    // "Polygon" (announced with 1011149 when it wants a scene of its own), and the image request
    // (1011148). Otherwise the host fills bmp with its flat colour. Recorded as "material
    // preview" {drawn by the material, preview id, request result}; the answer is the image
    // request's, true when the host drew.
    bool renderMaterialPreview(BaseMaterial* material, BaseBitmap* bmp);
    // As the viewport's enhanced view asks a plug-in material for its texture: InitGLImage with
    // the material's document, no thread, the sRGB document colour space and the linear
    // workflow. False when the material draws none (the viewport keeps its own).
    bool viewportTexture(BaseMaterial* material, BaseBitmap* bmp);
    // A gesture of the button channel (1 left, 2 right, 3 middle) on the dialog's user area:
    // samples in area pixels, a release added when the last still holds the button. The area
    // gets the press as an input event; while it handles it, each input state it reads is the
    // next sample, and past the end the release. The area's answer.
    // With doubleClick the press is the second of a double click.
    bool playGesture(GeDialog& dialog, Int32 areaId, Int32 channel, const std::vector<GestureSample>& samples, Int32 qualifier = 0,
                     bool doubleClick = false);
    // A file dropped on the dialog at (x, y), dialog pixels, as a drop from a file manager
    // comes: a drag of the file's kind over the point, then the drop. The kind goes by the
    // suffix (stand-in choice): 202 for an image, 204 for a scene ("c4d"), 205 for any other
    // file. The dialog's answer to the drop.
    Int32 dropFile(GeDialog& dialog, const Filename& file, Int32 x, Int32 y);
    // The user holds a host hotkey down, or lets it go (IsHotkeyDown).
    void holdHotkey(Int32 hotkey, bool held) { HostInput::get().holdHotkey(hotkey, held); }
    // One input event for the area (a key: keyboard device and the key as channel; the wheel:
    // mouse device, channel 100, the delta as value), at (x, y) in area pixels.
    bool sendInput(GeDialog& dialog, Int32 areaId, Int32 device, Int32 channel, Int32 value, Int32 x = 0, Int32 y = 0, Int32 qualifier = 0);
    // The final render of the frames on a host render thread (HostRenderFrames), its images in
    // the sandbox folder "render"; the main loop runs meanwhile. renderBreak() is the user's
    // break switch, cleared when a render starts (any thread may set it).
    RenderRun renderFrames(BaseDocument* doc, const std::vector<Int32>& frames, Int32 width, Int32 height);
    std::atomic<bool>& renderBreak() { return renderBreak_; }
    // Runs the main loop until pred holds (true) or limitMs of host time have passed.
    bool runUntil(const std::function<bool()>& pred, Int64 limitMs);
    void runFor(Int64 limitMs);
    // Handles what is queued now.
    void runPending();

    std::vector<std::string> console() const { return HostState::get().consoleLines(); }
    bool consoleHas(const std::string& line) const;
    std::vector<std::string> statusLines() const { return HostState::get().statusLines(); }
    std::vector<std::pair<std::string, std::string>> questions() const { return HostState::get().questions(); }
    std::vector<std::string> violations() const { return HostState::get().violations(); }
    std::vector<RecordedCall> recorded(const std::string& what = std::string()) const { return HostState::get().recorded(what); }

private:
    void freeDocuments();
    Int32 callEntry(Int32 action, void* p1, void* p2);

    HostSessionOptions options_;
    std::unique_ptr<HostClock::Participant> mainThread_;
    std::string ownRoot_;
    void* library_ = nullptr;
    Int32 (*entry_)(Int32, void*, void*, void*) = nullptr;
    bool started_ = false;
    bool ended_ = false;
    std::atomic<bool> renderBreak_ {false};
};
