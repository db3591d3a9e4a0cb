#include "ui/grapheditor/FilesDropMessage.h"

#include <array>

#include "base/FileName.h"
#include "base/MessageBox.h"
#include "image/ImageTypeInfo.h"
#include "import/FileMesh.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodePin.h"
#include "nodes/NullObjects.h"
#include "nodetypes/GeometryArchive.h"
#include "nodes/UndoManager.h"
#include "project/FileReference.h"
#include "ui/grapheditor/ItemMenuEntries.h"
#include "ui/grapheditor/NodeDragSource.h"
#include "ui/grapheditor/NodeGraphEditorPanel.h"

namespace filesDropMessageDetail
{
constexpr float columnStep = 40.0f;

constexpr std::array<const char*, 34> imageExtensions = {
    ".jpg", ".bmp", ".ico", ".jpeg", ".jng", ".lbm", ".mng",  ".pbm", ".pcd", ".pcx", ".pgm", ".png",
    ".ppm", ".ras", ".tga", ".targa", ".tif", ".tiff", ".wbmp", ".psd", ".cut", ".xbm", ".xpm", ".dds",
    ".gif", ".hdr", ".sgi", ".exr", ".j2k", ".jp2", ".pfm", ".pic", ".pict", ".raw"};
// Besides the images: ".rvs" alone is no reason to take a drop.
constexpr std::array<const char*, 5> otherDropExtensions = {".rvm", ".abc", ".obj", ".ies", ".drux"};

bool endsWithIgnoringCase(const juce::String& path, const char* extension)
{
    return path.endsWithIgnoreCase(extension);
}

bool isImageName(const juce::String& path)
{
    for (const char* extension : imageExtensions)
        if (path.endsWith(extension))
            return true;
    return false;
}

void setFileName(NodeItem& item, const juce::String& path)
{
    AttributeValue& value = item.attributes().valueById(A_FILENAME);
    value.setString(path.toRawUTF8());
    item.attributes().noteWrite(value);
}

void destroyThroughOwner(NodeItem* item)
{
    if (item == nullptr)
    {
        reportCantDestroyNullHandle();
        return;
    }
    if (NodeItemOwner* owner = item->owner())
        owner->destroyItem(item, false);
}

Zizuza::Vec2<float> dropPoint(juce::Point<float> p)
{
    return {p.x, p.y};
}
} // namespace filesDropMessageDetail

using namespace filesDropMessageDetail;

bool isImportableFileDrop(const juce::StringArray& files)
{
    for (const juce::String& file : files)
    {
        for (const char* extension : otherDropExtensions)
            if (endsWithIgnoringCase(file, extension))
                return true;
        for (const char* extension : imageExtensions)
            if (endsWithIgnoringCase(file, extension))
                return true;
    }
    return false;
}

FilesDropMessage::FilesDropMessage(NodeGraphEditorPanel& panel, const juce::StringArray& dropped, int atX, int atY)
    : target(&panel), x(atX), y(atY), files(dropped)
{
    locks.resize(size_t(files.size()));
    for (int i = 0; i < files.size(); ++i)
        // A file that cannot be locked is imported all the same.
        locks[size_t(i)].lockForReading(FileName(files[i].toStdString()));
}

FilesDropMessage::~FilesDropMessage()
{
    for (FileLock& lock : locks)
        lock.release();
}

void FilesDropMessage::messageCallback()
{
    if (auto* panel = dynamic_cast<NodeGraphEditorPanel*>(target.getComponent()))
        panel->importFiles(files, {x, y});
}

bool NodeGraphEditorPanel::isInterestedInDragSource(const SourceDetails& details)
{
    return isNodeDragDescription(details);
}

void NodeGraphEditorPanel::itemDropped(const SourceDetails& details)
{
    NodeDragSource* source = NodeDragSource::current();
    if (!isNodeDragDescription(details) || source == nullptr)
        return;
    UndoManager::beginTransaction(0);
    source->createItemIn(graph, dropPoint(viewToGraph(details.localPosition.toFloat())));
    UndoManager::endTransaction(0);
}

bool NodeGraphEditorPanel::isInterestedInFileDrag(const juce::StringArray& files)
{
    return isImportableFileDrop(files);
}

void NodeGraphEditorPanel::filesDropped(const juce::StringArray& files, int x, int y)
{
    (new FilesDropMessage(*this, files, x, y))->post();
}

