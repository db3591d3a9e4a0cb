#include "project/FileDataSaveCache.h"

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeDataIdentity.h"
#include "nodes/NodeItem.h"
#include "project/FileData.h"

namespace fileDataSaveCacheDetail
{
// The saver behind NodeItem::storeFileData: data shared with an item saved before is taken
// over, anything else is made by the item and written.
RefPtr<ItemFileData> saveItemFileData(NodeItem& item, const FileName* sceneDirectory, Package* package,
                                  FileDataSaveCache* cache, FileName& packagePath, FileName& filePath)
{
    RefPtr<FileData> data = cache ? cache->find(item.attributes()) : nullptr;
    if (!data)
    {
        std::string name;
        // Items that save file data make the project layer's kind.
        data = dynamic_cast<FileData*>(item.createFileData(name).get());
        if (!data || !FileData::save(data, item, name, sceneDirectory, package))
            return nullptr;
        if (cache)
            cache->add(item.attributes(), data);
    }
    packagePath = data->reference().package;
    filePath = data->reference().file;
    return data;
}

const bool saverRegistered = (NodeItem::setFileDataSaver(&saveItemFileData), true);
} // namespace fileDataSaveCacheDetail

FileDataSaveCache::FileDataSaveCache() = default;
FileDataSaveCache::~FileDataSaveCache() = default;

RefPtr<FileData> FileDataSaveCache::find(const AttributeContainer& values) const
{
    const auto range = entries.equal_range(attributeDataHash(values));
    for (auto entry = range.first; entry != range.second; ++entry)
        if (attributeDataEqual(*entry->second.values, values))
            return entry->second.data;
    return nullptr;
}

void FileDataSaveCache::add(const AttributeContainer& values, const RefPtr<FileData>& data)
{
    entries.emplace(attributeDataHash(values), Entry{std::make_unique<AttributeContainer>(values), data});
}
