/*
 * Opens a dialog with an attribute panel and an HTML viewer and checks what both report as their
 * fields. The panel part follows one shader through its life: shown, freed while still set, then
 * replaced by null. The viewer part sets an address and a callback and reads them back.
 */
#include "testing/HostTestFixture.h"
#include "testing/PanelsDialog.h"

namespace hosttest {

class PanelDialog : public GeDialog
{
public:
    Bool CreateLayout() override
    {
        BaseContainer folding;
        // This flag has no effect in the dialog itself; the test reads it back from the panel's
        // settings to show that the container passed to AddCustomGui arrives there.
        folding.SetBool(HostFourCC("fldg"), true);
        AddCustomGui(1121, CUSTOMGUI_DESCRIPTION, String(), BFH_SCALEFIT | BFV_SCALEFIT, 200, 80, folding);
        AddCustomGui(5000, CUSTOMGUI_HTMLVIEWER, String("HTML_WINDOW"), BFH_SCALEFIT | BFV_SCALEFIT, 200, 40, BaseContainer());
        return true;
    }
};

// Does nothing when called; the test just compares its address with the callback the viewer
// stored.
void ignoreUrl(void*, const String&, Int32, void*) {}

// The attribute panel shows the visible parameters of its object as labelled fields, holds the
// object by link (a freed one drops out) and empties on a null object; the HTML viewer shows
// its address.
TEST_F(HostTest, DescriptionPanelShowsItsObjectsParametersAndForgetsFreedOnes)
{
    ASSERT_TRUE(registerPanels());
    PanelDialog d;
    ASSERT_TRUE(d.Open(DLG_TYPE_ASYNC, 0));
    auto* panel = static_cast<DescriptionCustomGui*>(d.FindCustomGui(1121, CUSTOMGUI_DESCRIPTION));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->settings.GetBool(HostFourCC("fldg")));
    BaseShader* shader = BaseShader::Alloc(kPanelShader);
    ASSERT_NE(shader, nullptr);
    shader->SetName(String("Wood"));

    panel->SetObject(shader);
    AtomArray shown;
    panel->GetObjectList(shown);
    ASSERT_EQ(shown.GetCount(), 1);
    EXPECT_EQ(shown.GetIndex(0), shader);
    EXPECT_EQ(panel->HostTitle(), String("Wood"));
    const std::vector<std::pair<String, String>> fields = panel->HostFields();
    // Rows follow the description's element order. The number goes through FloatToString, as in
    // the panel, so the check doesn't depend on how floats are printed.
    const std::vector<std::pair<String, String>> expected = {{String("Brightness"), String::FloatToString(0.25)}, {String("File"), String("wood.png")}};
    EXPECT_EQ(fields, expected) << "groups, hidden parameters and buttons are no fields";
    EXPECT_NE(d.HostPaint(), nullptr);

    // The panel is not told about this; its link has to stop resolving by itself. The array still
    // holds the old pointer until GetObjectList flushes it.
    BaseShader::Free(shader);
    panel->GetObjectList(shown);
    EXPECT_EQ(shown.GetCount(), 0) << "a freed object leaves the panel";
    EXPECT_TRUE(panel->HostFields().empty());
    EXPECT_NE(d.HostPaint(), nullptr) << "drawing a panel whose object went away";
    panel->SetObject(nullptr);
    EXPECT_EQ(panel->HostTitle(), String("(nothing shown)"));

    auto* html = static_cast<HtmlViewerCustomGui*>(d.FindCustomGui(5000, CUSTOMGUI_HTMLVIEWER));
    ASSERT_NE(html, nullptr);
    html->SetUrl(String("/plugins/zizuza/manual/html/intro.html"), 1);
    html->SetUrlCallback(ignoreUrl, nullptr);
    EXPECT_EQ(html->GetUrl(), String("/plugins/zizuza/manual/html/intro.html"));
    EXPECT_EQ(html->HostFields().front().second, html->GetUrl());
    EXPECT_EQ(html->HostCallback(), &ignoreUrl);
    // The session's record must hold exactly one SetUrl call with the address as its text, so
    // setting the callback must not log another.
    const auto set = session->recorded("HtmlViewer::SetUrl");
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].text, "/plugins/zizuza/manual/html/intro.html");
}

} // namespace hosttest
