/*
 * Reads, writes and replaces packages of named entries, and serves the images embedded in older
 * XML scenes through the same lookups. Opening for reading yields either a reader or a filled
 * legacyEntries map; opening for writing yields a writer over a temporary file, which close()
 * finishes and renames onto the target. Lookups choose their source from that state: legacy map,
 * then writer, then reader. Reading packages are shared through a map of plain pointers that hold
 * no reference, so lookup, insertion and removal all take cacheMutex, while entryLock guards entry
 * lookups and writes within one package.
 */
#include "project/Package.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <mutex>

#include <boost/iostreams/device/array.hpp>
#include <boost/iostreams/stream.hpp>
#include <tinyxml2.h>

#include "Drux/src/mDruxReader.h"
#include "Drux/src/mDruxWriter.h"
#include "LibUtil/src/mFileStream.h"
#include "LibUtil/src/mFileSystemProvider.h"
#include "base/FileReplacement.h"
#include "base/LibraryLogSink.h"
#include "base/Log.h"
#include "project/DRUXSeekableSource.h"
#include "project/DruxEntrySink.h"
#include "project/RvsFormat.h"

namespace packageDetail
{
// Reading packages by file name; an entry lists a package only while some holder keeps it.
std::mutex cacheMutex;
std::map<FileName, Package*, ExactFileNameLess>& cache()
{
    // Allocated once and never deleted, so a package released during program exit can still reach
    // the map from destroy().
    static auto* packages = new std::map<FileName, Package*, ExactFileNameLess>;
    return *packages;
}

// Atomic because setFileOpener may swap it while other threads open packages. isUnfinishedPackage
// calls mOpenStream directly and is not affected by a replacement.
std::atomic<Package::FileOpener> fileOpener{&mOpenStream};

constexpr uint32_t packageFlags = mDruxIndexAtEnd | mDruxChunkIndex | mDruxEntryIndex;
constexpr uint32_t fileSectionFlags = 1;
constexpr int temporaryNameAttempts = 10000;
// Inclusive: with the unnumbered name and _2 to _9998, uniqueAssetName tries 9998 names before it
// gives up.
constexpr unsigned lastAssetSuffix = 9998;
const FileName assetsFolder("assets");

// Leading white space, an optional sign and the leading digits; anything else reads as 0.
int32_t versionFromText(const char* text)
{
    return int32_t(std::strtol(text, nullptr, 10));
}

// The toolkit's memory-block text form: a decimal byte count, '.', then six bits per
// character, least significant bits first. The count must be covered by the characters
// that follow, so a damaged or hostile count never sizes memory beyond the text itself.
bool decodeMemoryBlockText(const char* text, juce::MemoryBlock& out)
{
    // A character's position is its value: '.' is 0, 'A' is 1, 'a' is 27, '0' is 53 and '+' is 63.
    // Changing the order changes every decoded byte.
    static const char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    int8_t values[256];
    std::memset(values, -1, sizeof values);
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(alphabet[i])] = int8_t(i);

    // The first dot ends the count. Later dots are data characters with the value 0, so the search
    // must not take the last one.
    const char* dot = std::strchr(text, '.');
    if (dot == nullptr || dot == text)
        return false;
    uint64_t count = 0;
    for (const char* c = text; c < dot; ++c)
    {
        // The limit is tested before the multiplication, so count stays near ten times 2^40 at
        // most and cannot overflow 64 bits.
        if (*c < '0' || *c > '9' || count > (uint64_t(1) << 40))
            return false;
        count = count * 10 + uint64_t(*c - '0');
    }
    uint64_t available = 0;
    for (const char* c = dot + 1; *c; ++c)
        if (values[static_cast<unsigned char>(*c)] >= 0)
            ++available;
    // Four characters carry 24 bits, or three bytes. A count of 3 followed by only three
    // characters is refused, since 3 * 6 / 8 gives 2.
    if (count > available * 6 / 8)
        return false;

