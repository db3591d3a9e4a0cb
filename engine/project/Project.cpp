/*
 * Loads, saves and names a project, which is a settings graph and a scene graph kept together. The
 * suffix chooses the route: .drux goes through a package, anything else through a plain scene
 * file. Loading fills the existing graphs through an RvsReader. Saving holds the edit lock, writes
 * both graphs through an RvsWriter into a string and puts that text on disk or into the package,
 * after the files it refers to. A save updates the file name, the package flag and the modified
 * flag only once it has succeeded; itemChanged sets the modified flag again.
 */
#include "project/Project.h"

#include <cstdio>
#include <set>
#include <sstream>
#include <vector>

#include <unistd.h>

#include <juce_core/juce_core.h>

#include "base/FileLock.h"
#include "base/FileReplacement.h"
#include "base/Log.h"
#include "base/MessageBox.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/ChangeManager.h"
#include "nodes/EngineVersion.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/ProjectSettingsGraph.h"
#include "nodes/RegularAnimator.h"
#include "nodes/RootNodeGraph.h"
#include "project/CurrentFolder.h"
#include "project/Package.h"
#include "project/ProjectManager.h"
#include "project/RvsReader.h"
#include "project/RvsWriter.h"
#include "project/TextFile.h"

namespace projectDetail
{
constexpr const char* loadErrorTitle = "Error during loading of VazivuDodaro scene:";
constexpr const char* parseErrorTitle = "Error parsing VazivuDodaro scene:";
constexpr const char* saveErrorTitle = "Error during saving of VazivuDodaro scene:";

void showError(const char* title, const std::string& text)
{
    showMessage(title, juce::String(text), nullptr, MessageType::Error);
}

// Every file a file-name attribute with a package companion names, in the saved items of the
// tree (the items a scene file holds).
class ReferenceCollector
{
public:
    std::set<FileReference> references;

    // Walks depth first, taking an item's own attributes before its children. A graph leads on to
    // its saved items, a node to the items its pins own, so graphs nested under a pin are reached
    // as well.
    void collect(NodeItem& item)
    {
        collectAttributes(item);
        if (item.isGraph())
        {
            NodeGraph& graph = static_cast<NodeGraph&>(item);
            for (const auto& entry : graph.ownedItems())
                if (graph.isItemSaved(entry.first))
                    collect(*entry.first);
            return;
        }
        Node& node = static_cast<Node&>(item);
        for (uint32_t i = 0; i < node.pinCount(); ++i)
            if (NodeItem* owned = node.pinAt(i).ownedItem())
                collect(*owned);
    }

private:
    void add(const char* text, const FileName& package)
    {
        if (text != nullptr && *text != '\0')
            references.insert(FileReference(FileName(text), package));
    }

