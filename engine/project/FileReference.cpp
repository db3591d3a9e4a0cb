#include "project/FileReference.h"

#include "base/Log.h"
#include "project/Package.h"

FileReference::FileReference(const FileName& fileName, const FileName& packageName)
    : package(packageName), file(fileName)
{
}

bool FileReference::existsInPackage() const
{
    return Package::fileExists(*this);
}

bool FileReference::existsAsFile() const
{
    if (hasPackage())
        return existsInPackage();
    if (!file.isAbsolute())
    {
        reportError("FileName::existsAsFile() can be called only on absolute file names");
        return false;
    }
    return file.existsAsFile();
}

std::string FileReference::toString(bool leafOnly) const
{
    if (!hasPackage())
        return file.toString();
    return package.toString() + "::" + (leafOnly ? file.fileName() : file.toString());
}

FileReference FileReference::parent() const
{
    if (!hasPackage() || !file.isEmpty())
        return FileReference(file.parentDirectory(), package);
    return FileReference(package.parentDirectory(), FileName());
}

FileReference FileReference::resolve(const FileName& path) const
{
    if (path.isAbsolute())
        return FileReference(path, FileName());
    const FileName joined(file, path);
    if (!hasPackage() || joined.tokens().empty() || joined.tokens().front() != "..")
        return FileReference(joined, package);
    return FileReference(FileName(package, joined), FileName());
}

bool FileReference::operator==(const FileReference& other) const
{
    return fileNamesEqualExactly(package, other.package) && fileNamesEqualExactly(file, other.file);
}

bool FileReference::operator<(const FileReference& other) const
{
    if (!fileNamesEqualExactly(package, other.package))
        return fileNameLessExactly(package, other.package);
    return fileNameLessExactly(file, other.file);
}

bool fileNamesEqualExactly(const FileName& a, const FileName& b)
{
    return a.isAbsolute() == b.isAbsolute() && a.tokens() == b.tokens();
}

bool fileNameLessExactly(const FileName& a, const FileName& b)
{
    if (a.isAbsolute() != b.isAbsolute())
        return !a.isAbsolute();
    if (a.tokens().size() != b.tokens().size())
        return a.tokens().size() < b.tokens().size();
    return a.tokens() < b.tokens();
}