    // The space is zeroed because the loop below only sets bits and never clears them. Only added
    // space is zeroed, so out has to arrive empty, as it does from readLegacy.
    out.setSize(size_t(count), true);
    auto* bytes = static_cast<unsigned char*>(out.getData());
    uint64_t bit = 0;
    for (const char* c = dot + 1; *c && bit < count * 8; ++c)
    {
        const int value = values[static_cast<unsigned char>(*c)];
        // Characters outside the alphabet, such as line breaks, are skipped here and left out of
        // available above, so both passes agree on the number of bits.
        if (value < 0)
            continue;
        // Worked example for "1.BA": 'B' is 2 and sets bit 1, 'A' is 1 and sets bit 6, which gives
        // the byte 2 + 64 = 66. The loop then stops at bit 8 and drops the unused bits of 'A'.
        for (int b = 0; b < 6 && bit < count * 8; ++b, ++bit)
            if (value & (1 << b))
                bytes[bit >> 3] |= static_cast<unsigned char>(1u << (bit & 7));
    }
    return true;
}

// Only files that start like XML are read whole as legacy scenes.
bool looksLikeXml(const FileName& path)
{
    std::unique_ptr<juce::FileInputStream> in = path.toJuceFile().createInputStream();
    if (!in)
        return false;
    char head[64] = {};
    // Only the first 63 bytes are examined. A file with more white space than that before its '<'
    // does not count as XML, and neither does an empty or unreadable one.
    const int got = in->read(head, int(sizeof head) - 1);
    for (int i = 0; i < got; ++i)
    {
        const auto c = static_cast<unsigned char>(head[i]);
        if (c == '<')
            return true;
        // 0xEF, 0xBB and 0xBF are the bytes of a UTF-8 byte order mark, which may precede the
        // first tag.
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != 0xEF && c != 0xBB && c != 0xBF)
            return false;
    }
    return false;
}

// An earlier version's package temporary: a file that starts as this program's packages do (a
// package header with the version property) but lacks the index a finished package ends with.
bool isUnfinishedPackage(const std::string& path)
{
    mStream* stream = mOpenStream(path.c_str(), mOpenRead);
    auto* seekable = dynamic_cast<mSeekableStream*>(stream);
    mDruxPackageInfo header;
    // The properties are read sequentially from the front, which works without the index. The
    // stream is then rewound so that the reader below starts at the beginning again.
    const bool ours = seekable != nullptr && mDruxReaderSequential::readProperties(seekable, header) &&
                      mPairFind(header.properties, mString(Package::versionProperty)) != nullptr &&
                      seekable->seek(0, mSeekableStream::kFromStart) == 0;
    // Every package this program finishes ends in an index with its file section; one opened
    // without it stopped before that.
    mDruxReader* reader = ours ? mDruxReader::open(seekable, 0) : nullptr;
    // An opened reader owns the stream, so releasing the reader is enough. When opening fails the
    // stream is still held here and is released further down.
    if (reader != nullptr)
    {
        const bool finished = reader->sectionCount() > 0;
        reader->release();
        return !finished;
    }
    if (stream != nullptr)
        stream->release();
    // A file with our header that the reader refuses counts as unfinished. A file without that
    // header gives false.
    return ours;
}

// Null means the element is missing, while an empty element gives "". readLegacy skips an image
// for the first; empty data instead fails in the decoder, because it has no dot.
const char* childText(const tinyxml2::XMLElement& parent, const char* name)
{
    const tinyxml2::XMLElement* child = parent.FirstChildElement(name);
    if (child == nullptr)
        return nullptr;
    const char* text = child->GetText();
    return text ? text : "";
}
} // namespace packageDetail

void Package::setFileOpener(FileOpener opener)
{
    // Passing null restores the default opener.
    packageDetail::fileOpener.store(opener ? opener : &mOpenStream);
}

void Package::removeAbandonedSaves(const FileName& path)
{
    if (!path.isAbsolute())
        return;
    const bool package = path.suffix(true) == ".drux";
    FileReplacement::removeAbandonedTemporaries(FileReplacement::target(path.toString()),
                                                package ? &packageDetail::isUnfinishedPackage : nullptr);
}

RefPtr<Package> Package::cached(const FileName& path)
{
    std::lock_guard<std::mutex> guard(packageDetail::cacheMutex);
    // A package whose count has reached zero stays listed until destroy() gets cacheMutex. The
    // pointer is therefore still valid here, but addReferenceIfAlive must refuse to revive it.
    auto found = packageDetail::cache().find(path);
    if (found != packageDetail::cache().end() && found->second->addReferenceIfAlive())
    {
        // The RefPtr takes its own reference before the one from addReferenceIfAlive is given
        // back. In the other order that release could be the last and run destroy(), which would
        // wait for the mutex already held here.
        RefPtr<Package> shared(found->second);
        found->second->release();
        return shared;
    }
    return nullptr;
}

