#pragma once
// An open DRUX package with its entries. Packages opened for reading through the cache are
// shared by every caller that opens an equal file name while one is open.

#include <string>
#include <vector>

#include "app/FileName.h"
#include "nodes/RefCounter.h"

class Package : public RefCounter
{
public:
    enum Mode : int { READ = 0, WRITE = 1 };

    // Null when the file does not open as a package.
    static RefPtr<Package> open(const FileName& path, int mode, bool useCache);

    ~Package() override;

    const FileName& path() const { return packagePath; }
    bool hasEntry(const FileName& entry) const;
    // The package holds the project scene entry "project.rvs".
    bool containsProject() const;

private:
    explicit Package(const FileName& path);

    FileName packagePath;
    std::vector<FileName> entries;
};
