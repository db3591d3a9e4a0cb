#include "import/FileMesh.h"

#include <atomic>

#include "base/Log.h"
#include "base/MessageBox.h"
#include "base/Utf8Text.h"
#include "import/MeshValidation.h"
#include "import/ObjFileMesh.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeIds.h"
#include "nodes/AttributeInfoSet.h"
#include "nodes/DataAttributeInfos.h"
#include "nodes/NodeItem.h"
#include "nodes/NullObjects.h"

namespace fileMeshDetail
{
std::atomic<FileMesh::SettingsEditor> settingsEditor{nullptr};

// The item's import options, not its mesh arrays: arrays the reader does not fill (hair, more UV
// sets, speeds) would otherwise stay from the item's previous geometry and no longer fit.
void assignImportOptions(AttributeContainer& mesh, const AttributeContainer& settings)
{
    const AttributeInfoSet& arrays = meshAttributeInfos();
    for (uint32_t i = 0; i < mesh.count(); ++i)
    {
        const AttributeId id = AttributeId(mesh.at(i).info->id);
        if (arrays.findInfo(id) != nullptr)
            continue;
        if (const AttributeValue* option = settings.find(id))
            mesh.setValueByIndex(i, *option);
    }
}
} // namespace fileMeshDetail

FileMesh::FileMesh(const AttributeInfoSet& infos, const FileReference& reference, const std::string& variant)
    : FileData(infos, reference, variant)
{
}

RefPtr<FileMesh> FileMesh::load(const FileReference& file, const std::string& variant, const NodeItem* settingsItem,
                                bool useCache)
{
    if (!mayRead(file, settingsItem))
        return nullptr;
    if (useCache)
        if (RefPtr<FileData> cached = findCached(file, variant))
            if (auto* mesh = dynamic_cast<FileMesh*>(cached.get()))
                return RefPtr<FileMesh>(mesh);
    const std::string extension = file.file.suffix(true);
    if (extension == ".obj")
    {
        RefPtr<FileMesh> mesh(new ObjFileMesh(file, variant));
        if (settingsItem != nullptr)
            fileMeshDetail::assignImportOptions(mesh->attributes(), settingsItem->attributes());
        return mesh->loadAndCache() ? mesh : nullptr;
    }
    if (extension == ".abc")
        return nullptr;
    showMessage("File Error", utf8ToJuceString(("Unsupported geometry file format '" + extension + "'.").c_str()),
                nullptr, MessageType::Error);
    return nullptr;
}

RefPtr<FileMesh> FileMesh::createObjForExport(const NodeItem* node, std::string& fileName)
{
    const NodeItem& named = node != nullptr ? *node : nullNode();
    fileName = makeFileSafeName(named.name()) + ".obj";
    return RefPtr<FileMesh>(new ObjFileMesh(FileReference(), std::string()));
}

void FileMesh::setSettingsEditor(SettingsEditor editor)
{
    fileMeshDetail::settingsEditor = editor;
}

bool FileMesh::editSettings(AttributeContainer& target)
{
    const SettingsEditor editor = fileMeshDetail::settingsEditor;
    if (editor == nullptr)
        return false;
    const AttributeValue* names = attributes().find(A_MATERIAL_NAMES);
    const bool materialsPresent = names != nullptr && names->info->isArray && !names->getStringArray()->empty();
    return editor(attributes(), materialsPresent, "Import settings for " + reference().file.fileName(), target);
}

bool FileMesh::isValid() const
{
    std::string error;
    if (validateMeshArrays(attributes(), error))
        return true;
    Log::error("%s", error.c_str());
    return false;
}