RefPtr<Package> Package::open(const FileName& path, int mode, bool useCache)
{
    if (mode == WRITE)
    {
        RefPtr<Package> created(new Package(path, WRITE));
        return created->valid ? created : nullptr;
    }
    if (useCache)
        if (RefPtr<Package> shared = cached(path))
            return shared;
    // The file is opened without cacheMutex, so a slow open does not hold up other paths. Two
    // threads may thus open the same file at once, and enterCache settles which package is shared.
    RefPtr<Package> opened(new Package(path, mode));
    if (!opened->valid)
        return nullptr;
    // A package opened without the cache is still listed for later callers if the path has no live
    // entry, but this caller gets its own package either way.
    RefPtr<Package> entered = enterCache(opened);
    return useCache ? entered : opened;
}

RefPtr<Package> Package::enterCache(RefPtr<Package> opened)
{
    std::lock_guard<std::mutex> guard(packageDetail::cacheMutex);
    auto& cache = packageDetail::cache();
    auto found = cache.find(opened->packagePath);
    if (found == cache.end())
    {
        cache.emplace(opened->packagePath, opened.get());
        return opened;
    }
    // Another thread cached this path meanwhile; a package whose last holder is leaving
    // makes room for the new one.
    if (found->second->addReferenceIfAlive())
    {
        RefPtr<Package> shared(found->second);
        found->second->release();
        return shared;
    }
    // The departing package finds another pointer under its path when its destroy() runs, and so
    // leaves this new entry alone.
    found->second = opened.get();
    return opened;
}

Package::Package(const FileName& path, int mode, bool initialise)
    : packagePath(path), packageMode(mode), packageVersion(Rvs::currentVersion)
{
    if (!initialise)
        return;
    if (mode == WRITE)
        initialiseForWriting();
    else
        valid = initialiseForReading();
}

RefPtr<Package> Package::rewrite(const FileName& path, const ExcludedNames* excluded)
{
    RefPtr<Package> old = open(path, READ, true);
    if (!old)
        return nullptr;
    if (old->isLegacy())
    {
        Log::error("you can't add a thumbnail to an old-school .rvm or .rvs files");
        return nullptr;
    }
    // All strings are stored before any pointer to them is taken. Growing the vector moves the
    // strings, and short ones keep their characters inside the object, so earlier pointers would
    // dangle.
    std::vector<std::string> texts;
    const mDruxPropertyList& properties = old->reader->properties();
    for (uint64_t i = 0; i < properties.count(); ++i)
    {
        texts.emplace_back(properties.at(i).first.c_str());
        texts.emplace_back(properties.at(i).second.c_str());
    }
    std::vector<const char*> pairs;
    for (const std::string& text : texts)
        pairs.push_back(text.c_str());
    // Names and values alternate, and a pair of nulls ends the list: two properties make four
    // pointers and two nulls. The version property is copied like the others, so the file keeps
    // the old package's version.
    pairs.push_back(nullptr);
    pairs.push_back(nullptr);

    RefPtr<Package> created(new Package(path, WRITE, false));
    // createWriter has to come first because copying needs the writer. valid is still false during
    // both steps, and if either fails close() removes the temporary file.
    created->valid = created->createWriter(pairs.data()) && created->copyEntriesFrom(*old, excluded);
    if (!created->valid)
    {
        created->close();
        return nullptr;
    }
    return created;
}

Package::~Package()
{
    // A written package that nobody closed or abandoned is completed here and replaces its target,
    // with the result lost. Callers that need the outcome call close() themselves.
    close();
    if (reader)
        reader->release();
    lock.release();
}

void Package::destroy() const noexcept
{
    {
        // The entry is removed before the object is deleted, so no lookup can meet a freed
        // package. The inner scope ends first because the destructor may call close(), which locks
        // the same mutex.
        std::lock_guard<std::mutex> guard(packageDetail::cacheMutex);
        auto& cache = packageDetail::cache();
        auto found = cache.find(packagePath);
        if (found != cache.end() && found->second == this)
            cache.erase(found);
    }
    delete this;
}

