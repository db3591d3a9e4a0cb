/*
 * Keeps the process-wide cache of file content and writes in-memory content out to disk or into a
 * package. Loading fills an item and then lists it by key; later lookups take a new reference to
 * the listed item, and its last release takes it off the list. Listing an item under a key already
 * in use moves the older item's users over and tells them. One mutex guards the list, and each
 * item has its own lock for its users.
 */
#include "project/FileData.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include <juce_core/juce_core.h>

#include "base/Log.h"
#include "base/MessageBox.h"
#include "base/Utf8Text.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeInfoSet.h"
#include "nodes/NodeItem.h"
#include "project/Package.h"
#include "project/RvsFormat.h"

namespace fileDataDetail
{
// Incremented before use, so the first item gets id 1.
std::atomic<int32_t> idCounter{0};

// The pointers hold no reference. The mutex is recursive because changeReference calls addToCache
// while holding it, and a reference dropped under it can end in destroy, which locks it again.
struct Registry
{
    std::recursive_mutex mutex;
    std::unordered_map<FileDataKey, FileData*, FileDataKeyHash> items;
};

// Outlives every static holder of file data.
Registry& registry()
{
    static auto* instance = new Registry;
    return *instance;
}

constexpr int assetsFolderAttempts = 10000;

FileData::ReadGuard readGuard = nullptr;

// A counted reference to a listed item, or null when its last release is under way. The
// caller holds the cache mutex, so a listed item is never freed meanwhile.
RefPtr<FileData> liveReference(FileData* item)
{
    // Fails once the count has reached zero, when destroy may already be waiting for the mutex. On
    // success the RefPtr takes a second reference and the first is given back, leaving one.
    if (!item->addReferenceIfAlive())
        return nullptr;
    RefPtr<FileData> held(item);
    item->release();
    return held;
}

// name2.ext, name3.ext, ...; a stem that ends in a digit or a bracketed number gets the
// number in brackets (tex1(2).png), so that the number stays readable.
FileName freeSibling(const FileName& wanted)
{
    if (!wanted.exists())
        return wanted;
    const std::string leaf = wanted.fileName();
    const size_t dot = leaf.rfind('.');
    // Only the last dot splits the name, and a leading dot does not: archive.tar.gz becomes
    // archive.tar2.gz, and .profile becomes .profile2.
    const std::string stem = dot == std::string::npos || dot == 0 ? leaf : leaf.substr(0, dot);
    const std::string extension = stem.size() == leaf.size() ? std::string() : leaf.substr(dot);
    const bool brackets = !stem.empty() && (std::isdigit(static_cast<unsigned char>(stem.back())) || stem.back() == ')');
    for (int n = 2;; ++n)
    {
        const std::string number = brackets ? "(" + std::to_string(n) + ")" : std::to_string(n);
        const FileName candidate(wanted.parentDirectory(), FileName(stem + number + extension));
        if (!candidate.exists())
            return candidate;
    }
}

std::string describe(const FileDataKey& key)
{
    return key.reference.toString(false) + ":" + key.variant;
}
} // namespace fileDataDetail

FileData::FileData(const AttributeInfoSet& infos, const FileReference& reference, const std::string& variant)
    : itemId(++fileDataDetail::idCounter),
      itemAttributes(std::make_unique<AttributeContainer>(infos.layoutForVersion(Rvs::currentVersion))),
      itemKey(std::make_unique<FileDataKey>(reference, variant))
{
}

FileData::~FileData() = default;

bool FileData::editSettings(AttributeContainer&)
{
    return false;
}

void FileData::destroy() const noexcept
{
    fileDataDetail::Registry& registry = fileDataDetail::registry();
    std::lock_guard<std::recursive_mutex> guard(registry.mutex);
    auto found = registry.items.find(*itemKey);
    // A replaced item still has the key that now leads to its successor, so the entry is erased
    // only when it points to this item.
    if (found != registry.items.end() && found->second == this)
        registry.items.erase(found);
    delete this;
}

void FileData::setReadGuard(ReadGuard guard)
{
    fileDataDetail::readGuard = guard;
}

bool FileData::mayRead(const FileReference& reference, const NodeItem* requester)
{
    return fileDataDetail::readGuard == nullptr || fileDataDetail::readGuard(reference, requester);
}

