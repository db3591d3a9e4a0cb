// The diagnostic scene report of the settings dialog.
#include "SceneInfoReport.h"

#include "zizuzaLive.h"

#include "SettingsMessages.h"
#include "core/HierarchyData.h"
#include "export/ObjectLinker.h"
#include "export/updatemanager.h"
#include "materials/MatManager.h"
#include "materials/MaterialIds.h"
#include "settings/SettingsDialog.h"

namespace {

String pointerText(const void* p)
{
    return String::PtrToString(p);
}

String number(Int64 v)
{
    return String::IntToString(v);
}

// A null document leaves just the heading and the node count. The count is that of the checker's
// last collection, which text() renews before calling this.
String sceneMaterials(BaseDocument* doc, ApiChecker& checker)
{
    String out("---------- SCENE MATERIALS -----------\n");
    for (BaseMaterial* m = doc != nullptr ? doc->GetFirstMaterial() : nullptr; m != nullptr; m = m->GetNext())
    {
        MatLink* link = matManager != nullptr ? matManager->getLink(m) : nullptr;
        // A material without a link is still listed, with a null matLink. The linkID here is fixed
        // text; the real id of a link is printed by materialManager().
        out += String("SCENEMAT: ") + pointerText(m) + String(" / baseMat:") + String::HexToString(UInt64(readMatIDs(m, MATERIAL_ID_LINK))) +
               String("  name:") + m->GetName() + String(" matLink:") + pointerText(link) + String(" bits:") +
               number(MatManager::GetHDirtyBits(m)) + String(" linkID:0\n");
    }
    return out + String("\nApi collection count=") + number(Int64(checker.getNodeCount())) + String("\n");
}

// Walks the manager's records rather than the document's materials, so links whose material is
// gone show up too. The number in the heading is the manager's own count and includes empty
// records, which the loop skips.
String materialManager(BaseDocument* doc, Int32 mode)
{
    const Int32 count = matManager != nullptr ? matManager->getLinkCount() : 0;
    String out = String("*---------- MATERIAL MANAGER -----------") + number(count) + String("\n");
    for (Int32 i = 0; i < count; ++i)
    {
        MatLink* link = matManager->getMatLink(i);
        if (link == nullptr)
            continue;
        BaseLink* hostLink = link->materialLink();
        out += String(" matLink:") + pointerText(link) + String(" linkID:") + number(link->id) + String(" lock:") + number(link->lockCount()) + String(" baseLink:") +
               pointerText(hostLink);
        // The host link is resolved in the given document, and its result is then checked by
        // c4dmatIsValid(). A missing host link, one that resolves to nothing and a material that
        // fails the check all end as "Broken link".
        auto* material = hostLink != nullptr ? static_cast<BaseMaterial*>(hostLink->GetLink(doc)) : nullptr;
        if (material != nullptr && MatManager::c4dmatIsValid(doc, material))
            out += String(" orjMat:") + pointerText(material) + String(" name:") + material->GetName() + String(" ptr:") +
                   pointerText(material) + String(" bits:") + number(MatManager::GetHDirtyBits(material));
        else
            out += String("  Broken link");
        // Printed apart from the host material's state, so a broken link still shows which engine
        // node it holds.
        if (link->materialNode != nullptr)
            out += String("  >>>  Zizuza:") + String(link->materialNode->name()) + String(" Ptr:") + pointerText(link->materialNode);
        if (mode == 1)
            out += String("     \nSUBNODE LIST\n") + link->getNodesString();
        out += String("\n");
    }
    return out;
}

// The number on a line is the item's position in the whole collection, so it jumps where null
// entries or items other than nodes are left out: node, graph, node gives 0) and 2).
String engineNodes(ApiChecker& checker)
{
    String out("*---------- API NODE COLLECTION-----------\n");
    Zizuza::ApiItem** items = checker.getApiNodes();
    for (size_t i = 0; i < checker.getNodeCount(); ++i)
    {
        Zizuza::ApiNode* node = items[i] != nullptr && items[i]->isNode() ? items[i]->toNode() : nullptr;
        if (node != nullptr)
            out += number(Int64(i)) + String(") name:") + String(node->name()) + String(" type:") + number(Int64(node->type())) +
                   String(" Ptr:") + pointerText(node) + String("\n");
    }
    return out;
}

String objectLinks()
{
    String out("\n\n---------- OBJECT LINK MANAGER -----------\n");
    // The null test sits in the loop condition, so without a linker the heading still appears,
    // with no entries below it.
    for (Int32 i = 0; objectLinker != nullptr && i < objectLinker->GetCount(); ++i)
    {
        ObjectLink& link = (*objectLinker)[i];
        out += number(i) + String(") ");
        // A link without a mesh keeps its numbered line, so the numbers stay equal to the linker's
        // indices.
        if (link.mesh != nullptr)
        {
            out += String(" ID:") + number(i) + String(" c4d:");
            if (link.object != nullptr)
                out += link.object->GetName() + String(" ") + link.object->GetTypeName() + String(" ");
            out += pointerText(link.object) + String(" ") + String(" tip:") + number(link.kind) + String(" mesh:") + pointerText(link.mesh) +
                   String(" mats:");
        }
        else
            out += String(" mesh:") + pointerText(link.mesh);
        out += String("\n");
    }
    out += String("\n\n---------- ZIZUZA MESHES -----------\n");
    // The index starts again at 0 in each mesh group, so the same number can appear several times
    // in this list. Without a send thread only the heading is written.
    for (Int32 g = 0; sendThread != nullptr && g < MESH_GROUP_COUNT; ++g)
        for (Int i = 0; i < sendThread->objectPass.groupRecords[g].GetCount(); ++i)
        {
            const HierarchyData& rec = sendThread->objectPass.groupRecords[g][i];
            if (rec.object == nullptr || rec.renderVisible == 0)
                continue;
            // For an object from a generator's cache, the name, type and pointer shown are the
            // generator's, as that is the object the user sees in the scene.
            BaseObject* parent = rec.object->GetCacheParent();
            out += number(Int64(i));
            if (parent != nullptr)
                out += String(" > ") + parent->GetName() + String(" [") + parent->GetTypeName() + String("]  ") + pointerText(parent);
            else
                out += String(" > ") + rec.object->GetName() + String(" [") + rec.object->GetTypeName() + String("  ") + pointerText(rec.object) +
                       String(" ID:");
            // The record's own GUID comes first and the generator's after the slash: 12 inside 7
            // reads "12/7 CPARENT".
            out += String::UIntToString(rec.object->GetGUID());
            if (parent != nullptr)
                out += String("/") + String::UIntToString(parent->GetGUID()) + String(" CPARENT");
            out += String(" VIS:") + number(rec.renderVisible) + String("\n");
        }
    return out;
}

} // namespace