bool Package::isLegacy() const
{
    return packageVersion == Rvs::legacyVersion;
}

void Package::initialiseForWriting()
{
    const std::string version = std::to_string(Rvs::currentVersion);
    const char* const properties[] = {versionProperty, version.c_str(), nullptr, nullptr};
    valid = createWriter(properties);
}

bool Package::createWriter(const char* const* properties)
{
    // The new package grows under a name nobody else holds beside the file the path names (the
    // end of its symbolic links), and takes that file's permission bits.
    mStream* stream = nullptr;
    // A relative path leaves writeTarget empty, so the loop below does not run and the method ends
    // in the failure branch.
    writeTarget = packagePath.isAbsolute() ? FileReplacement::target(packagePath.toString()) : std::string();
    FileReplacement::removeAbandonedTemporaries(writeTarget, &packageDetail::isUnfinishedPackage);
    for (int n = 0; n < packageDetail::temporaryNameAttempts && !stream && !writeTarget.empty(); ++n)
    {
        temporaryName = FileName(FileReplacement::temporaryName(writeTarget, n));
        // Exclusive creation fails if the name is already taken, so two saves of one target cannot
        // share a temporary file; the loser moves on to the next number.
        stream = packageDetail::fileOpener.load()(temporaryName.toString().c_str(),
                                                  mOpenRead | mOpenWrite | mOpenCreate | mOpenExclusive);
        // Creation failed although the name is free, so the cause lies elsewhere, for instance in
        // a missing or read-only folder, and further numbers would not help.
        if (!stream && temporaryName.exists() == false)
            break;
    }
    if (!packagePath.isAbsolute())
        reportError("FileName::exists() can be called only on absolute file names");
    // Held until the temporary is renamed or removed: a save of the same file meanwhile sees
    // it is a live save's, not one that was killed.
    if (stream && !temporaryHold.lockForReading(temporaryName))
    {
        stream->release();
        stream = nullptr;
        // Without a writer close() returns early and deletes nothing, so the temporary has to be
        // removed here.
        std::remove(temporaryName.toString().c_str());
    }
    if (stream && !FileReplacement::keepPermissions(temporaryName.toString(), writeTarget))
    {
        stream->release();
        stream = nullptr;
        std::remove(temporaryName.toString().c_str());
    }
    if (!stream)
    {
        LibraryLogSink::deliverQueued();
        Log::error("failed to open package \"%s\"", temporaryName.toString().c_str());
        temporaryName.clear();
        return false;
    }
    writer = mDruxWriter::create(stream, properties, packageDetail::packageFlags);
    if (!writer)
    {
        LibraryLogSink::deliverQueued();
        Log::error("failed to create DRUX writer for package \"%s\"", temporaryName.toString().c_str());
        std::remove(temporaryName.toString().c_str());
        temporaryName.clear();
        return false;
    }
    // This becomes section 0, the one all entry calls in this class use. isUnfinishedPackage also
    // relies on it: a package without any section counts as unfinished.
    writer->addSection("file", packageDetail::fileSectionFlags);
    return true;
}

bool Package::copyEntriesFrom(const Package& old, const ExcludedNames* excluded)
{
    const int64_t count = old.reader->entryCount(0);
    for (int64_t i = 0; i < count; ++i)
    {
        const DruxSegmentInfo* entry = old.reader->entryAt(i, 0);
        if (!entry)
            continue;
        if (excluded && excluded->count(FileName(entry->name.c_str())))
            continue;
        DruxSegmentInfo* copy = writer->addEntry(entry->name.c_str(), 0, false);
        mRef<mStream> target = mRef<mStream>::adopt(copy ? writer->openEntryStream(copy, mDruxChunkIndexed) : nullptr);
        mRef<myDruxReaderStream> source = mRef<myDruxReaderStream>::adopt(myDruxReaderStream::create(old.reader, entry));
        // A short copy fails the whole rewrite, so a package with a truncated entry never replaces
        // the old one. Both streams are let go at the end of each turn, before the next entry is
        // added.
        if (!target || !source || source->copyTo(target.get(), uint64_t(entry->size)) != entry->size || source->failed())
        {
            LibraryLogSink::deliverQueued();
            Log::error("failed to copy entry \"%s\" of package \"%s\"", entry->name.c_str(),
                       packagePath.toString().c_str());
            return false;
        }
    }
    return true;
}

