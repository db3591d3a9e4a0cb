// Compiled outside the unity batches: the display support includes Xlib.
#include "core/HostParameters.h"
#include "nodeeditor/NodeEditorTestSupport.h"
#include "support/VirtualDisplay.h"

namespace plugintest {

// The editor in a real window under the window manager: a drag made by xdotool from a
// texture's output onto the material's first input connects them in the host material; the
// window's shots before and after are kept to be looked at.
TEST(NodeEditorWindow, ARealDragConnectsTheBoxes)
{
    testDisplay::VirtualDisplay& display = testDisplay::VirtualDisplay::instance();
    ASSERT_TRUE(display.ready()) << "Xvfb with openbox did not start";
    HostSessionOptions o = hosttest::failingOnViolations();
    o.virtualClock = false;
    o.showDisplay = display.name();
    auto session = std::make_unique<HostSession>(o);
    copyPluginTexts();
    ASSERT_TRUE(registerMaterialsAndShaders());
    BaseDocument* doc = session->newDocument();
    BaseMaterial* m = BaseMaterial::Alloc(ID_ZIZUZA_MATERIAL);
    m->SetName(String("Window material"));
    doc->InsertMaterial(m);
    doc->SetActiveMaterial(m);

    ASSERT_TRUE(openNodeEditor());
    NodeEditorDlg* dlg = nodeDlg;
    NodeGraphArea& area = *dlg->graphArea;
    cFuncBox* material = area.findBoxByBaseList(m);
    ASSERT_NE(material, nullptr);
    material->pos = {420, 40};
    cFuncBox* rgb = dlg->createGuiBox(nullptr, nullptr, 1029504, {200, 60}, {80, 120});
    ASSERT_NE(rgb, nullptr);
    ASSERT_TRUE(session->runUntil([&] { return dlg->HostWindowMapped(); }, 120000)) << "the window was not mapped";
    area.Redraw();
    session->runFor(0);
    dlg->HostPaint();
    const Filename before = session->root() + Filename("node-editor-window.png");
    ASSERT_TRUE(dlg->HostSaveWindowPng(before));
    keepToLookAt(before, "plugin-node-editor-window.png");

    const HostRect r = dlg->HostGadgetRect(NODE_EDITOR_AREA);
    const auto inWindow = [&](const GraphPoint& p) { return std::to_string(Int32(r.x + p.x)) + " " + std::to_string(Int32(r.y + p.y)); };
    const std::string window = std::to_string(dlg->HostWindowId());
    const GraphPoint from = rgb->outPin.screenPos, to = material->pins[0].screenPos;
    const std::string drag = "xdotool mousemove --window " + window + " " + inWindow(from) + " mousedown 1 sleep 0.1 mousemove --window " +
                             window + " " + inWindow((from + to) * 0.5) + " sleep 0.1 mousemove --window " + window + " " + inWindow(to) +
                             " sleep 0.1 mouseup 1 >/dev/null 2>&1";
    ASSERT_EQ(display.run(drag), 0);
    ASSERT_TRUE(session->runUntil([&] { return getParameterLink(m, 2517) != nullptr; }, 120000)) << "the drag did not connect";
    EXPECT_EQ(getParameterLink(m, 2517), rgb->getC4Dnode());
    session->runFor(0);
    const Filename after = session->root() + Filename("node-editor-window-connected.png");
    ASSERT_TRUE(dlg->HostSaveWindowPng(after));
    keepToLookAt(after, "plugin-node-editor-window-connected.png");
    closeNodeEditor();
    session.reset();
}

} // namespace plugintest