RefPtr<FileData> FileData::findCached(const FileReference& reference, const std::string& variant)
{
    fileDataDetail::Registry& registry = fileDataDetail::registry();
    std::lock_guard<std::recursive_mutex> guard(registry.mutex);
    auto found = registry.items.find(FileDataKey(reference, variant));
    return found == registry.items.end() ? nullptr : fileDataDetail::liveReference(found->second);
}

bool FileData::isCached(const FileReference& reference, const std::string& variant)
{
    return bool(findCached(reference, variant));
}

void FileData::cachedIdsOfType(const std::type_info& type, std::vector<int32_t>& ids)
{
    fileDataDetail::Registry& registry = fileDataDetail::registry();
    std::lock_guard<std::recursive_mutex> guard(registry.mutex);
    ids.clear();
    ids.reserve(registry.items.size());
    // Exact type only: items of a class derived from the given one are left out. The ids come in
    // the map's order, which is unspecified.
    for (const auto& entry : registry.items)
        if (typeid(*entry.second) == type)
            ids.push_back(entry.second->id());
}

void FileData::addToCache()
{
    fileDataDetail::Registry& registry = fileDataDetail::registry();
    std::lock_guard<std::recursive_mutex> guard(registry.mutex);
    auto found = registry.items.find(*itemKey);
    if (found == registry.items.end())
    {
        registry.items.emplace(*itemKey, this);
        return;
    }
    if (found->second == this)
        return;
    // Keeps the older item alive until its users have been told. If this turns out to be its last
    // reference, it is destroyed on return, with the cache mutex still held.
    RefPtr<FileData> older = fileDataDetail::liveReference(found->second);
    found->second = this;
    // An item whose last holder is leaving has no users left to hand over.
    if (!older)
        return;
    {
        // Locks both items in one step, so that two threads locking the same pair in opposite
        // order cannot deadlock.
        std::scoped_lock both(older->usersLock, usersLock);
        std::swap(older->users, users);
    }
    // Works on a copy, because an observer may add or remove users while it is being told, which
    // would upset a loop over the set itself. The users' locks are free by then, but the cache
    // mutex is still held by this thread.
    std::vector<FileDataObserver*> told;
    {
        std::lock_guard<std::recursive_mutex> own(usersLock);
        told.assign(users.begin(), users.end());
    }
    const RefPtr<FileData> replacement(this);
    for (FileDataObserver* observer : told)
        observer->fileDataReplaced(older, replacement);
}

bool FileData::loadAndCache()
{
    // loadContent returns nothing, so isValid decides whether the item is listed. An invalid item
    // never reaches the cache, and a later request can try again.
    loadContent(nullptr, nullptr);
    if (isValid())
    {
        addToCache();
        return true;
    }
    showMessage("File Load Error", utf8ToJuceString(("Could not load '" + fileDataDetail::describe(*itemKey) + "'.").c_str()),
                nullptr, MessageType::Error);
    return false;
}

// The items are collected first, because moving them changes the map being walked. With a "mono"
// and an "rgba" item of one image, both move and keep their variants. If the new reference already
// has an item of the same variant, addToCache replaces it and hands over its users.
void FileData::changeReference(const FileReference& oldReference, const FileReference& newReference)
{
    if (oldReference == newReference)
        return;
    fileDataDetail::Registry& registry = fileDataDetail::registry();
    std::lock_guard<std::recursive_mutex> guard(registry.mutex);
    std::vector<RefPtr<FileData>> moved;
    for (const auto& entry : registry.items)
        if (entry.first.reference == oldReference)
            if (RefPtr<FileData> item = fileDataDetail::liveReference(entry.second))
                moved.push_back(item);
    for (const RefPtr<FileData>& item : moved)
    {
        // The old entry has to go before replaceKey, since it can be found only through the item's
        // present key.
        auto found = registry.items.find(*item->itemKey);
        if (found != registry.items.end() && found->second == item.get())
            registry.items.erase(found);
        item->replaceKey(newReference);
        item->addToCache();
    }
}

// Builds a whole new key so that its hash matches the new reference; the variant stays. The cache
// map is not touched here.
void FileData::replaceKey(const FileReference& reference)
{
    itemKey = std::make_unique<FileDataKey>(reference, itemKey->variant);
}