bool Package::close()
{
    // Only the first call reports the outcome; a repeated call returns true whatever that outcome
    // was.
    if (closed)
        return true;
    closed = true;
    if (!writer)
        return valid;
    const bool written = writer->finish();
    writer->release();
    // From here on writeFile refuses, and hasFile and fileSize find nothing, since a package for
    // writing has no reader to fall back on.
    writer = nullptr;
    const std::string temporary = temporaryName.toString();
    // Released once the temporary is gone under its name, whatever the outcome.
    const struct HoldRelease
    {
        FileLock& hold;
        ~HoldRelease() { hold.release(); }
    } holdRelease{temporaryHold};
    // An abandoned package comes through here with valid false and is removed without an error
    // message; only a failed finish is logged.
    if (!written || !valid)
    {
        std::remove(temporary.c_str());
        LibraryLogSink::deliverQueued();
        if (valid)
            Log::error("failed to write package \"%s\"; the previous file stays", packagePath.toString().c_str());
        return false;
    }
    // On POSIX systems rename replaces an existing target in one step, so another process sees
    // either the old file or the complete new one.
    if (std::rename(temporary.c_str(), writeTarget.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        Log::error("failed to replace package \"%s\"", packagePath.toString().c_str());
        return false;
    }
    // Readers of the old file keep their package; new opens read the new file, by either name.
    std::lock_guard<std::mutex> guard(packageDetail::cacheMutex);
    // The old package may be listed under the link's path or under the file it leads to, so both
    // keys go. Erasing drops no reference, because the map holds none.
    packageDetail::cache().erase(packagePath);
    packageDetail::cache().erase(FileName(writeTarget));
    return true;
}

bool Package::initialiseForReading()
{
    lock.lockForReading(packagePath);
    mStream* stream = packageDetail::fileOpener.load()(packagePath.toString().c_str(), mOpenRead);
    // The cast gives null both for a failed open and for a stream that cannot seek; only the
    // second leaves something to release.
    auto* seekable = dynamic_cast<mSeekableStream*>(stream);
    if (!seekable)
    {
        if (stream)
            stream->release();
        LibraryLogSink::deliverQueued();
        Log::error("unable to open package \"%s\" for reading", packagePath.toString().c_str());
        lock.release();
        return false;
    }
    reader = mDruxReader::open(seekable, readerCacheLimit);
    if (!reader)
    {
        seekable->release();
        // The stream was released above because readLegacy reads the file again by its path. When
        // it succeeds, reader stays null and the legacy version steers the lookups to
        // legacyEntries.
        if (readLegacy())
            return true;
        LibraryLogSink::deliverQueued();
        Log::error("unable to open package \"%s\" for reading", packagePath.toString().c_str());
        lock.release();
        return false;
    }
    if (reader->properties().count() == 0)
    {
        Log::error("package \"%s\" has invalid number of properties", packagePath.toString().c_str());
        lock.release();
        return false;
    }
    // The number is not checked: text without leading digits gives version 0 and the package still
    // opens.
    packageVersion = packageDetail::versionFromText(reader->property(versionProperty).c_str());
    return true;
}

bool Package::readLegacy()
{
    if (!packagePath.isAbsolute())
    {
        reportError("FileName::toJuceFile() can be called only on absolute file names");
        return false;
    }
    if (!packageDetail::looksLikeXml(packagePath))
        return false;
    const juce::String text = packagePath.toJuceFile().loadFileAsString();
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(text.toRawUTF8()) != tinyxml2::XML_SUCCESS)
        return false;
    const tinyxml2::XMLElement* root = document.FirstChildElement();
    if (root == nullptr || !Rvs::isLegacyRoot(root->Name()))
        return false;
    // Set only once the root element is accepted, so a refused file does not leave the package
    // marked as legacy.
    packageVersion = Rvs::legacyVersion;

    const tinyxml2::XMLElement* images = root->FirstChildElement("embeddedimages");
    // A scene without embedded images still opens, with no entries. A damaged image is logged and
    // skipped without failing the rest.
    for (const tinyxml2::XMLElement* image = images ? images->FirstChildElement() : nullptr; image;
         image = image->NextSiblingElement())
    {
        const bool isFloat = std::strcmp(image->Name(), "floatimage") == 0;
        if (!isFloat && std::strcmp(image->Name(), "image") != 0)
            continue;
        const char* nameText = packageDetail::childText(*image, "name");
        const char* dataText = packageDetail::childText(*image, "data");
        if (!nameText || !dataText)
        {
            Log::error("invalid embedded image found in '%s'", packagePath.toString().c_str());
            continue;
        }
        std::string name = nameText;
        // The prefix is dropped so that the key is the bare name: "rvs:wood.png" is stored as
        // "wood.png".
        if (name.compare(0, 4, "rvs:") == 0)
            name.erase(0, 4);
        // An "image" wins over a "floatimage" of the same name in either order: it overwrites an
        // earlier one, and a later float is skipped. Among floats the first stays, among images
        // the last.
        if (isFloat && legacyEntries.count(name))
            continue;
        juce::MemoryBlock block;
        if (!packageDetail::decodeMemoryBlockText(dataText, block))
        {
            Log::error("invalid embedded image '%s'", name.c_str());
            continue;
        }
        legacyEntries[name] = std::move(block);
    }
    return true;
}

