#include "ConversionHelpers.h"

#include <cctype>
#include <string>

#include "core/FileHelpers.h"
#include "core/MyPrefs.h"
#include "core/PluginState.h"

namespace {

bool isAbsolutePath(const std::string& path)
{
    const bool drive = path.size() > 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && (path[2] == '/' || path[2] == '\\');
    return !path.empty() && (path[0] == '/' || path[0] == '\\' || drive);
}

} // namespace

String texturePathFor(BaseDocument* doc, const Filename& file)
{
    const String found = correctFilePath(doc, file);
    if (found.Content())
        return found;
    // A bare name the texture search does not find (the placeholder of a new image texture,
    // a name the user has not set yet) names no file on disk: the engine would only report it.
    return isAbsolutePath(file.GetString().GetStdString()) ? file.GetString() : String();
}

void setFileName(Zizuza::ApiNode* node, const String& path)
{
    char* text = path.GetCStringCopy(STRINGENCODING_UTF8);
    node->set(A_FILENAME, text != nullptr ? static_cast<const char*>(text) : "", false);
    DeleteMem(text);
}

Float texturePower()
{
    return rvlPrefs != nullptr ? rvlPrefs->texturePower : 1.0;
}

Zizuza::Vec3<float> engineColour(const Vector64& colour)
{
    return Zizuza::Vec3<float>::make(float(colour.x), float(colour.y), float(colour.z));
}

String handleText(const void* handle)
{
    return String::HexToString(UInt64(reinterpret_cast<uintptr_t>(handle)), true);
}

bool containerBool(const BaseList2D& node, Int32 id)
{
    const BaseContainer* bc = node.GetDataInstance();
    return bc != nullptr && bc->GetBool(id, false);
}

Float containerReal(const BaseList2D& node, Int32 id, Float preset)
{
    const BaseContainer* bc = node.GetDataInstance();
    return bc != nullptr ? bc->GetFloat(id, preset) : preset;
}