    void collectAttributes(NodeItem& item)
    {
        const AttributeContainer& values = item.attributes();
        for (uint32_t i = 0; i < values.count(); ++i)
        {
            const AttributeValue& value = values.at(i);
            // Only a file-name attribute that names a package companion and has no file companion
            // passes. The companion is looked up in the same container, and when it is absent the
            // reference gets an empty package name.
            if (value.info->type != AT_FILENAME || value.info->fileAttributeId != 0 ||
                value.info->packageAttributeId == 0)
                continue;
            const AttributeValue* packageValue = values.find(value.info->packageAttributeId);
            const FileName package(packageValue != nullptr ? packageValue->getString() : "");
            // An attribute with a regular animator contributes the animator's values and not its
            // current one, so files used at other times are packed too. Values "a.png", "b.png",
            // "a.png" with one package give two references, because the set drops the repeat. The
            // value type is tested first since the cast below is valid only for an array of
            // strings.
            const auto* regular = dynamic_cast<const RegularAnimator*>(value.animator.get());
            if (regular != nullptr && (regular->valueType() == AT_STRING || regular->valueType() == AT_FILENAME))
            {
                for (const char* text : *static_cast<const ConstRefArray<const char*>*>(regular->values()))
                    add(text, package);
            }
            else if (value.info->isArray)
            {
                for (const char* text : *value.getStringArray())
                    add(text, package);
            }
            else
                add(value.getString(), package);
        }
    }
};

// Writes the text beside the file the path names and renames it over that file once it is
// complete, with the old file's permission bits.
bool replaceFileContent(const FileName& path, const std::string& text)
{
    const std::string target = FileReplacement::target(path.toString());
    if (target.empty())
        return false;
    FileReplacement::removeAbandonedTemporaries(target, nullptr);
    std::string temporary;
    // Declared at function level so that it outlives the descriptor and stays in place until the
    // temporary has been renamed or removed.
    FileLock hold;
    const int descriptor = FileReplacement::createBeside(target, temporary, hold);
    if (descriptor < 0)
        return false;
    bool complete = FileReplacement::keepPermissions(descriptor, target);
    size_t written = 0;
    // write may accept only part of the text. With 10000 bytes and a first call that takes 4096,
    // the next starts at offset 4096 and asks for 5904. Empty text skips the loop and still counts
    // as complete, since 0 equals its size.
    while (complete && written < text.size())
    {
        const ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count <= 0)
            break;
        written += size_t(count);
    }
    // The data is flushed before the rename, so that the target's name does not come to stand for
    // content that has not reached the disk.
    complete = complete && written == text.size() && ::fsync(descriptor) == 0;
    // Closed on its own line, outside the condition below, so the descriptor is released even when
    // writing failed. An error from close also prevents the rename.
    const bool closed = ::close(descriptor) == 0;
    if (complete && closed && std::rename(temporary.c_str(), target.c_str()) == 0)
        return true;
    std::remove(temporary.c_str());
    return false;
}
} // namespace projectDetail

Project::Project() : version(int32_t(currentEngineVersion))
{
    createGraphs();
}

// A failed load does not throw. The project is rebuilt empty, which drops whatever the reader had
// already put into the graphs and also clears the file name; callers can tell from failedLoad.
// That flag is set after createGraphs, and fileName likewise has to be assigned after the first
// call, which would clear it.
Project::Project(const FileName& file, const ItemFiles& itemFiles) : version(int32_t(currentEngineVersion))
{
    createGraphs();
    fileName = file;
    if (!load(itemFiles))
    {
        Log::error("Load of project \"%s\" failed", file.toString().c_str());
        createGraphs();
        failedLoad = true;
    }
}

Project::~Project()
{
    // Explicit resets fix the order, settings graph before scene graph, whatever order the members
    // are declared in. createGraphs releases them in the same order.
    settingsGraph.reset();
    sceneGraph.reset();
}

void Project::createGraphs()
{
    settingsGraph.reset();
    sceneGraph.reset();
    settingsGraph = std::make_unique<ProjectSettingsGraph>();
    sceneGraph = std::make_unique<RootNodeGraph>();
    sceneGraph->setName("Scene");
    fileName.clear();
    version = int32_t(currentEngineVersion);
    loadedFromPackage = false;
    // Cleared last, so that no change made while building the graphs, such as naming the scene,
    // leaves a new project marked as modified.
    modified = false;
}

bool Project::load(const ItemFiles& itemFiles)
{
    if (fileName.isAbsolute())
        Package::removeAbandonedSaves(fileName);
    const bool loaded = fileName.suffix(true) == ".drux" ? loadPackage() : loadSceneFile(itemFiles);
    if (!loaded)
        return false;
    modified = false;
    // The time stored in the settings node is applied to both graphs, so they start at the same
    // moment. Without such a node their time is left alone.
    if (Node* settings = settingsGraph->findFirstNode(NT_PROJECT_SETTINGS))
    {
        const float time = settings->attributes().valueById(A_TIME).getFloat();
        settingsGraph->updateTime(time, false);
        sceneGraph->updateTime(time, false);
    }
    return true;
}

