#include "project/FileReference.h"

#include "app/Log.h"
#include "project/Package.h"

FileReference::FileReference(const FileName& fileName, const FileName& packageName)
    : package(packageName), file(fileName)
{
}

bool FileReference::existsInPackage() const
{
    if (!package.isAbsolute())
    {
        reportError("FileName::existsAsFile() can be called only on absolute file names");
        return false;
    }
    if (!package.existsAsFile())
        return false;
    RefPtr<Package> opened = Package::open(package, Package::READ, true);
    return opened && opened->hasEntry(file);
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
