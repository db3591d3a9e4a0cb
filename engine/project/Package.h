#pragma once
// The engine's handle on one DRUX package: a project's scene text and every file it uses, as
// named entries. Packages opened for reading through the cache are shared by every caller that
// opens the same file while one of them holds it. First-generation XML scenes that embed
// images open as read-only packages whose entries are those images.
//
// A package for writing never touches its target until it is complete: its bytes go to a new
// temporary file in the target's folder, which replaces the target only when every write and
// the final flush succeeded. A failed save leaves the old file, and any reader of it, intact.
// The target is the file at the end of the path's symbolic links, and the new file keeps its
// permission bits.

#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include <juce_core/juce_core.h>

#include "base/FileLock.h"
#include "base/FileName.h"
#include "nodes/RefCounter.h"
#include "project/FileReference.h"

class mDruxReader;
class mDruxWriter;
class mSeekableStream;
class mStream;

class Package : public RefCounter
{
public:
    enum Mode : int { READ = 0, WRITE = 1 };

    using ExcludedNames = std::set<FileName, ExactFileNameLess>;
    // Opens the files a package reads or writes; replaceable so that tests can simulate a full
    // disk. Returns a new stream with one reference for the caller, or null.
    using FileOpener = mStream* (*)(const char* path, uint32_t flags);

    static constexpr int64_t readerCacheLimit = 16777216;
    static constexpr const char* projectEntry = "project.rvs";
    static constexpr const char* thumbnailEntry = "thumbnail.jpg";
    static constexpr const char* versionProperty = "zizuza_version";

    // Null when the file does not open as a package. Packages for writing never enter the cache.
    static RefPtr<Package> open(const FileName& path, int mode, bool useCache);
    // A package for writing that starts with every entry of the package at path except the
    // excluded ones, and the old package's properties. Null when the old package cannot be read
    // or copied.
    static RefPtr<Package> rewrite(const FileName& path, const ExcludedNames* excluded);

    ~Package() override;

    const FileName& path() const { return packagePath; }
    int mode() const { return packageMode; }
    int32_t version() const { return packageVersion; }
    bool isLegacy() const;
    bool isValid() const { return valid; }

    // For legacy files only the last token of a name counts.
    bool hasFile(const FileName& name) const;
    // 0 when missing; for a package being written, the bytes written so far.
    int64_t fileSize(const FileName& name) const;
    // The whole entry; false when it is missing or cannot be read to its last byte.
    bool readFile(const FileName& name, std::string& out) const;
    bool readFileData(const FileName& name, juce::MemoryBlock& out) const;
    // A stream over a DRUX entry with one reference for the caller, or null.
    mSeekableStream* openEntryStream(const FileName& name) const;
    // A standard stream over an entry. A DRUX entry's stream keeps the package alive; a legacy
    // entry's stream reads this package's bytes, so its caller keeps the package meanwhile.
    std::unique_ptr<std::istream> openInputStream(const FileName& name);
    // Stores a new entry of a package being written; false when it cannot be added.
    bool writeFile(const FileName& name, const void* data, size_t length);
    // Completes a package being written: true when the package file now holds every entry. Runs
    // once; the destructor calls it when nobody did.
    bool close();
    // Gives up a package being written: closing removes its temporary file and leaves the
    // target as it was.
    void abandon() { valid = false; }

    bool containsProject() const { return hasFile(FileName(projectEntry)); }
    bool readProject(std::string& out) const { return readFile(FileName(projectEntry), out); }
    bool hasThumbnail() const { return hasFile(FileName(thumbnailEntry)); }
    bool readThumbnail(juce::MemoryBlock& out) const { return readFileData(FileName(thumbnailEntry), out); }

    // A name below "assets" for the file that the package does not hold yet (name_2.ext, ...);
    // empty when every candidate is taken.
    static FileName uniqueAssetName(const Package& package, const FileName& fileName);
    // Whether a packaged reference names an entry that exists.
    static bool fileExists(const FileReference& reference);

    static void setFileOpener(FileOpener opener);
    // Removes the temporary files that saves of the scene file or package at path left when
    // they were killed (FileReplacement::removeAbandonedTemporaries); saves do it themselves.
    static void removeAbandonedSaves(const FileName& path);
    // The package the cache holds for the path, without a new open; null when none.
    static RefPtr<Package> cached(const FileName& path);

protected:
    void destroy() const noexcept override;

private:
    // Without initialise the package stays invalid until its creator sets it up (rewrites).
    Package(const FileName& path, int mode, bool initialise = true);
    void initialiseForWriting();
    bool initialiseForReading();
    bool readLegacy();
    // Creates the temporary file beside the target and the writer over it.
    bool createWriter(const char* const* properties);
    bool copyEntriesFrom(const Package& old, const ExcludedNames* excluded);
    const juce::MemoryBlock* legacyEntry(const FileName& name) const;
    // Reads a whole entry into the memory that allocate gives for its size.
    bool readEntry(const FileName& name, const std::function<void*(size_t)>& allocate) const;
    // Registers a newly opened reading package, or hands out the one cached meanwhile.
    static RefPtr<Package> enterCache(RefPtr<Package> opened);

    FileName packagePath;
    // The file a package being written replaces (the path's symbolic links followed).
    std::string writeTarget;
    FileName temporaryName;
    int packageMode;
    int32_t packageVersion;
    mDruxWriter* writer = nullptr;
    mDruxReader* reader = nullptr;
    bool valid = false;
    bool closed = false;
    std::map<std::string, juce::MemoryBlock> legacyEntries;
    FileLock lock;
    // The shared lock that marks the temporary of a package being written as a live save's.
    FileLock temporaryHold;
    // Serialises the entry operations of a package that several threads share.
    mutable std::mutex entryLock;
};
