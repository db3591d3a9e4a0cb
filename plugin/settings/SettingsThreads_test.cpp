// The model from several threads at once, as the main thread edits it while the send thread
// reads it for an export and the render thread copies it for a frame.
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "settings/SettingsTestSupport.h"

namespace plugintest {

TEST_F(PluginTest, EditsCopiesAndReadsFromSeveralThreadsStayWhole)
{
    BaseDocument* doc = session->newDocument();
    Settings live;
    live.setDocs(doc, false);
    live.readParametersFromScene(1);
    constexpr int kRounds = 300;
    std::atomic<bool> torn {false};
    // A new scene's value or one the editor wrote, never anything between.
    const auto check = [&](double samples) {
        if (samples != 16000.0 && (samples < 1.0 || samples > kRounds))
            torn = true;
    };
    std::thread editor([&] {
        for (int i = 1; i <= kRounds; ++i)
        {
            live.setParameterL(String("Pt"), key("MAXS"), double(i), 0);
            live.setParameter(String("pass"), 12292, double(i % 2), 0);
        }
    });
    // The final render's copy works on the document it renders.
    BaseDocument* rendered = BaseDocument::Alloc();
    std::thread frames([&] {
        for (int i = 0; i < kRounds; ++i)
        {
            Settings frame(live);
            frame.setDocs(rendered, false);
            check(frame.value(3063));
            frame.setParameter(String("pass"), 12261, 1.0, 0);
        }
    });
    std::thread reader([&] {
        for (int i = 0; i < kRounds; ++i)
        {
            BaseContainer exported;
            live.writeParamsToBC(exported, 1, 1, 1, 1);
            check(exported.GetInt32(3063));
        }
    });
    editor.join();
    frames.join();
    reader.join();
    EXPECT_FALSE(torn.load());
    EXPECT_EQ(live.value(3063), kRounds);
    EXPECT_EQ(settingsContainer(doc)->GetInt32(3063), kRounds);
    EXPECT_FALSE(live.getPassDef(RENDER_PASS_EMIT)->flag()) << "the frames' copies wrote their own flags";
    EXPECT_FALSE(settingsContainer(doc)->GetBool(3301));
    EXPECT_TRUE(settingsContainer(rendered)->GetBool(3301));
    BaseDocument::Free(rendered);
    EXPECT_TRUE(session->violations().empty());
}

} // namespace plugintest
