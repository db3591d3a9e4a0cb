// The plug-in's core message hub: the message plug-in that receives the plug-in's own core
// messages (18009 to 18069) on the host's main thread, and with them every host event and its
// own 500 ms timer tick. Background threads and engine callbacks reach the live render state
// only through it. Its preamble shows a render failure once and keeps the status current; 18016
// copies the active document and hands the render start to the send thread.
#pragma once

#include "SettingsMessages.h"
#include "c4d.h"

class TimerMessage : public MessageData
{
public:
    // The host deletes the hub when it forgets the registration; the global goes with it.
    ~TimerMessage() override;
    Int32 GetTimer() override { return 500; }
    Bool CoreMessage(Int32 id, const BaseContainer& msg) override;

    // The last document copy the render start made, null once freed.
    BaseDocument* documentCopy() const { return cDoc; }
    // The scene settings container between "Copy" and "Paste" of the settings dialog.
    BaseContainer& settingsClipboard() { return settings_.settingsClipboard; }

    // Set by host event 604: the next live update keeps all its check kinds, and the live
    // viewer checks the scene.
    Int32 msgChange0 = 0;
    Int32 needCheck = 0;
    // 1 after the settings dialog came back with the layout: the next document event opens it.
    Int32 refreshSetting = 0;
    Int32 showAlpha = 0;
    Int32 lastKernel = 1;
    float renderComplete = 0.0f;
    BaseDocument* lastDoc = nullptr;
    // How long the document switch waits for the material managers' previews and resets.
    Int32 managerWaitMilliseconds = 10000;

private:
    bool dispatch(Int32 id, const BaseContainer& msg, Int32 status);
    bool startRender(Int32 viewportOnly, Int32 status);
    bool documentEvent();
    // The live render of another document than the active one starts afresh on the active one
    // once the send thread is free (asked for by the document event).
    void followActiveDocument(Int32 status);
    bool closeViewer();
    bool closeMainDialog();
    bool liveSize(Int32 w, Int32 h, Int32 status);
    bool toggleResolutionLock(Int32 status);
    bool addMaterial(BaseMaterial* material, Int32 status);
    bool displayMode(Int32 mode, Int32 status);
    void exportPackage();

    BaseDocument* cDoc = nullptr;
    SettingsMessages settings_;
    bool followActive_ = false;
    Int32 followViewportOnly_ = 0;
};

extern TimerMessage* timerMessage;

// With the preference "Check Paint Textures": a stroke on the texture the host's paint tools
// selected marks the active material changed and runs the material scan. Run by the hub on
// every core message.
void checkPaintTextures();
// Registers the hub as message plug-in 1029500.
Bool RegisterTimerMessage();
