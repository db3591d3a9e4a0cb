// Fixtures of the node editor's tests: an editor window open on a document of the session, and
// small shader trees.
#pragma once

#include "LayerShader.h"
#include "core/PluginIds.h"
#include "nodeeditor/NodeCatalogue.h"
#include "nodeeditor/NodeEditorDlg.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

class NodeEditorTest : public PluginTest
{
protected:
    BaseDocument* doc = nullptr;
    NodeEditorDlg* dlg = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(registerMaterialsAndShaders());
        doc = session->newDocument();
        SetActiveDocument(doc);
    }
    void TearDown() override { closeNodeEditor(); }

    // The editor opened as the live controller opens it, on the active material.
    NodeGraphArea& openEditor()
    {
        EXPECT_TRUE(openNodeEditor());
        dlg = nodeDlg;
        dlg->HostPaint();
        return *dlg->graphArea;
    }
    BaseMaterial* addMaterial(Int32 type, const char* name)
    {
        BaseMaterial* m = BaseMaterial::Alloc(type);
        m->SetName(String(name));
        doc->InsertMaterial(m);
        return m;
    }
    // A shader of the type under the owner's shader list, linked at paramId.
    static BaseShader* linkShader(BaseList2D* owner, Int32 paramId, Int32 type, const char* name)
    {
        BaseShader* s = BaseShader::Alloc(type);
        s->SetName(String(name));
        owner->InsertShader(s);
        owner->GetDataInstance()->SetLink(paramId, s);
        return s;
    }
    static std::vector<std::string> pinNames(const cFuncBox& box)
    {
        std::vector<std::string> names;
        for (const cPin& p : box.pins)
            names.push_back(p.name.GetStdString());
        return names;
    }
    // A box of the type made as the palette makes one, at the point.
    cFuncBox* create(NodeGraphArea& area, Int32 type, GraphPoint at = {0, 0})
    {
        return dlg->createGuiBox(nullptr, nullptr, type, at, {80, 120});
    }
};

} // namespace plugintest
