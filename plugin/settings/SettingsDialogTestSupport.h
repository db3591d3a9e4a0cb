// The settings dialog's tests: the model, the preferences and the float slider as the plug-in's
// start makes them, without the engine; and a hub of the test that answers the dialog's core
// messages as the controller's hub does and keeps each message with its two numbers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/MyPrefs.h"
#include "live/SettingsMessages.h"
#include "live/zizuzaLive.h"
#include "settings/Settings.h"
#include "settings/SettingsDialog.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

struct CoreMessageSeen
{
    Int32 id;
    Int64 p1, p2;
    bool operator==(const CoreMessageSeen& o) const { return id == o.id && p1 == o.p1 && p2 == o.p2; }
};

class SettingsHub : public MessageData
{
public:
    Bool CoreMessage(Int32 id, const BaseContainer& bc) override
    {
        seen.push_back({id, Int64(reinterpret_cast<intptr_t>(bc.GetVoid(BFM_CORE_PAR1))), Int64(reinterpret_cast<intptr_t>(bc.GetVoid(BFM_CORE_PAR2)))});
        settings.coreMessage(id, bc);
        return true;
    }
    // The messages with the id, in order.
    std::vector<CoreMessageSeen> of(Int32 id) const
    {
        std::vector<CoreMessageSeen> out;
        for (const CoreMessageSeen& s : seen)
            if (s.id == id)
                out.push_back(s);
        return out;
    }

    std::vector<CoreMessageSeen> seen;
    SettingsMessages settings;
};

class SettingsDialogTest : public PluginTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
        ASSERT_TRUE(RegisterFloatSlider());
        hub = new SettingsHub();
        ASSERT_TRUE(RegisterMessagePlugin(1000905, String(), 0, hub));
        SLIDERMODE = SLIDERSTYLE_OWN;
        rvlPrefs = new MyPrefs();
        mySettings = new Settings();
        doc = session->newDocument();
    }
    void TearDown() override
    {
        closeSettingsDialog();
        delete RVLLIVE;
        RVLLIVE = nullptr;
        delete mySettings;
        mySettings = nullptr;
        delete rvlPrefs;
        rvlPrefs = nullptr;
        SLIDERMODE = 0;
    }

    // The settings dialog as command 1031195 opens it, laid out once.
    SettingsDialog* openDialog()
    {
        if (!openSettingsDialog() || setDlg == nullptr)
            return nullptr;
        setDlg->HostPaint();
        return setDlg;
    }
    // A controller without the engine that takes changes live for the active document.
    void liveController()
    {
        RVLLIVE = new zizuzaLive();
        RVLLIVE->setStatus(RENDERSTATUS_IDLE, 0);
        RVLLIVE->activeDocLink->SetLink(doc);
        mySettings->setDocs(doc, false);
    }
    ZizuzaFloatSlider* slider(Int32 id) const { return dynamic_cast<ZizuzaFloatSlider*>(setDlg->FindCustomGui(id, ID_FLOAT_SLIDER_GUI)); }
    // The user drags the slider's number to the value.
    bool typeIntoSlider(Int32 id, double v)
    {
        ZizuzaFloatSlider* s = slider(id);
        return s != nullptr && session->setGadget(*s, SLIDER_NUMBER, GeData(Float(v)));
    }
    std::string menuText(Int32 id) const;

    SettingsHub* hub = nullptr;
    BaseDocument* doc = nullptr;
};

} // namespace plugintest