bool Project::loadSceneFile(const ItemFiles& itemFiles)
{
    juce::MemoryBlock bytes;
    // The order of the tests matters: toJuceFile accepts only absolute names, so a relative one
    // must stop the chain before it gets there.
    const bool read = fileName.isAbsolute() && fileName.existsAsFile() && fileName.toJuceFile().loadFileAsData(bytes);
    if (!fileName.isAbsolute())
        reportError("FileName::toJuceFile() can be called only on absolute file names");
    if (!read)
    {
        projectDetail::showError(projectDetail::loadErrorTitle, "Could not read RVS file '" + fileName.toString() + "'.");
        return false;
    }
    // The reader reports the file's version through this unsigned local, which starts with the
    // project's current one. It is copied back even when parsing fails; the loading constructor
    // then resets it through createGraphs.
    uint32_t fileVersion = uint32_t(version);
    RvsReader reader(static_cast<const char*>(bytes.getData()), bytes.getSize(), fileName, *sceneGraph, *settingsGraph,
                     fileVersion, nullptr, itemFiles);
    version = int32_t(fileVersion);
    if (!reader.succeeded())
    {
        projectDetail::showError(projectDetail::parseErrorTitle, reader.errorText());
        return false;
    }
    return true;
}

bool Project::loadPackage()
{
    RefPtr<Package> package = Package::open(fileName, Package::READ, true);
    if (!package)
    {
        projectDetail::showError(projectDetail::loadErrorTitle, "Could not open package '" + fileName.toString() + "'.");
        return false;
    }
    std::string text;
    if (!package->containsProject() || !package->readProject(text))
    {
        projectDetail::showError(projectDetail::loadErrorTitle,
                                 "Package '" + fileName.toString() + "' doesn't contain a valid project file.");
        return false;
    }
    uint32_t fileVersion = uint32_t(version);
    // The scene text comes from memory, so the reader gets the package in place of a file name.
    // The item files handed to load are used only for plain scene files.
    RvsReader reader(text.data(), text.size(), FileName(), *sceneGraph, *settingsGraph, fileVersion, package.get(),
                     ItemFiles());
    version = int32_t(fileVersion);
    if (!reader.succeeded())
    {
        projectDetail::showError(projectDetail::parseErrorTitle, reader.errorText());
        return false;
    }
    loadedFromPackage = true;
    return true;
}

bool Project::save(const FileName& requested)
{
    std::string failure;
    bool saved = false;
    {
        // What the save walks is the project's, and a stop, a retarget or a pick on another
        // thread reads it under the edit lock: the save holds it from the first read to the
        // last remap, so none of them meets the scene half saved and the modified flag is
        // cleared in step with the change events that set it. The failure's message waits
        // for the release: a dialog would hold the lock as long as the user lets it stand.
        const ChangeManager::LockHold edit = ChangeManager::holdLock();
        // A relative name is resolved against the current folder first, because the steps that
        // follow accept only absolute targets.
        saved = saveHoldingEditLock(absoluteFromCurrentFolder(requested), failure);
    }
    if (!saved && !failure.empty())
        projectDetail::showError(projectDetail::saveErrorTitle, failure);
    return saved;
}

bool Project::saveHoldingEditLock(const FileName& target, std::string& failure)
{
    if (!target.isAbsolute())
    {
        reportError("FileName::toJuceFile() can be called only on absolute file names");
        failure = "Could not write '" + target.toString() + "'.";
        return false;
    }
    // The file keeps what it holds, and its permissions, when the user may not write it.
    const std::string refusal = FileReplacement::writeRefusal(FileReplacement::target(target.toString()));
    if (!refusal.empty())
    {
        failure = "Could not write '" + target.toString() + "': " + refusal + ". The file stays as it was.";
        return false;
    }
    const bool package = target.suffix(true) == ".drux";
    if (!(package ? savePackage(target, failure) : saveSceneFile(target, failure)))
        return false;
    // Reached only after a successful write, so a failed save under a new name leaves the project
    // with its old name and still marked as modified.
    fileName = target;
    loadedFromPackage = package;
    modified = false;
    return true;
}