String SceneInfoReport::text(Int32 mode)
{
    // Collected anew for every report, before any section is built, since mode 0 prints the node
    // count and mode 2 walks the list.
    live.checker.collectApiNodes(String("show scene info"));
    BaseDocument* doc = live.getActDoc();
    String report = String("ACTDOC:") + pointerText(doc) + String(" matmngrDoc:") +
                    pointerText(matManager != nullptr ? matManager->getDocument() : nullptr);
    // Each mode picks its sections; a value outside 0 to 3 leaves the report with just its ACTDOC
    // line.
    if (mode == 0)
        report += sceneMaterials(doc, live.checker);
    if (mode == 0 || mode == 1)
        report += materialManager(doc, mode);
    if (mode == 2)
        report += engineNodes(live.checker);
    if (mode == 3)
        report += objectLinks();
    return report;
}

void SceneInfoReport::show(Int32 mode)
{
    if (setDlg == nullptr || !setDlg->IsOpen())
        return;
    if (mode == -1)
        mode = 0;
    Int32 shown = 0;
    // The gadget wins over the argument whenever it can be read: show(-1) with the gadget on 2
    // reports mode 2, and falls back to 0 if the read fails.
    if (setDlg->GetInt32(SETDLG_SCENE_INFO_MODE, shown))
        mode = shown;
    setDlg->SetString(SETDLG_SCENE_INFO_TEXT, text(mode));
}
