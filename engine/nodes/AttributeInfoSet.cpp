#include "AttributeInfoSet.h"

#include <map>

#include "base/Log.h"

AttributeInfoSet::AttributeInfoSet(const AttributeInfo* source, uint32_t sourceCount)
{
    layouts.max_load_factor(1.0f);
    if (source != nullptr)
        infos.assign(source, source + sourceCount);
    linkPackageAttributes();
}

AttributeInfoSet::AttributeInfoSet(const AttributeInfoSet& common, const AttributeInfoSet& specific)
{
    layouts.max_load_factor(1.0f);
    infos.reserve(common.infos.size() + specific.infos.size());
    infos.insert(infos.end(), common.infos.begin(), common.infos.end());
    infos.insert(infos.end(), specific.infos.begin(), specific.infos.end());
    // a copy of one set keeps that set's links, which relinking reproduces
    linkPackageAttributes();
}

AttributeInfoSet::~AttributeInfoSet() = default;

// A file-name attribute that names a package attribute makes that package attribute point back
// at it, so a package path can find the file it serves.
void AttributeInfoSet::linkPackageAttributes()
{
    std::map<int32_t, AttributeId> fileByPackage;
    for (AttributeInfo& info : infos)
    {
        if (info.type != AT_FILENAME)
            continue;
        if (info.packageAttributeId == A_UNKNOWN)
            info.fileAttributeId = A_UNKNOWN;
        else
            fileByPackage[info.packageAttributeId] = info.id;
    }
    if (fileByPackage.empty())
        return;
    for (AttributeInfo& info : infos)
    {
        if (info.type != AT_FILENAME)
            continue;
        const auto found = fileByPackage.find(info.id);
        if (found != fileByPackage.end())
            info.fileAttributeId = found->second;
    }
}

const AttributeInfo& AttributeInfoSet::infoAt(uint32_t index) const
{
    if (index >= infos.size())
        return reportInvalidIndex(index);
    return infos[index];
}

const AttributeInfo* AttributeInfoSet::findInfo(AttributeId id, uint32_t* index) const
{
    for (uint32_t i = 0; i < infos.size(); ++i)
    {
        if (infos[i].id == id)
        {
            if (index != nullptr)
                *index = i;
            return &infos[i];
        }
    }
    if (index != nullptr)
        *index = count();
    return nullptr;
}

const AttributeLayout* AttributeInfoSet::layoutForVersion(uint32_t version) const
{
    return cachedVersionLayout(layouts, this, infos.data(), count(), version);
}

const AttributeInfo& AttributeInfoSet::reportInvalidIndex(uint32_t index)
{
    reportError("Tried to access attribute info via invalid index %u", index);
    return nullAttributeInfo();
}

const AttributeInfo& nullAttributeInfo()
{
    static const AttributeInfo info(A_UNKNOWN, AT_UNKNOWN, false,
                                    "Null attribute info used as fallback in case an attribute info can't be found");
    return info;
}
