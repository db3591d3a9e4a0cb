#pragma once
// One open Alembic input archive, on disk or inside a package, with a shared read lock on a
// file on disk while it is open. Objects and properties taken from it keep the reader alive;
// after close every read of them fails, so holders test isOpen before reading.

#include <string>

#include "base/FileLock.h"
#include "import/abcreader/IArchive.h"
#include "import/abcreader/IObject.h"
#include "nodes/RefCounter.h"
#include "project/FileData.h"

class AlembicArchive : public RefCounter
{
public:
    // Never throws: a file that cannot be opened gives a closed archive.
    explicit AlembicArchive(const FileReference& reference);
    // An archive opened elsewhere (built in memory, for one); no file lock.
    explicit AlembicArchive(const AbcReader::IArchive& opened);
    ~AlembicArchive() override;

    bool isOpen() const;
    AbcReader::IObject topObject() const { return top; }
    // The object at a path below the top object ("/a/b", "a/b" and "a/b/" alike); an invalid
    // object when there is none.
    AbcReader::IObject findObject(const std::string& path) const;
    void close();
    // Whether the archive is read through a stream (an Ogawa file on disk or a package entry).
    bool hasStream() const { return streamed; }
    // Writing archives needs a writer this system does not have: false after an error line.
    bool copyTo(std::ostream& out) const;

private:
    bool openStream(std::unique_ptr<std::istream> stream, const std::string& name);

    FileLock lock;
    AbcReader::IArchive archive;
    AbcReader::IObject top;
    bool streamed = false;
};

// The file data cache's item for one Alembic file. The archive is opened on first use, not by
// the file data load, and a failed open is tried again by the next call.
class AlembicFileArchive : public FileData
{
public:
    // The cached item of the reference, or a new cached one; two callers of one reference get
    // the same item.
    static RefPtr<AlembicFileArchive> get(const FileReference& reference);

    explicit AlembicFileArchive(const FileReference& reference);
    ~AlembicFileArchive() override;

    bool openArchive();
    const RefPtr<AlembicArchive>& archive() const { return openedArchive; }

    bool isMediaFile() const override { return false; }
    void loadContent(ProgressCallback, void*) override {}
    // Archives are never written back as file data.
    bool saveContent(std::ostream& out, ProgressCallback callback, void* userData) override;
    bool isValid() const override { return true; }
    // Opens the file once to see whether it is read through a stream.
    bool isStreamable() const;
    bool copyTo(std::ostream& out) const;

private:
    RefPtr<AlembicArchive> openedArchive;
};
