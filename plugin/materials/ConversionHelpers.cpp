#include "ConversionHelpers.h"

#include "core/FileHelpers.h"
#include "core/MyPrefs.h"
#include "core/PluginState.h"

String texturePathFor(BaseDocument* doc, const Filename& file)
{
    const String found = correctFilePath(doc, file);
    return found.Content() ? found : file.GetString();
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
