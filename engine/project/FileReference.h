#pragma once
// A file on disk or an entry inside a DRUX package.

#include <string>

#include "app/FileName.h"

class FileReference
{
public:
    // The package file, absolute; empty when the file lies on disk.
    FileName package;
    // Absolute on disk, or the entry path inside the package.
    FileName file;

    FileReference() = default;
    FileReference(const FileName& fileName, const FileName& packageName);

    bool hasPackage() const { return !package.isEmpty(); }
    bool existsAsFile() const;
    // The package file exists, opens as a package and holds the entry.
    bool existsInPackage() const;
    // "package::entry" for packaged files (the entry's last part with leafOnly).
    std::string toString(bool leafOnly) const;
    FileReference parent() const;
    // A path relative to this reference; climbing out of a package root ends beside the package.
    FileReference resolve(const FileName& path) const;
};