// The pointer leads into the map, which is filled only while the package is being opened, so it
// stays valid as long as the package lives and needs no lock.
const juce::MemoryBlock* Package::legacyEntry(const FileName& name) const
{
    auto found = legacyEntries.find(name.fileName());
    return found == legacyEntries.end() ? nullptr : &found->second;
}

bool Package::hasFile(const FileName& name) const
{
    if (isLegacy())
        return legacyEntry(name) != nullptr;
    std::lock_guard<std::mutex> guard(entryLock);
    if (writer)
        return writer->findEntry(name.toRelativeString().c_str(), 0) != nullptr;
    return reader && reader->findEntry(name.toRelativeString().c_str(), 0) != nullptr;
}

int64_t Package::fileSize(const FileName& name) const
{
    if (isLegacy())
    {
        const juce::MemoryBlock* block = legacyEntry(name);
        return block ? int64_t(block->getSize()) : 0;
    }
    std::lock_guard<std::mutex> guard(entryLock);
    const DruxSegmentInfo* entry = nullptr;
    if (writer)
        entry = writer->findEntry(name.toRelativeString().c_str(), 0);
    else if (reader)
        entry = reader->findEntry(name.toRelativeString().c_str(), 0);
    // An empty entry also gives 0, so hasFile is the way to tell it from a missing one.
    return entry ? entry->size : 0;
}

mSeekableStream* Package::openEntryStream(const FileName& name) const
{
    // Legacy packages and packages being written have no reader, so they give null here.
    if (!reader)
        return nullptr;
    std::lock_guard<std::mutex> guard(entryLock);
    const DruxSegmentInfo* entry = reader->findEntry(name.toRelativeString().c_str(), 0);
    if (!entry)
        return nullptr;
    myDruxReaderStream* stream = myDruxReaderStream::create(reader, entry);
    // readEntry converts the size to size_t, where a negative value would become an enormous
    // allocation, so such streams are turned away here.
    if (stream && stream->size() < 0)
    {
        Log::error("can't use unbounded stream");
        stream->release();
        return nullptr;
    }
    return stream;
}

// allocate is called once, before any byte is read, and has to return room for the full size. A
// failure may come after that call, which is why readFile and readFileData empty their output on
// false.
bool Package::readEntry(const FileName& name, const std::function<void*(size_t)>& allocate) const
{
    if (isLegacy())
    {
        const juce::MemoryBlock* block = legacyEntry(name);
        if (!block)
            return false;
        void* target = allocate(block->getSize());
        // An empty block may come with null pointers, which memcpy does not permit even for a
        // length of zero.
        if (block->getSize() > 0)
            std::memcpy(target, block->getData(), block->getSize());
        return true;
    }
    // openEntryStream takes entryLock itself, so it must not be held here; the mutex is not
    // recursive.
    mRef<mSeekableStream> stream = mRef<mSeekableStream>::adopt(openEntryStream(name));
    if (!stream)
        return false;
    const auto size = size_t(stream->size());
    void* target = nullptr;
    try
    {
        // Growing the output may throw for a size that memory cannot hold. That becomes a logged
        // failure, and the stream is released on the way out.
        target = allocate(size);
    }
    catch (const std::exception&)
    {
        Log::error("entry \"%s\" of package \"%s\" is too large to read", name.toString().c_str(),
                   packagePath.toString().c_str());
        return false;
    }
    if (mReadFully(stream.get(), target, size) != int64_t(size))
    {
        LibraryLogSink::deliverQueued();
        Log::error("failed to read entry \"%s\" of package \"%s\"", name.toString().c_str(),
                   packagePath.toString().c_str());
        return false;
    }
    return true;
}

