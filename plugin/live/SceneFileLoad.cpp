/*
 * Turns the material nodes of an engine scene file into host materials, and opens the engine's
 * node graph window and its render cloud page. A load runs in a fixed order: project file, texture
 * folder, a snapshot of the document's materials, the material nodes, the objects, then one
 * conversion per node. The snapshot comes before the first conversion because it tells old
 * materials from new ones, both when matching names and when recording undo. Replacing follows the
 * same path but wraps conversion, relinking and deletion in one undo step.
 */
#include "SceneFileLoad.h"

#include <algorithm>
#include <vector>

#include "api/zizuza.h"
#include "core/ApiChecker.h"
#include "core/HierarchyData.h"
#include "core/HostParameters.h"
#include "core/Logging.h"
#include "live/zizuzaLive.h"
#include "materials/MatConverter.h"
#include "materials/MatLink.h"
#include "materials/MatManager.h"

namespace {

constexpr Int32 kLoadTagMaterial = 1010;
// The material node types, in the order a load collects them.
const Zizuza::NodeType kSceneMaterialTypes[] = {NT_MAT_DIFFUSE, NT_MAT_GLOSSY, NT_MAT_SPECULAR, NT_MAT_MIX};

String loadHandleText(const void* p)
{
    return String::PtrToString(p);
}

// The loop runs on after a match, so a later namesake overwrites an earlier one: for Shiny, Shiny,
// Keep the name "Shiny" gives the second. Null when no name matches.
BaseMaterial* lastNamed(const std::vector<BaseMaterial*>& materials, const String& name)
{
    BaseMaterial* found = nullptr;
    for (BaseMaterial* m : materials)
        if (m->GetName() == name)
            found = m;
    return found;
}

void relinkTextureTags(BaseDocument* doc, const std::vector<HierarchyData>& objects, BaseMaterial* oldMaterial, BaseMaterial* newMaterial)
{
    // Without this return, a node that matched no document material would compare null with the
    // tags' links, and tags with an empty link would take its new material.
    if (oldMaterial == nullptr)
        return;
    for (const HierarchyData& rec : objects)
    {
        // An object built inside a generator's cache stands for that generator, whose own tags are
        // the ones to relink; other objects are used directly.
        BaseObject* op = rec.object != nullptr && rec.object->GetCacheParent() != nullptr ? rec.object->GetCacheParent() : rec.object;
        for (BaseTag* tag = op != nullptr ? op->GetFirstTag() : nullptr; tag != nullptr; tag = tag->GetNext())
        {
            if (!tag->IsInstanceOf(Ttexture) || getParameterLink(*tag, kLoadTagMaterial, Mbase) != oldMaterial)
                continue;
            // The undo record of a change has to be added before the tag is altered, as it keeps
            // the old link.
            doc->AddUndo(UNDOTYPE_CHANGE, tag);
            tag->SetParameter(DescID(kLoadTagMaterial), GeData(static_cast<BaseList2D*>(newMaterial)), DESCFLAGS_SET_0);
        }
    }
}

String sceneNodeLine(Int32 index, Zizuza::ApiNode* node)
{
    return String::IntToString(index) + String(") name:") + String(node->name()) + String(" type:") + String::IntToString(Int32(node->type())) +
           String(" Ptr:") + loadHandleText(node);
}

} // namespace

Filename sceneTextureFolder(BaseDocument* doc)
{
    // A null document and one without a path both fall back to the host's folder; a document in
    // "/proj" gives "/proj/tex".
    const Filename folder = doc != nullptr && doc->GetDocumentPath().Content() ? doc->GetDocumentPath() : GeGetC4DPath(C4D_PATH_STARTUPWRITE);
    return Filename(folder.GetString() + String("/tex"));
}

Zizuza::ApiNodeGraph* graphToShow()
{
    BaseDocument* doc = GetActiveDocument();
    BaseMaterial* material = doc != nullptr ? doc->GetActiveMaterial() : nullptr;
    MatLink* link = material != nullptr && matManager != nullptr ? matManager->getLink(material) : nullptr;
    KeptGraph graph = link != nullptr ? link->graph : nullptr;
    if (graph != nullptr && itemIsValid(nullptr, graph))
        return graph;
    return Zizuza::ApiProjectManager::rootNodeGraph();
}

void showGraph()
{
    if (Zizuza::ApiNodeGraph* graph = graphToShow())
        graph->showWindow(true);
}

