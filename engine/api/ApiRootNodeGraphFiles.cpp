// Scene files through the root graph interface: RVS files and DRUX packages read into a root
// graph, RVS text read from the client's memory, and the graph written as RVS text.
#include <sstream>
#include <string>

#include "api/ApiEditLock.h"
#include "api/ApiItemAccess.h"
#include "api/ApiRootNodeGraphAccess.h"
#include "api/zizuza.h"
#include "base/FileName.h"
#include "base/RegularFile.h"
#include "nodes/RootNodeGraph.h"
#include "project/CurrentFolder.h"
#include "project/Package.h"
#include "project/RvsReader.h"
#include "project/RvsWriter.h"

namespace Zizuza
{
namespace apiRootNodeGraphFilesDetail
{
// The most scene text the interface reads in one piece: far above any scene, far below what
// would exhaust memory, so a length from a broken caller is refused before anything is read.
constexpr size_t maxSceneBytes = size_t(1) << 30;

// Runs the reader over the text. A failed read leaves no half-read scene behind: a graph the
// reader began to replace is emptied again and keeps its version; a text refused before that
// (no XML) leaves the graph as it was.
bool readScene(RootNodeGraph& root, const char* text, size_t length, const FileName& base, unsigned int& version,
               Package* package, const char* failure)
{
    const int32_t previousVersion = root.version();
    uint32_t readVersion = 0;
    const RvsReader reader(text, length, base, root, readVersion, package);
    if (!reader.succeeded())
    {
        Log::error(failure, reader.errorText().c_str());
        if (reader.changedTarget())
            root.init(unsigned(previousVersion), false);
        return false;
    }
    version = readVersion;
    return true;
}

bool importPackage(RootNodeGraph& root, const FileName& file, const char* path, unsigned int& version)
{
    const RefPtr<Package> package = Package::open(file, Package::READ, true);
    if (!package || !package->isValid())
    {
        Log::error("invalid package file \"%s\"", path);
        return false;
    }
    std::string text;
    if (!package->containsProject() || !package->readProject(text))
    {
        Log::error("package \"%s\" doesn't contain a project file", path);
        return false;
    }
    return readScene(root, text.data(), text.size(), FileName(), version, package.get(),
                     "failed to parse .rvs file in package: \"%s\"");
}
} // namespace apiRootNodeGraphFilesDetail

bool ApiRootNodeGraph::import(const char* path, unsigned int& version)
{
    using namespace apiRootNodeGraphFilesDetail;
    const auto edit = apiEditLock::hold();
    const char* pathText = path != nullptr ? path : "(null)";
    const FileName file = absoluteFromCurrentFolder(FileName(path != nullptr ? path : ""));
    if (!file.existsAsFile())
    {
        Log::error("file \"%s\" doesn't exist", pathText);
        return false;
    }
    RootNodeGraph* root = apiRootOf(this);
    if (root == nullptr)
        return false;
    if (file.suffix(true) == ".drux")
        return importPackage(*root, file, pathText, version);
    std::string text;
    if (!readRegularFile(file.toString(), maxSceneBytes, text))
    {
        Log::error("failed to load rvs file: \"%s\"", "the file cannot be read whole");
        return false;
    }
    return readScene(*root, text.c_str(), text.size(), file, version, nullptr, "failed to load rvs file: \"%s\"");
}

bool ApiRootNodeGraph::import(const char* data, size_t length, const char* baseFileName, unsigned int& version)
{
    using namespace apiRootNodeGraphFilesDetail;
    const auto edit = apiEditLock::hold();
    RootNodeGraph* root = apiRootOf(this);
    if (root == nullptr)
        return false;
    if (data == nullptr || length == 0 || length > maxSceneBytes)
    {
        Log::error("failed to read .rvs: \"%s\"", data == nullptr || length == 0 ? "no text" : "the text is too long");
        return false;
    }
    const FileName base(baseFileName != nullptr ? baseFileName : "");
    return readScene(*root, data, length, base, version, nullptr, "failed to read .rvs: \"%s\"");
}

const char* ApiRootNodeGraph::exportToString(const char* basePath, bool relativePaths) const
{
    // The text of the last export, valid until the next one. It is assigned, not moved into,
    // so a text that fits keeps the buffer and the pointer handed out before.
    static std::string text;
    RootNodeGraph* root = apiRootOf(this);
    std::ostringstream out;
    if (root != nullptr)
        RvsWriter(*root, out, FileName(basePath != nullptr ? basePath : ""), relativePaths && basePath != nullptr,
                  nullptr, nullptr);
    const std::string written = out.str();
    text.assign(written);
    return text.c_str();
}
} // namespace Zizuza
