#include "import/AlembicArchive.h"

#include <fstream>
#include <mutex>

#include "base/Log.h"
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
            {
                openStream(std::move(stream), reference.toString(false));
                // A package streams any entry it holds, archive or not.
                streamed = true;
            }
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

AlembicArchive::AlembicArchive(const AbcReader::IArchive& opened)
    : archive(opened)
{
    try
    {
        top = archive.valid() ? archive.getTop() : AbcReader::IObject();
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
        streamed = top.valid();
        return streamed;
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

bool AlembicArchive::copyTo(std::ostream&) const
{
    Log::error("Can't copy the Alembic archive %s: archives are only read", archive.valid() ? archive.getName().c_str() : "");
    return false;
}

void AlembicArchive::close()
{
    streamed = false;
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
    // Lookup and insertion as one step: two loads of one file must share one archive.
    static std::mutex getLock;
    const std::lock_guard<std::mutex> guard(getLock);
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

bool AlembicFileArchive::isStreamable() const
{
    AlembicArchive probe(reference());
    const bool streamable = probe.hasStream();
    probe.close();
    return streamable;
}

bool AlembicFileArchive::copyTo(std::ostream& out) const
{
    if (!openedArchive)
    {
        Log::error("Can't copy the Alembic archive %s: it is not open", reference().toString(false).c_str());
        return false;
    }
    return openedArchive->copyTo(out);
}

bool AlembicFileArchive::saveContent(std::ostream&, ProgressCallback, void*)
{
    Log::error("We don't create geometry archives with only attributes and can't save them");
    return false;
}
