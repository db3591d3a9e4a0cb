/*
 * Finds and copies texture files, reads files of the plug-in folder, opens help and writes PNG
 * passes. correctFilePath has two routes: a path in the preset library goes to copiedPreset, while
 * any other is left to the host's texture search. The help functions share helpPagePath and
 * manualPdfPath, so the layout of the manual folder is written down once. Failures come back as an
 * empty string, null, false or an image result; readTextFile returns nothing and prints a console
 * line instead.
 */
#include "FileHelpers.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "CoreMessages.h"

namespace {

// The length of the word "preset" that correctFilePath compares with; the two must change
// together.
constexpr Int kPresetPrefixLength = 6;

// The length of text without a UTF-8 sequence that the cut at its end left incomplete.
Int withoutCutCharacter(const char* text, Int length)
{
    // Steps back over continuation bytes to the byte that starts the last character; three steps
    // suffice, because an incomplete sequence has at most three bytes. Text ending in C3 needs two
    // bytes but has one, so it loses that byte; text ending in C3 A9 is complete and stays whole.
    for (Int back = 1; back <= 3 && back <= length; ++back)
    {
        const unsigned char b = static_cast<unsigned char>(text[length - back]);
        if ((b & 0xC0) == 0x80)
            continue;
        const Int needed = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return needed > back ? length - back : length;
    }
    // Reached for empty text, or when the last three bytes are all continuation bytes, as at the
    // end of a complete four-byte character.
    return length;
}

// A file name part that names a file inside the folder it is joined to.
bool plainFileName(const String& name)
{
    Int32 pos = -1;
    // An empty name or "." would mean the folder itself, ".." its parent, and a backslash
    // separates folders on Windows.
    return name.Content() && name != "." && name != ".." && !name.FindFirst(String("\\"), &pos);
}

String copiedPreset(const Filename& documentFolder, const Filename& path)
{
    const String name = path.GetFileString();
    if (!plainFileName(name))
        return String();
    // A document that was never saved has an empty path, so the start-up folder stands in.
    const Filename base = documentFolder.Content() ? documentFolder : GeGetC4DPath(C4D_PATH_STARTUPWRITE);
    const Filename folder = Filename(base.GetString() + String("/tex"));
    const Filename target = Filename(folder.GetString() + String("/") + name);
    GeFCreateDir(folder);
    if (!GeFExist(target, false))
        GeFCopyFile(path, target, 0);
    return target.GetString();
}

bool isDigit(UInt32 c)
{
    return c >= '0' && c <= '9';
}

} // namespace

String correctFilePath(BaseDocument* doc, const Filename& path)
{
    if (doc == nullptr)
        doc = GetActiveDocument();
    if (doc == nullptr)
        return path.GetString();
    const Filename documentFolder = doc->GetDocumentPath();
    if (path.GetDirectory().GetString().Left(kPresetPrefixLength) == "preset")
        return copiedPreset(documentFolder, path);
    Filename found;
    GenerateTexturePath(documentFolder, path, Filename(), &found, nullptr, nullptr);
    return found.GetString();
}

void readTextFile(String path, String& text)
{
    AutoAlloc<BaseFile> file;
    if (file == nullptr || !file->Open(Filename(path)))
    {
        GePrint(String("File not found!"));
        return;
    }
    std::vector<char> buffer(size_t(kTextFileLimit), 0);
    // With true as the last argument a file shorter than the buffer is no error; the count tells
    // how much arrived. Only a full buffer can end inside a character, so trimming is limited to
    // that case, and a negative count is treated as 0.
    const Int read = file->ReadBytes(buffer.data(), kTextFileLimit, true);
    const Int length = read >= kTextFileLimit ? withoutCutCharacter(buffer.data(), kTextFileLimit) : std::max<Int>(read, 0);
    text = String(buffer.data(), length, STRINGENCODING_UTF8);
}