void loadRVS()
{
    Filename file;
    if (!file.FileSelect(FILESELECTTYPE_ANYTHING, FILESELECT_LOAD, String("Load"), String("rvs")))
        return;
    zizuzaLive* live = RVLLIVE;
    if (live != nullptr)
    {
        // Pausing and clearing the target come before resetProject(), so the live render is not
        // working on the project while it is emptied. A cancelled file dialog has already returned
        // by now.
        live->PauseRender(1);
        live->renderTarget = nullptr;
    }
    Zizuza::ApiProjectManager::resetProject();
    LoadRVSAndReplaceMaterials(file, 0);
}

void LoadRVSAndReplaceMaterials(const Filename& file, Int32 replace)
{
    const String path = file.GetString();
    // A failed load returns before the document is touched, but when called from loadRVS() the
    // engine project has been emptied by then.
    if (!Zizuza::ApiProjectManager::loadProject(path.GetStdString().c_str()))
    {
        userMsg(path + String(" file could'nt be loaded!!!!"));
        return;
    }
    BaseDocument* doc = GetActiveDocument();
    if (doc == nullptr)
        return;
    const Filename folder = sceneTextureFolder(doc);
    if (!GeFExist(folder, false))
        GeFCreateDir(folder);

    std::vector<BaseMaterial*> before;
    for (BaseMaterial* m = doc->GetFirstMaterial(); m != nullptr; m = m->GetNext())
        before.push_back(m);
    // Listed type by type before any conversion, so mixes come last. The logged index runs across
    // the types: with two diffuse nodes and one glossy, the glossy one is number 2.
    std::vector<Zizuza::ApiNode*> nodes;
    if (Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph())
        for (Zizuza::NodeType type : kSceneMaterialTypes)
        {
            Zizuza::ApiNodeArray found;
            root->findNodes(type, found, true);
            for (size_t i = 0; i < found.size(); ++i)
                nodes.push_back(found.get(i));
        }
    std::vector<HierarchyData> objects;
    collectRealObjects(doc, &objects, -1);

    MatConverter converter;
    std::vector<BaseMaterial*> replaced;
    if (replace)
        doc->StartUndo();
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        Zizuza::ApiNode* node = nodes[i];
        info(sceneNodeLine(Int32(i), node));
        if (!replace)
        {
            if (BaseMaterial* material = converter.createC4DmatFromApiNode(node, folder.GetString()))
            {
                material->SetHDirty(HDIRTYFLAGS_ALL);
                material->Message(MSG_UPDATE);
                material->Update(true, true);
                EventAdd();
            }
            continue;
        }
        // Without a namesake the node still becomes a new material, but no tag moves and nothing
        // is deleted for it. Two nodes of one name find the same old material, so it is listed
        // once to be removed once.
        BaseMaterial* oldMaterial = lastNamed(before, String(node->name()));
        if (oldMaterial != nullptr && std::find(replaced.begin(), replaced.end(), oldMaterial) == replaced.end())
            replaced.push_back(oldMaterial);
        BaseMaterial* newMaterial = converter.createC4DmatFromApiNode(node, folder.GetString());
        info(String("REPLACE old:") + loadHandleText(oldMaterial) + String(" new:") + loadHandleText(newMaterial));
        // After the first node of a name has taken the tags, they no longer link to the old
        // material, so a second node of that name finds none to move.
        relinkTextureTags(doc, objects, oldMaterial, newMaterial);
        info(sceneNodeLine(Int32(i), node));
    }
    if (!replace)
        return;
    // The step holds the new materials (the converter's inner ones too), the relinked tags and
    // the deletions: only the materials a scene material replaced go, the others stay.
    for (BaseMaterial* m = doc->GetFirstMaterial(); m != nullptr; m = m->GetNext())
        if (std::find(before.begin(), before.end(), m) == before.end())
            doc->AddUndo(UNDOTYPE_NEW, m);
    for (BaseMaterial* m : replaced)
    {
        // The deletion is recorded while the material is still in the document, so undo can put it
        // back in its place.
        doc->AddUndo(UNDOTYPE_DELETE, m);
        m->Remove();
    }
    doc->EndUndo();
    EventAdd();
}

void StartCloudRender()
{
    char task[] = "test1";
    const bool opened = Zizuza::ApiRenderCloudManager::newRenderTask(task);
    info(String("Start Cloud Render ") + String::IntToString(opened ? 1 : 0));
}