int NodeGraphEditorPanel::askImageNodeType()
{
    if (juce::Component* window = getTopLevelComponent())
        window->toFront(true);
    juce::PopupMenu menu;
    menu.addSectionHeader("Import images:");
    menu.addItem(NT_TEX_IMAGE, "colour");
    menu.addItem(NT_TEX_FLOATIMAGE, "grayscale");
    menu.addItem(NT_TEX_ALPHAIMAGE, "alpha channel");
    return menu.show();
}

NodeItem* NodeGraphEditorPanel::importFile(const juce::String& path, juce::Point<float> at, int& imageType)
{
    const juce::String name = path.fromLastOccurrenceOf("/", false, false);
    const std::string nodeName = name.toStdString();
    const Zizuza::Vec2<float> position = dropPoint(at);
    if (path.endsWithIgnoreCase(".obj"))
    {
        RefPtr<FileMesh> mesh = FileMesh::load(FileReference(FileName(path.toStdString()), FileName()), "", nullptr, true);
        if (!mesh)
            return nullptr;
        Node* node = graph->createNode(NT_GEO_MESH, 0, nodeName, false, true, position);
        setFileName(*node, path);
        node->evaluate(false);
        return node;
    }
    if (path.endsWithIgnoreCase(".abc"))
    {
        NodeGraph* archive = graph->createGraph(GT_GEOMETRYARCHIVE, 0, nodeName, false, position);
        setFileName(*archive, path);
        // Cancelled settings of a new archive drop it quietly.
        if (auto* asked = dynamic_cast<GeometryArchive*>(archive); asked != nullptr && !asked->confirmSettingsOfNewArchive())
        {
            destroyThroughOwner(archive);
            return nullptr;
        }
        archive->evaluate(false);
        if (archive->fileData())
            return archive;
        showMessage("Scene import", "Can't load " + name + ".", nullptr, MessageType::Information);
        destroyThroughOwner(archive);
        return nullptr;
    }
    if (path.endsWithIgnoreCase(".ies"))
    {
        Node* node = graph->createNode(NT_TEX_FLOATIMAGE, 0, nodeName, false, true, position);
        node->pin(P_PROJECTION).createNode(NT_PROJ_SPHERICAL, 0, "", false, true, {0.0f, 0.0f});
        node->pin(P_GAMMA).writeFloat(1.0f, 0);
        setFileName(*node, path);
        node->evaluate(false);
        if (node->fileData())
            return node;
        destroyThroughOwner(node);
        return nullptr;
    }
    if (!isImageName(path))
        return nullptr;
    if (imageType == 0)
        imageType = askImageNodeType();
    if (imageType != NT_TEX_IMAGE && imageType != NT_TEX_FLOATIMAGE && imageType != NT_TEX_ALPHAIMAGE)
    {
        // Dismissed: every image of this drop is skipped.
        imageType = -1;
        return nullptr;
    }
    Node* node = graph->createNode(NodeType(imageType), 0, nodeName, false, true, position);
    setFileName(*node, path);
    node->evaluate(false);
    if (!node->fileData())
    {
        destroyThroughOwner(node);
        return nullptr;
    }
    const int32_t type = node->attributes().valueById(A_TYPE).getInt();
    if (imageTypeInfo(ImageType(type)).isHdr != 0)
        node->pin(P_GAMMA).writeFloat(1.0f, 0);
    return node;
}

void NodeGraphEditorPanel::importFiles(const juce::StringArray& files, juce::Point<int> viewPosition)
{
    NodeGraph* into = graph;
    UndoManager::beginTransaction(0);
    juce::Point<float> at = viewToGraph(viewPosition.toFloat());
    // 0 until the image question is asked in this drop; -1 once it was dismissed.
    int imageType = 0;
    for (const juce::String& path : files)
    {
        if (path.endsWithIgnoreCase(".rvm") || path.endsWithIgnoreCase(".drux") || path.endsWithIgnoreCase(".rvs"))
        {
            if (ItemMenuServices* services = itemMenuServices())
                services->importFileInto(path, into, dropPoint(at));
            at.y += columnStep;
            continue;
        }
        if (NodeItem* created = importFile(path, at, imageType))
        {
            UndoManager::recordItemCreated(created, 0);
            at.y += columnStep;
        }
    }
    UndoManager::endTransaction(0);
    into->evaluate(false);
    ChangeManager::update();
}
