#pragma once
// A file on disk or an entry inside a DRUX package: the key of file data, of the scene
// writer's file map and of the reader's file resolution.
//
// References compare their names exactly, letter case included: on a case-sensitive file
// system a.png and A.png are two files, and must never share a cache entry or a package.

#include <string>

#include "base/FileName.h"

class FileReference
{
public:
    // The package file, absolute; empty when the file lies on disk.
    FileName package;
    // Absolute on disk, or the entry path inside the package.
    FileName file;

    FileReference() = default;
    // The file comes first, while the fields keep the package first.
    FileReference(const FileName& fileName, const FileName& packageName);

    bool hasPackage() const { return !package.isEmpty(); }
    bool isEmpty() const { return package.isEmpty() && file.isEmpty(); }
    bool existsAsFile() const;
    // The package file exists, opens as a package and holds the entry.
    bool existsInPackage() const;
    // "package::entry" for packaged files (the entry's last part with leafOnly).
    std::string toString(bool leafOnly) const;
    FileReference parent() const;
    // A path relative to this reference; climbing out of a package root ends beside the package.
    FileReference resolve(const FileName& path) const;

    bool operator==(const FileReference& other) const;
    bool operator!=(const FileReference& other) const { return !(*this == other); }
    // The packages decide; with equal packages the file parts.
    bool operator<(const FileReference& other) const;
};

// FileName's own comparisons ignore letter case; these compare the tokens byte for byte, in
// the same order otherwise: relative before absolute, fewer tokens first, then token by token.
bool fileNamesEqualExactly(const FileName& a, const FileName& b);
bool fileNameLessExactly(const FileName& a, const FileName& b);

struct ExactFileNameLess
{
    bool operator()(const FileName& a, const FileName& b) const { return fileNameLessExactly(a, b); }
};
