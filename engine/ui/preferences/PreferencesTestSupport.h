#pragma once
// Test support for the preference pages: containers over the import attribute sets, and the
// modal settings dialog answered by keys on the test display.

#include <functional>
#include <string>
#include <vector>

#include "import/GeometryImportPreferences.h"
#include "nodes/ApplicationSettings.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeInfoSet.h"
#include "nodes/EngineVersion.h"
#include "ui/GuiDialogTestSupport.h"
#include "ui/preferences/SettingsDialogWindow.h"

namespace preferencesTest
{
// A container over the sets joined, each attribute once (the OBJ and Alembic sets share the
// winding order).
class ImportAttributes
{
public:
    explicit ImportAttributes(const std::vector<const AttributeInfoSet*>& sets)
    {
        std::vector<AttributeInfo> joined;
        for (const AttributeInfoSet* set : sets)
            joined.insert(joined.end(), set->data(), set->data() + set->count());
        for (const AttributeInfo& info : joined)
        {
            bool seen = false;
            for (const AttributeInfo& kept : infos)
                seen = seen || kept.id == info.id;
            if (!seen)
                infos.push_back(info);
        }
        set = std::make_unique<AttributeInfoSet>(infos.data(), uint32_t(infos.size()));
        container = std::make_unique<AttributeContainer>(set->layoutForVersion(currentEngineVersion));
    }

    AttributeContainer& operator*() { return *container; }
    AttributeContainer* operator->() { return container.get(); }

private:
    std::vector<AttributeInfo> infos;
    std::unique_ptr<AttributeInfoSet> set;
    std::unique_ptr<AttributeContainer> container;
};

// A page's test with the started application's local preferences node.
class LocalPreferencesTest : public guiTest::GuiAppTest
{
protected:
    Node* local = nullptr;

    void SetUp() override
    {
        guiTest::GuiAppTest::SetUp();
        local = localPreferencesNode();
        ASSERT_NE(local, nullptr);
    }

    AttributeValue& stored(AttributeId id) { return local->attributes().valueById(id); }
};

// The settings dialog on the screen, once it is the active window.
inline SettingsDialogWindow* activeSettingsDialog()
{
    auto* dialog = guiTest::shownDialog<SettingsDialogWindow>();
    return dialog != nullptr && guiTest::windowIsActive(*dialog) ? dialog : nullptr;
}

// Runs the action on the settings dialog once the user could type into it.
inline void whenSettingsDialogIsActive(std::function<void(SettingsDialogWindow&)> action, const std::string& what)
{
    guiTest::actWhen([] { return activeSettingsDialog() != nullptr; },
                     [action] {
                         if (SettingsDialogWindow* dialog = activeSettingsDialog())
                             action(*dialog);
                     },
                     what);
}

// Presses the keys in the settings dialog once it is active.
inline void answerSettingsDialogWith(const std::string& keys)
{
    whenSettingsDialogIsActive([keys](SettingsDialogWindow&) { guiTest::xdotool("key " + keys); },
                               "the settings dialog for: " + keys);
}
} // namespace preferencesTest
