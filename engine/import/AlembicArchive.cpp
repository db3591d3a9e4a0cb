#include "import/AlembicArchive.h"

#include <fstream>

#include "app/Log.h"
#include "nodes/AttributeInfoSet.h"
#include "project/Package.h"

AlembicArchive::AlembicArchive(const FileReference& reference)
{
    try
    {
        if (reference.hasPackage())
        {
            RefPtr<Package> package = Package::open(reference.package, Package::READ, true);
            std::unique_ptr<std::istream> stream = package ? package->openInputStream(reference.file) : nullptr;
            if (stream)
                openStream(std::move(stream), reference.toString(false));
            return;
        }
        const std::string path = reference.file.toString();
        if (path.empty())
            return;
        auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
        if (!file->is_open() || !openStream(std::move(file), path))
        {
            // Opened by path, the reader says why the file is no archive it can read.
            try
            {
                archive = AbcReader::IArchive::openFile(path);
                top = archive.getTop();
            }
            catch (const std::exception& failure)
            {
                Log::error("%s", failure.what());
                archive = AbcReader::IArchive();
                top = AbcReader::IObject();
                return;
            }
        }
        if (isOpen())
            lock.lockForReading(reference.file);
    }
    catch (const std::exception& failure)
    {
        Log::error("%s", failure.what());
        close();
    }
}

AlembicArchive::~AlembicArchive()
{
    close();
}

bool AlembicArchive::openStream(std::unique_ptr<std::istream> stream, const std::string& name)
{
    // A stream that is no archive is no error: the caller tries the file by path next.
    try
    {
        archive = AbcReader::IArchive::openStream(std::move(stream), name);
        top = archive.getTop();
        return top.valid();
    }
    catch (const std::exception&)
    {
        archive = AbcReader::IArchive();
        top = AbcReader::IObject();
        return false;
    }
}

bool AlembicArchive::isOpen() const
{
    return top.valid() && archive.valid() && archive.isOpen();
}

AbcReader::IObject AlembicArchive::findObject(const std::string& path) const
{
    if (!isOpen())
        return {};
    try
    {
        std::string rest = !path.empty() && path[0] == '/' ? path.substr(1) : path;
        AbcReader::IObject current = top;
        while (!rest.empty())
        {
            const size_t slash = rest.find('/');
            const std::string name = rest.substr(0, slash);
            rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
            current = AbcReader::IObject(current, name);
            if (!current.valid())
                return {};
        }
        return current;
    }
    catch (const std::exception& failure)
    {
        Log::error("%s", failure.what());
        return {};
    }
}

void AlembicArchive::close()
{
    top = AbcReader::IObject();
    if (archive.valid())
        archive.close();
    archive = AbcReader::IArchive();
    lock.release();
}

namespace alembicArchiveDetail
{
const AttributeInfoSet& noAttributes()
{
    static const AttributeInfoSet set(nullptr, 0);
    return set;
}
} // namespace alembicArchiveDetail

RefPtr<AlembicFileArchive> AlembicFileArchive::get(const FileReference& reference)
{
    if (RefPtr<FileData> cached = findCached(reference, ""))
        if (auto* archive = dynamic_cast<AlembicFileArchive*>(cached.get()))
            return RefPtr<AlembicFileArchive>(archive);
    RefPtr<AlembicFileArchive> created(new AlembicFileArchive(reference));
    created->addToCache();
    return created;
}

AlembicFileArchive::AlembicFileArchive(const FileReference& reference)
    : FileData(alembicArchiveDetail::noAttributes(), reference, "")
{
}

AlembicFileArchive::~AlembicFileArchive()
{
    if (openedArchive)
        openedArchive->close();
}

bool AlembicFileArchive::openArchive()
{
    if (openedArchive)
        return true;
    RefPtr<AlembicArchive> opened(new AlembicArchive(reference()));
    if (!opened->isOpen())
        return false;
    openedArchive = opened;
    return true;
}

bool AlembicFileArchive::saveContent(std::ostream&, ProgressCallback, void*)
{
    Log::error("We don't create geometry archives with only attributes and can't save them");
    return false;
}
