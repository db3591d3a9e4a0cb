#pragma once
// Reference-counted content of one file that items use (a text, a decoded image, a mesh), on
// disk or inside a package. Every loaded item is listed in one process-wide cache under its
// key, so that all nodes naming the same file and variant share one item; the cache holds no
// reference, and the last release removes the item from it. Node items that use an item
// register as its users and are told when a newer item replaces it.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "nodes/ItemFileData.h"
#include "project/FileDataKey.h"
#include "project/FileReference.h"

class AttributeContainer;
class AttributeInfoSet;
class NodeItem;
class Package;

class FileData : public ItemFileData
{
public:
    // Progress -1 means unknown; a false answer asks the operation to stop.
    using ProgressCallback = bool (*)(void* userData, int32_t progress);

    FileData(const AttributeInfoSet& infos, const FileReference& reference, const std::string& variant);
    ~FileData() override;

    // Lets the user edit import settings in a copy of the attributes; true when accepted.
    virtual bool editSettings(AttributeContainer& settings);
    virtual bool isMediaFile() const = 0;
    // Reads the file named by the key; a failure leaves the item invalid.
    virtual void loadContent(ProgressCallback callback, void* userData) = 0;
    // Writes the content as file bytes; a failure is logged by the kind.
    virtual bool saveContent(std::ostream& out, ProgressCallback callback, void* userData) = 0;
    virtual bool isValid() const = 0;

    int32_t id() const { return itemId; }
    const FileDataKey& key() const { return *itemKey; }
    const FileReference& reference() const { return itemKey->reference; }
    const std::string& variant() const { return itemKey->variant; }
    AttributeContainer& attributes() { return *itemAttributes; }
    const AttributeContainer& attributes() const { return *itemAttributes; }

    // Whether file content may be read for the requesting item (null: none). The layers above
    // set the guard once (the sandbox of scene scripts, which logs what it refuses); without
    // one, everything may be read. Every kind asks before it looks in the cache or reads.
    using ReadGuard = bool (*)(const FileReference& reference, const NodeItem* requester);
    static void setReadGuard(ReadGuard guard);
    static bool mayRead(const FileReference& reference, const NodeItem* requester);

    // A new reference to the cached item of that key, or null.
    static RefPtr<FileData> findCached(const FileReference& reference, const std::string& variant);
    static bool isCached(const FileReference& reference, const std::string& variant);
    // Ids of the cached items whose dynamic type is exactly the given one.
    static void cachedIdsOfType(const std::type_info& type, std::vector<int32_t>& ids);
    // Registers the item; an older item under an equal key is replaced and its users move here.
    void addToCache();
    // Loads and, when the content is valid, registers; otherwise tells the user.
    bool loadAndCache();
    // Every cached item of the old reference is known under the new one, whatever its variant.
    static void changeReference(const FileReference& oldReference, const FileReference& newReference);

    void addUser(FileDataObserver* user) override;
    void removeUser(FileDataObserver* user) override;
    bool hasUser(FileDataObserver* user) const;

    // Writes an item that exists only in memory into an "assets" folder of the scene directory
    // (when given) or as a new entry of the package, gives it its new reference and registers it.
    static bool save(const RefPtr<FileData>& item, const NodeItem& node, const std::string& fileName,
                     const FileName* sceneDirectory, Package* package);

protected:
    // The last release leaves the cache and deletes the item under the cache mutex, so that a
    // concurrent lookup either finds a live item or none.
    void destroy() const noexcept override;

private:
    void replaceKey(const FileReference& reference);
    // Where a disk save writes, or an empty name after the failure line.
    static FileName diskTarget(const FileName& sceneDirectory, const std::string& fileName);

    int32_t itemId;
    std::unique_ptr<AttributeContainer> itemAttributes;
    std::unique_ptr<FileDataKey> itemKey;
    mutable std::recursive_mutex usersLock;
    std::set<FileDataObserver*> users;
};
