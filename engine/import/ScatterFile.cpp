/*
 * Turns a text file or a package entry into a list of 3x4 matrices in metres, held in the
 * A_TRANSFORMS attribute. ScatterFile::load() asks for read permission before it looks in the
 * cache, and fills a new object's settings before loading, because loadContent() takes the length
 * unit from them. loadContent() returns no result: a failed read shows only as an empty list,
 * which is what isValid() tests.
 */
#include "import/ScatterFile.h"

#include <juce_core/juce_core.h>

#include "base/Log.h"
#include "import/GeometryImportPreferences.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeInfoSet.h"
#include "nodes/TransformListReader.h"
#include "project/Package.h"

namespace scatterFileDetail
{
const AttributeInfoSet& attributeInfos()
{
    static const AttributeInfo infos[] = {
        AttributeInfo::makeInt(A_GEOIMP_SCALE_UNIT,
                               "Defines the length unit used to create the transform matrices. This applies to the "
                               "rightmost column of the transform matrix, which defines the translation component. "
                               "(see Zizuza::GeometryImportScale)",
                               4),
        AttributeInfo(A_TRANSFORMS, AT_MATRIX, true,
                      "The transforms stored in this node. When setting this attribute it is converted to meters "
                      "from the unit set in A_GEOIMP_SCALE_UNIT on the next evaluation."),
        AttributeInfo::makeBool(A_INHERIT,
                                "If enabled the transforms are relative to the object space of the destination "
                                "node, otherwise they are absolute transforms from world space to object space.",
                                true),
    };
    // The 3 is the length of infos and has to change with it. Both objects are static, so
    // references to them hold after the function returns.
    static const AttributeInfoSet set(infos, 3);
    return set;
}

bool readBytes(const FileReference& reference, juce::MemoryBlock& bytes)
{
    if (reference.hasPackage())
    {
        RefPtr<Package> package = Package::open(reference.package, Package::READ, true);
        // A package that cannot be opened ends the expression before the dereference and counts as
        // a failed read.
        return package && package->readFileData(reference.file, bytes);
    }
    const juce::File file = reference.file.toJuceFile();
    // A name that yields the empty juce::File counts as unreadable, and no read is tried.
    return file != juce::File() && file.loadFileAsData(bytes);
}
} // namespace scatterFileDetail

RefPtr<ScatterFile> ScatterFile::load(const FileReference& reference, const AttributeContainer& settings,
                                      bool bypassCache, const NodeItem* requester)
{
    if (!mayRead(reference, requester))
        return nullptr;
    // A cached entry of another FileData type fails the cast and leads to a fresh load. A hit
    // comes back with the attributes it already has; the settings passed in are not applied to it.
    if (!bypassCache)
        if (RefPtr<FileData> cached = findCached(reference, ""))
            if (auto* scatter = dynamic_cast<ScatterFile*>(cached.get()))
                return RefPtr<ScatterFile>(scatter);
    RefPtr<ScatterFile> created(new ScatterFile(reference));
    created->attributes().assignMatching(settings);
    return created->loadAndCache() ? created : nullptr;
}

ScatterFile::ScatterFile(const FileReference& reference)
    : FileData(scatterFileDetail::attributeInfos(), reference, "")
{
}

void ScatterFile::loadContent(ProgressCallback callback, void* userData)
{
    if (callback)
        callback(userData, -1);
    // The settings a node hands over carry its current transforms too: only what is read here
    // may count as the file's content, or a missing file would "load" the node's old list.
    AttributeValue& transforms = attributes().valueById(A_TRANSFORMS);
    transforms.reset();
    attributes().noteWrite(transforms);
    juce::MemoryBlock bytes;
    if (!scatterFileDetail::readBytes(reference(), bytes))
        return;
    DynArray<Zizuza::Matrix<float>> matrices;
    try
    {
        // Running out of memory in here is logged and leaves the list as reset above, so the file
        // ends up without transforms instead of with a part of them.
        readTransformListFromMemory(bytes.getData(), bytes.getSize(), matrices);
    }
    catch (const std::bad_alloc&)
    {
        Log::error("not enough memory for the transforms of %s", reference().toString(false).c_str());
        return;
    }
    // Only the translation is a length; rotation and scale have no unit.
    const float metresPerUnit = geometryImportScaleFactor(attributes().valueById(A_GEOIMP_SCALE_UNIT).getInt());
    // Column 3 of each row is the translation: in unit 2, centimetres, a value of 100 becomes 1.
    for (size_t i = 0; i < matrices.count; ++i)
        for (int row = 0; row < 3; ++row)
            matrices.items[i].m[row][3] *= metresPerUnit;
    // Stored only after the scaling, so the attribute does not hold lengths in the file's unit at
    // any point.
    transforms.setMatrixArray(matrices.release());
    attributes().noteWrite(transforms);
}

bool ScatterFile::saveContent(std::ostream&, ProgressCallback, void*)
{
    // ScatterFile_test.cpp looks for this exact text in the log. Nothing is written to the stream.
    reportError("We don't create geometry scatter file archives");
    return false;
}

bool ScatterFile::isValid() const
{
    const AttributeValue* transforms = attributes().find(A_TRANSFORMS);
    return transforms && !transforms->getMatrixArray()->empty();
}
