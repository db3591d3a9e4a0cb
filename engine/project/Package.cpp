#include "project/Package.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace packageDetail
{
// Open packages by file name; an entry lives as long as some holder keeps the package.
std::mutex cacheMutex;
std::map<FileName, Package*> openPackages;
} // namespace packageDetail

RefPtr<Package> Package::open(const FileName& path, int mode, bool useCache)
{
    if (mode == READ && useCache)
    {
        std::lock_guard<std::mutex> guard(packageDetail::cacheMutex);
        auto found = packageDetail::openPackages.find(path);
        if (found != packageDetail::openPackages.end())
            return RefPtr<Package>(found->second);
    }
    // The container reader that lists a package's entries arrives with package support; until
    // then no file opens as a package.
    return nullptr;
}

Package::Package(const FileName& path) : packagePath(path) {}

Package::~Package()
{
    std::lock_guard<std::mutex> guard(packageDetail::cacheMutex);
    auto found = packageDetail::openPackages.find(packagePath);
    if (found != packageDetail::openPackages.end() && found->second == this)
        packageDetail::openPackages.erase(found);
}

bool Package::hasEntry(const FileName& entry) const
{
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

bool Package::containsProject() const
{
    return hasEntry(FileName("project.rvs"));
}
