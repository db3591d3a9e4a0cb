// DRUX packages as plug-in materials: the package loads into an engine root graph of its own,
// its material node becomes a plug-in material named after the package file.
#include "DruxImport.h"

#include "MatConverter.h"

#include "MatManager.h"
#include "core/Logging.h"
#include "core/TextureFolders.h"

namespace druxImport {

constexpr unsigned kPackageVersion = 2250000;
constexpr Int32 kHostFolderWhenUnsaved = 8;
constexpr const char* kThumbnail = "thumbnail.jpg";

bool fileExists(const Filename& file)
{
    return GeFExist(file);
}

} // namespace druxImport

using namespace druxImport;

// The node fed to the output linker wins, since it is the material the graph stands for. Without
// one the types are tried in the order listed, mix first, because a mix usually sits beside the
// materials it blends: with a mix and a diffuse node the mix is returned.
Zizuza::ApiNode* DruxImport::findMatNodeFromNodeGraph(Zizuza::ApiNodeGraph* graph)
{
    if (graph == nullptr)
        return nullptr;
    if (Zizuza::ApiNode* output = graph->findFirstNode(NT_OUT_MATERIAL))
        if (Zizuza::ApiNode* material = output->connectedNode(P_INPUT))
            return material;
    for (Zizuza::NodeType type : {NT_MAT_MIX, NT_MAT_DIFFUSE, NT_MAT_SPECULAR, NT_MAT_GLOSSY})
        if (Zizuza::ApiNode* node = graph->findFirstNode(type))
            return node;
    return nullptr;
}

// Returns null when the user cancels, when no root graph can be made or when no material node is
// found; a file that fails to load ends in the last case. The thumbnail and scene files are looked
// up before the import, because afterwards the user's files could not be told from the package's.
BaseMaterial* DruxImport::importDRUX(Filename file, String targetFolder)
{
    if (!file.Content() && !file.FileSelect(FILESELECTTYPE_ANYTHING, FILESELECT_LOAD, String("Load"), String("drux")))
        return nullptr;
    if (!targetFolder.Content())
    {
        BaseDocument* doc = GetActiveDocument();
        const Filename folder = doc != nullptr && doc->GetDocumentPath().Content() ? doc->GetDocumentPath() : GeGetC4DPath(kHostFolderWhenUnsaved);
        targetFolder = folder.GetString() + String("/") + String("tex");
    }
    Filename base = file.GetFile();
    base.ClearSuffix();
    const String baseName = base.GetString();
    const Filename thumbnail(targetFolder + String("/") + String(kThumbnail));
    const Filename scene(targetFolder + String("/") + baseName + String(".rvs"));
    // The import deletes only what the package put there: files of the user stay.
    const bool thumbnailWasThere = fileExists(thumbnail);
    const bool sceneWasThere = fileExists(scene);

    Zizuza::ApiRootNodeGraph* root = Zizuza::ApiRootNodeGraph::create(kPackageVersion);
    if (root == nullptr)
        return nullptr;
    char* path = file.GetString().GetCStringCopy(STRINGENCODING_UTF8);
    unsigned version = kPackageVersion;
    root->import(path != nullptr ? path : "", version);
    DeleteMem(path);
    root->convertAndEvaluate();

    if (!thumbnailWasThere && fileExists(thumbnail))
        GeFKill(thumbnail);
    if (!sceneWasThere && fileExists(scene))
        GeFKill(scene);
    getProjectSubDirs();

    Zizuza::ApiItemArray items;
    root->getOwnedItems(items);
    Zizuza::ApiNodeGraph* graph = nullptr;
    // The last graph among the root's items is taken; without one the root itself is searched.
    for (size_t i = 0; i < items.size(); ++i)
        if (Zizuza::ApiItem* item = items.get(i); item != nullptr && item->isGraph())
            graph = item->toGraph();
    Zizuza::ApiNode* node = findMatNodeFromNodeGraph(graph != nullptr ? graph : root);
    BaseMaterial* material = nullptr;
    if (node != nullptr)
    {
        // Looks for the node's name, not the file's: a material already linked is returned under
        // its present name, and only a new one is named after the file.
        material = matManager != nullptr ? matManager->getMatByName(converter_.prefix + String(node->name())) : nullptr;
        if (material == nullptr)
        {
            material = converter_.createC4DmatFromApiNode(node, targetFolder);
            if (material != nullptr)
                material->SetName(baseName);
        }
    }
    // The node belongs to this root, so the root may go only after the conversion has read it.
    root->destroy();
    return material;
}
