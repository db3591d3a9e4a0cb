#include <filesystem>

#include "testing/HostTestFixture.h"
#include "testing/PanelsDialog.h"

namespace hosttest {

// The plug-in's GUI is made by its registration, built as a sub-dialog in its gadget's place,
// handed the values the user sets, heard through its parent messages and freed by its
// registration when the dialog goes.
TEST_F(HostTest, PlugInCustomGuiIsASubDialogOfTheDialogThatAddsIt)
{
    ASSERT_TRUE(registerPanels());
    {
        PanelsDialog d;
        ASSERT_TRUE(d.Open(DLG_TYPE_ASYNC, 0, -1, -1, 420, 0));
        ASSERT_EQ(swatchCounts.made, 1);
        auto* gui = static_cast<SwatchGui*>(d.FindCustomGui(40, kSwatchGui));
        ASSERT_NE(gui, nullptr);
        EXPECT_EQ(gui->HostParent(), &d);
        EXPECT_EQ(gui->layouts, 1);
        EXPECT_EQ(gui->inits, 1);
        EXPECT_NE(gui->HostGadget(1001), nullptr);
        EXPECT_EQ(d.HostGadget(1001), nullptr) << "the sub-dialog's gadgets are its own";

        d.HostPaint();
        const HostRect place = d.HostGadgetRect(40), swatch = gui->area.HostRectInWindow();
        EXPECT_GE(place.h, 24) << "at least the GUI's own height";
        EXPECT_GT(swatch.w, 32);
        EXPECT_TRUE(place.contains(swatch.x, swatch.y) && place.contains(swatch.x + swatch.w - 1, swatch.y + swatch.h - 1))
            << "the swatch lies inside the GUI's place in the dialog's picture";
        EXPECT_EQ(gui->HostGadgetRect(1002).x, swatch.x) << "the sub-dialog answers where its own gadgets lie";
        EXPECT_EQ(gui->HostGadgetRect(1002).w, swatch.w);

        // The host sets the value; the GUI's own field tells the parent through an action message.
        EXPECT_TRUE(session->setGadget(d, 40, GeData(0.75)));
        EXPECT_EQ(gui->GetData().GetValue().GetFloat(), 0.75);
        EXPECT_TRUE(session->setGadget(*gui, 1001, GeData(0.3)));
        EXPECT_EQ(d.actions, (std::vector<std::pair<Int32, Float>> {{40, 0.75}, {40, 0.3}}));
        EXPECT_EQ(swatchCounts.freed, 0);
    }
    EXPECT_EQ(swatchCounts.freed, 1) << "the registration freed its GUI with the dialog";

    swatchCounts.refuse = true;
    PanelsDialog refused;
    ASSERT_TRUE(refused.Open(DLG_TYPE_ASYNC, 0));
    EXPECT_EQ(refused.FindCustomGui(40, kSwatchGui), nullptr);
    EXPECT_TRUE(session->consoleHas("The custom GUI " + std::to_string(kSwatchGui) + " could not be made"));
    EXPECT_NE(refused.HostPaint(), nullptr);
}

// A GUI's value is its own: the dialog's value calls reach its SetData and GetData as tri-states.
// A number field keeps its number under the text a GUI writes over it.
TEST_F(HostTest, CustomGuiValuesAreTheGuisOwnAndNumberFieldsKeepTheirNumber)
{
    ASSERT_TRUE(registerPanels());
    PanelsDialog d;
    ASSERT_TRUE(d.Open(DLG_TYPE_ASYNC, 0));
    auto* gui = static_cast<SwatchGui*>(d.FindCustomGui(40, kSwatchGui));
    ASSERT_NE(gui, nullptr);
    EXPECT_TRUE(d.SetFloat(40, 0.6));
    EXPECT_EQ(gui->area.level, 0.6);
    gui->area.level = 0.25;
    Float read = 0.0;
    EXPECT_TRUE(d.GetFloat(40, read));
    EXPECT_EQ(read, 0.25);

    const struct
    {
        Int32 format;
        const char* over;  // the text written over the number, or null
        const char* shown;
    } fields[] = {{FORMAT_FLOAT, nullptr, "1.5"}, {FORMAT_METER, nullptr, "1.5 m"}, {FORMAT_INT, nullptr, "1"}, {FORMAT_FLOAT, "1.5 (fine)", "1.5 (fine)"}};
    for (const auto& f : fields)
    {
        ASSERT_TRUE(gui->SetFloat(1001, 1.5, 0.0, 10.0, 0.01, f.format));
        if (f.over)
            gui->SetString(1001, String(f.over));
        String shown;
        gui->GetString(1001, shown);
        EXPECT_EQ(shown.GetStdString(), f.shown);
        read = 0.0;
        gui->GetFloat(1001, read);
        EXPECT_EQ(read, 1.5) << "the number stays under the text";
    }

    TriState<GeData> values(GeData(0.5));
    values.Add(GeData(0.5));
    EXPECT_FALSE(values.GetTri());
    values.Add(GeData(0.7));
    EXPECT_TRUE(values.GetTri());
    EXPECT_EQ(values.GetValue().GetFloat(), 0.5);
    EXPECT_FALSE(TriState<GeData>().IsPopulated());
    EXPECT_NE(FindPluginOfKind(kSwatchGui, PluginKind::Library), nullptr) << "the GUI's library block installed";
}

// The panels' picture: weighted columns, labelled fields of the attribute panel and the HTML
// viewer's address, the colour chooser's swatch and bars, list lines with check boxes, a scroll
// group with its bar, and the plug-in's GUI.
TEST_F(HostTest, PanelsDialogMatchesItsGolden)
{
    ASSERT_TRUE(registerPanels());
    PanelsDialog dialog;
    ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, 0, -1, -1, 420, 0));
    BaseShader* shader = BaseShader::Alloc(kPanelShader);
    shader->SetName(String("Wood"));
    static_cast<DescriptionCustomGui*>(dialog.FindCustomGui(1121, CUSTOMGUI_DESCRIPTION))->SetObject(shader);
    static_cast<HtmlViewerCustomGui*>(dialog.FindCustomGui(5000, CUSTOMGUI_HTMLVIEWER))->SetUrl(String("manual/html/intro.html"));
    session->setGadget(dialog, 40, GeData(0.8));
    dialog.HostScroll(30, 0, 20);
    const Filename png = session->root() + Filename("panels.png");
    ASSERT_TRUE(dialog.HostSavePng(png));
    BaseShader::Free(shader);
    const Filename golden(String(ZIZUZA_HOST_GOLDEN "/panels_dialog.png"));
    if (!imagesClose(png, golden, 8))
    {
        const auto kept = std::filesystem::temp_directory_path() / "host_panels_dialog_actual.png";
        std::filesystem::copy_file(png.GetString().GetStdString(), kept, std::filesystem::copy_options::overwrite_existing);
        ADD_FAILURE() << imagesClose(png, golden, 8).message() << "; the picture is kept at " << kept;
    }
}

} // namespace hosttest