bool Project::saveSceneFile(const FileName& target, std::string& failure)
{
    std::ostringstream text;
    bool written = false;
    {
        // The writer lives in its own block and is destroyed before the text is taken from the
        // stream. Nothing touches the target until the whole scene has been produced in memory.
        const RvsWriter writer({settingsGraph.get(), sceneGraph.get()}, text, target.parentDirectory(), true, nullptr,
                               nullptr);
        written = writer.written();
    }
    if (!written || !projectDetail::replaceFileContent(target, text.str()))
    {
        failure = "Could not write RVS file '" + target.toString() + "'.";
        return false;
    }
    return true;
}

bool Project::savePackage(const FileName& target, std::string& failure)
{
    RefPtr<Package> package = Package::open(target, Package::WRITE, false);
    if (!package)
    {
        failure = "Could not create package '" + target.toString() + "'.";
        return false;
    }
    // Every referenced file goes in before the scene names it; one that cannot be read stops the
    // save, so no reference is ever written as a name the package does not hold.
    projectDetail::ReferenceCollector collector;
    collector.collect(*settingsGraph);
    collector.collect(*sceneGraph);
    // Maps each reference, file and package together, to its entry name in the new package. The
    // writer uses it to name the copies in the scene.
    RvsWriter::FileMap copied;
    for (const FileReference& reference : collector.references)
    {
        std::string bytes;
        // A file that already belongs to the target package keeps its entry name, so saving again
        // to the same package does not rename its assets. If an earlier copy has taken that name,
        // or the file comes from elsewhere, uniqueAssetName chooses one.
        const bool sameEntry = reference.package == target && !package->hasFile(reference.file);
        const FileName entry = sameEntry ? reference.file : Package::uniqueAssetName(*package, reference.file);
        if (!readReferencedFile(reference, bytes) || entry.isEmpty() ||
            !package->writeFile(entry, bytes.data(), bytes.size()))
        {
            package->abandon();
            package->close();
            failure = "Could not copy '" + reference.toString(false) + "' into package '" + target.toString() + "'.";
            return false;
        }
        copied[reference] = entry;
    }
    const std::vector<NodeGraph*> graphs{settingsGraph.get(), sceneGraph.get()};
    // The writer fills this task's file map while it writes, but the references in the live graphs
    // are not changed yet.
    RvsWriter::DelayedUpdateTask task;
    std::ostringstream text;
    bool written = false;
    {
        const RvsWriter writer(graphs, text, *package, &task.fileMap, copied);
        written = writer.written();
    }
    const std::string scene = text.str();
    // The scene goes in after all assets, and close is part of the test: the package counts as
    // saved only when closing it succeeds too.
    if (!written || !package->writeFile(FileName(Package::projectEntry), scene.data(), scene.size()) ||
        !package->close())
    {
        package->abandon();
        package->close();
        failure = "Could not write package '" + target.toString() + "'.";
        return false;
    }
    // Runs only once the package is complete, so a failed save leaves the graphs pointing at their
    // earlier files. It still runs under the edit lock taken in save.
    task.setPackage(target);
    task.run(graphs);
    return true;
}

std::string Project::name() const
{
    // Works on a copy, so removing the suffix leaves the project's file name intact. A file called
    // show.drux gives "show"; a project without a file has no tokens left and gets the fallback.
    FileName leaf = fileName.leafName();
    leaf.setSuffix("");
    return leaf.tokens().empty() ? "Unnamed Project" : leaf.fileName();
}

void Project::itemChanged(NodeItem* item)
{
    const NodeItem* top = item;
    // Bounded by the depth of the tree; owners never form a loop.
    while (top && top->owner())
        top = top->ownerItem();
    // An item counts only if its topmost owner is one of this project's two graphs. Changes to a
    // detached item or to another project's item are ignored, and so is a null item.
    if (top && (top == sceneGraph.get() || top == settingsGraph.get()))
    {
        modified = true;
        // The flag is set even when there is no manager to notify.
        if (ProjectManager* manager = ProjectManager::instance())
            manager->projectModified();
    }
}