bool Package::readFile(const FileName& name, std::string& out) const
{
    const bool read = readEntry(name, [&out](size_t size) -> void* {
        out.resize(size);
        return out.data();
    });
    if (!read)
        out.clear();
    return read;
}

bool Package::readFileData(const FileName& name, juce::MemoryBlock& out) const
{
    const bool read = readEntry(name, [&out](size_t size) -> void* {
        // The new bytes are not cleared because a successful read overwrites them all.
        out.setSize(size, false);
        return out.getData();
    });
    if (!read)
        out.reset();
    return read;
}

std::unique_ptr<std::istream> Package::openInputStream(const FileName& name)
{
    namespace io = boost::iostreams;
    if (isLegacy())
    {
        const juce::MemoryBlock* block = legacyEntry(name);
        if (!block)
            return nullptr;
        // The array source does not copy the block; it reads straight from the memory held in
        // legacyEntries.
        return std::make_unique<io::stream<io::array_source>>(static_cast<const char*>(block->getData()),
                                                               block->getSize());
    }
    mRef<mSeekableStream> stream = mRef<mSeekableStream>::adopt(openEntryStream(name));
    if (!stream)
        return nullptr;
    return std::make_unique<io::stream<DRUXSeekableSource>>(DRUXSeekableSource(this, name, stream.get()));
}

bool Package::writeFile(const FileName& name, const void* data, size_t length)
{
    if (!writer)
        return false;
    // Held until the sink is gone, so entries written from several threads follow one another and
    // do not interleave.
    std::lock_guard<std::mutex> guard(entryLock);
    DruxEntrySink sink(*writer, name);
    if (!sink.isOpen())
    {
        Log::error("failed to add entry \"%s\" to package \"%s\"", name.toString().c_str(),
                   packagePath.toString().c_str());
        return false;
    }
    // The length is compared first because streamsize is signed and a larger value would turn
    // negative. A false result leaves valid unchanged, so a caller that wants to drop the whole
    // save calls abandon().
    return length <= size_t(std::numeric_limits<std::streamsize>::max())
           && sink.write(static_cast<const char*>(data), std::streamsize(length)) == std::streamsize(length);
}

FileName Package::uniqueAssetName(const Package& package, const FileName& fileName)
{
    const FileName first(packageDetail::assetsFolder, fileName.leafName());
    // The name is not reserved: two calls without a write in between return the same one.
    if (!package.hasFile(first))
        return first;
    for (unsigned n = 2; n <= packageDetail::lastAssetSuffix; ++n)
    {
        // Each candidate starts from the plain name, so "wood.png" gives "wood_2.png" and then
        // "wood_3.png", not "wood_2_3.png".
        FileName candidate = first;
        candidate.insertBeforeSuffix(("_" + std::to_string(n)).c_str());
        if (!package.hasFile(candidate))
            return candidate;
    }
    return FileName();
}

bool Package::fileExists(const FileReference& reference)
{
    if (!reference.hasPackage())
    {
        Log::error("file path must be in package");
        return false;
    }
    if (!reference.package.isAbsolute())
    {
        reportError("FileName::existsAsFile() can be called only on absolute file names");
        return false;
    }
    // Tested first because open() logs an error for a file it cannot open, while a missing package
    // is an ordinary "no" here.
    if (!reference.package.existsAsFile())
        return false;
    // The shared package is used if someone holds it. Otherwise the file is opened for this one
    // question and closed on return, so repeated checks are cheaper while a caller keeps the
    // package.
    RefPtr<Package> opened = open(reference.package, READ, true);
    return opened && opened->hasFile(reference.file);
}