void FileData::addUser(FileDataObserver* user)
{
    std::lock_guard<std::recursive_mutex> guard(usersLock);
    users.insert(user);
}

void FileData::removeUser(FileDataObserver* user)
{
    std::lock_guard<std::recursive_mutex> guard(usersLock);
    users.erase(user);
}

bool FileData::hasUser(FileDataObserver* user) const
{
    std::lock_guard<std::recursive_mutex> guard(usersLock);
    return users.count(user) != 0;
}

FileName FileData::diskTarget(const FileName& sceneDirectory, const std::string& fileName)
{
    FileName assets(sceneDirectory, FileName("assets"));
    // A plain file named "assets" blocks the folder, so assets0, assets1 and so on are tried up to
    // assets9999. A folder already there under such a name is used as it is.
    if (sceneDirectory.isAbsolute() && assets.existsAsFile())
    {
        for (int n = 0; n < fileDataDetail::assetsFolderAttempts; ++n)
        {
            const FileName numbered(sceneDirectory, FileName("assets" + std::to_string(n)));
            if (!numbered.existsAsFile())
            {
                assets = numbered;
                break;
            }
        }
    }
    if (!sceneDirectory.isAbsolute() || (!assets.existsAsDirectory() && !assets.toJuceFile().createDirectory()))
    {
        Log::error("could not create destination directory '%s' to save out file data", assets.toString().c_str());
        return FileName();
    }
    // The name comes from a node: it names one file inside the folder and nothing else.
    std::string leaf = makeFileSafeName(fileName);
    // "." and ".." would name the folder itself or its parent instead of a file in it.
    if (leaf.empty() || leaf == "." || leaf == "..")
        leaf = "file";
    return fileDataDetail::freeSibling(FileName(assets, FileName(leaf)));
}

bool FileData::save(const RefPtr<FileData>& item, const NodeItem& node, const std::string& fileName,
                    const FileName* sceneDirectory, Package* package)
{
    if (!item || (!sceneDirectory && !package))
        return false;
    FileReference target;
    std::unique_ptr<std::ofstream> file;
    // The scene directory wins when a package is given as well.
    if (sceneDirectory)
    {
        target = FileReference(diskTarget(*sceneDirectory, fileName), FileName());
        if (target.file.isEmpty())
            return false;
        file = std::make_unique<std::ofstream>(target.file.toString(), std::ios::binary | std::ios::trunc);
        if (!file->is_open())
        {
            Log::error("could not open output stream for '%s'", target.file.toString().c_str());
            return false;
        }
    }
    else
    {
        const FileName entry = Package::uniqueAssetName(*package, FileName(makeFileSafeName(fileName)));
        if (entry.isEmpty())
        {
            Log::error("no free asset name for '%s' in package '%s'", fileName.c_str(),
                       package->path().toString().c_str());
            return false;
        }
        target = FileReference(entry, package->path());
    }

    // Set before the content is written, so saveContent sees the new reference and the node's
    // settings, and the failure message names the target.
    item->replaceKey(target);
    item->itemAttributes->assignMatching(node.attributes());
    bool saved = false;
    if (file)
    {
        saved = item->saveContent(*file, nullptr, nullptr);
        // Closing flushes the last bytes, so an error such as a full disk may show only now. The
        // state is therefore checked after close.
        file->close();
        saved = saved && !file->fail();
        if (!saved)
            std::remove(target.file.toString().c_str());
    }
    else
    {
        // The content is gathered in memory first, so a failed saveContent leaves the package
        // without a half-written entry.
        std::ostringstream bytes;
        saved = item->saveContent(bytes, nullptr, nullptr);
        const std::string content = saved ? bytes.str() : std::string();
        saved = saved && package->writeFile(target.file, content.data(), content.size());
    }
    if (!saved)
    {
        showMessage("File Save Error",
                    utf8ToJuceString(("Could not save '" + fileDataDetail::describe(*item->itemKey) + "'.").c_str()),
                    nullptr, MessageType::Error);
        return false;
    }
    // Listed only once the bytes are written, so no lookup is led to a target whose save failed.
    item->addToCache();
    return true;
}
