#include "project/TextFile.h"

#include <cstring>
#include <ostream>

#include <juce_core/juce_core.h>

#include "base/Log.h"
#include "base/RegularFile.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeInfo.h"
#include "nodes/AttributeInfoSet.h"
#include "project/Package.h"

namespace textFileDetail
{
const AttributeInfoSet& attributeInfos()
{
    static const AttributeInfo table[] = {AttributeInfo::makeString(A_TEXT, "Text loaded from the file", "")};
    static const AttributeInfoSet set(table, 1);
    return set;
}
} // namespace textFileDetail

bool readReferencedFile(const FileReference& reference, std::string& out)
{
    if (reference.hasPackage())
    {
        RefPtr<Package> package = Package::open(reference.package, Package::READ, true);
        return package && package->readFile(reference.file, out);
    }
    return reference.file.toJuceFile() != juce::File() &&
           readRegularFile(reference.file.toString(), maxTextFileBytes, out);
}

RefPtr<TextFile> TextFile::get(const FileReference& reference, bool reload, const NodeItem* requester)
{
    if (!mayRead(reference, requester))
        return nullptr;
    if (!reload)
        if (RefPtr<FileData> cached = findCached(reference, std::string()))
            if (auto* text = dynamic_cast<TextFile*>(cached.get()))
                return RefPtr<TextFile>(text);
    RefPtr<TextFile> created(new TextFile(reference));
    return created->loadAndCache() ? created : nullptr;
}

TextFile::TextFile(const FileReference& reference) : FileData(textFileDetail::attributeInfos(), reference, std::string())
{
}

void TextFile::loadContent(ProgressCallback callback, void* userData)
{
    if (callback)
        callback(userData, -1);
    std::string read;
    if (!readReferencedFile(reference(), read))
        return;
    bytes = std::move(read);
    loaded = true;
    if (AttributeValue* value = attributes().find(A_TEXT))
    {
        value->setString(bytes.c_str());
        attributes().noteWrite(*value);
    }
}

bool TextFile::saveContent(std::ostream& out, ProgressCallback, void*)
{
    // A_TEXT may have been set from a node; while it still is the loaded text, the loaded bytes
    // (zero bytes included) are what the file holds.
    const AttributeValue* value = attributes().find(A_TEXT);
    const char* attributeText = value ? value->getString() : "";
    if (attributeText == nullptr)
        attributeText = "";
    if (std::strcmp(attributeText, bytes.c_str()) == 0)
        out.write(bytes.data(), std::streamsize(bytes.size()));
    else
        out.write(attributeText, std::streamsize(std::strlen(attributeText)));
    if (out.fail())
    {
        Log::error("failed to text image file \"%s\"", reference().toString(false).c_str());
        return false;
    }
    return true;
}
