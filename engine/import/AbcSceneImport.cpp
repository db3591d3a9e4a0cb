#include "import/AbcSceneImport.h"

#include <atomic>

#include "base/Log.h"

namespace abcSceneImportDetail
{
std::atomic<AbcSceneImporter> installed{nullptr};
} // namespace abcSceneImportDetail

AbcSceneImporter setAbcSceneImporter(AbcSceneImporter importer)
{
    return abcSceneImportDetail::installed.exchange(importer);
}

bool importAbcScene(NodeGraph& target, const std::string& name, const RefPtr<AlembicArchive>& archive)
{
    const AbcSceneImporter importer = abcSceneImportDetail::installed.load();
    if (!importer)
    {
        Log::error("Can't import the Alembic scene %s: no scene loader is installed", name.c_str());
        return false;
    }
    return archive && importer(target, name, archive);
}