BaseBitmap* loadResourceImage(const char* name)
{
    BaseBitmap* image = BaseBitmap::Alloc();
    // Free takes the pointer by reference and sets it to null, so a failed load returns null
    // below.
    if (image != nullptr && image->Init(GeGetPluginPath() + Filename("res") + Filename(name)) != IMAGERESULT_OK)
        BaseBitmap::Free(image);
    return image;
}

Bool callHelpFor(const char* topic)
{
    // The message carries the address of topic, not its characters, and is handled later: a string
    // literal works, the buffer of a temporary string does not.
    return SpecialEventAdd(MSG_ZIZUZA_HELP, UInt(reinterpret_cast<uintptr_t>(topic)), 0);
}

Filename helpPagePath(const String& page)
{
    return GeGetPluginPath() + Filename("manual") + Filename("html") + Filename(page);
}

Filename manualPdfPath()
{
    return GeGetPluginPath() + Filename("manual") + Filename("c4dzizuza-manual.pdf");
}

String missingHelpText(const Filename& path)
{
    return String("The help file ") + path.GetString() + String(" is missing: it did not ship with this plug-in.");
}

Bool openManualPdf()
{
    const Filename pdf = manualPdfPath();
    if (!GeFExist(pdf))
    {
        GePrint(String("Zizuza: ") + missingHelpText(pdf));
        return false;
    }
    return GeExecuteFile(pdf);
}

Int32 SavePngWithAlpha(BaseBitmap* source, const String& path, Int32 format, SAVEBIT bits)
{
    if (source == nullptr)
        return IMAGERESULT_MISC_ERROR;
    const Int32 width = source->GetBw(), height = source->GetBh();
    AutoAlloc<BaseBitmap> copy;
    if (copy == nullptr)
        return IMAGERESULT_OUTOFMEMORY;
    const IMAGERESULT made = copy->Init(width, height, 24);
    if (made != IMAGERESULT_OK)
        return made;
    if (bits & SAVEBIT_ALPHA)
    {
        // The alpha of source is never read: each pixel of the copy gets 255, so a pass with holes
        // in its alpha is still saved opaque.
        BaseBitmap* alpha = copy->GetInternalChannel() != nullptr ? copy->GetInternalChannel() : copy->AddChannel(true, false);
        for (Int32 y = 0; y < height; ++y)
            for (Int32 x = 0; x < width; ++x)
                copy->SetAlphaPixel(alpha, x, y, 255);
    }
    AutoAlloc<ColorProfileConvert> conversion;
    // Both sides of the transform use the same linear profile, so the stored colour values pass
    // through unchanged.
    if (conversion != nullptr)
        conversion->PrepareTransform(COLORMODE_RGB, ColorProfile::GetDefaultLinearRGB(), COLORMODE_RGB, ColorProfile::GetDefaultLinearRGB(), false);
    std::vector<UChar> row;
    try
    {
        // One row of three bytes per pixel is reused for the whole image. The exception of a
        // failed allocation is turned into an image result so that it does not reach the caller.
        row.assign(size_t(width) * 3, 0);
    }
    catch (const std::bad_alloc&)
    {
        return IMAGERESULT_OUTOFMEMORY;
    }
    for (Int32 y = 0; y < height; ++y)
    {
        source->GetPixelCnt(0, y, width, row.data(), 3, COLORMODE_RGB, PIXELCNT_0, conversion);
        copy->SetPixelCnt(0, y, width, row.data(), 3, COLORMODE_RGB, PIXELCNT_0);
    }
    return copy->Save(Filename(path), format, nullptr, bits);
}

String findNumberString(String& text, Int32& position)
{
    // Searches from the end, first for the last digit, then for the start of its run. In
    // "image.0042.png" last stops at 9 and first at 6, which gives "0042" and position 6.
    Int last = text.GetLength() - 1;
    while (last >= 0 && !isDigit(text[last]))
        --last;
    if (last < 0)
        return String();
    Int first = last;
    while (first > 0 && isDigit(text[first - 1]))
        --first;
    position = Int32(first);
    return text.SubStr(first, last - first + 1);
}
