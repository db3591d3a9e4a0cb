/*
 * Finds the image file a material names and builds the texture node that shows it. The two public
 * create methods differ only in the greyscale flag they hand to createTexture(), which calls
 * findImageFile(), loads the image, creates the node in the given pin and sets its file name and
 * power. The folder of the last image found is kept between calls, so the result of a lookup can
 * depend on the lookups before it. A failure at any step gives a null node and leaves the caller's
 * name as it was.
 */
#include "import/MaterialList.h"

#include "base/Log.h"
#include "base/MessageBox.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeIds.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/PinIds.h"
#include "project/FileImage.h"

namespace materialListDetail
{

constexpr int32_t ldrRgbaImageType = 0;
constexpr EvaluationMode evaluateNoFlush = 3;

// The name without leading separators and blanks, which would make it absolute or odd.
// The name below the texture folder: leading separators, blanks and "." folders say nothing.
std::string relativePart(const std::string& name)
{
    // "/./maps/a.png" goes from 1 to the "." folder, then to 3, and gives "maps/a.png". "../a.png"
    // and ".a.png" stay whole, because the character after the first dot is no separator. A name
    // of separators and blanks alone gives an empty string.
    size_t start = 0;
    for (;;)
    {
        start = name.find_first_not_of("\\/ ", start);
        if (start == std::string::npos)
            return std::string();
        const bool currentFolder =
            name[start] == '.' && start + 1 < name.size() && (name[start + 1] == '/' || name[start + 1] == '\\');
        if (!currentFolder)
            return name.substr(start);
        start += 2;
    }
}

bool existsAsAbsoluteFile(const FileName& name)
{
    // A relative candidate, as a relative texture directory would give, is reported and counts as
    // not found.
    if (!name.isAbsolute())
    {
        reportError("FileName::existsAsFile() can be called only on absolute file names");
        return false;
    }
    return name.existsAsFile();
}

} // namespace materialListDetail

MaterialList::~MaterialList() = default;

void MaterialList::checkCount(uint32_t count) const
{
    // Only reports; the caller carries on, and createMaterial() still needs an index below size().
    if (size() < count)
        reportError("Too few materials in material list.");
}

bool MaterialList::findImageFile(const std::string& name, FileName& found)
{
    using namespace materialListDetail;
    found.assign(name.c_str());
    if (found.isAbsolute() && found.exists())
    {
        // Remembered so that a later name with an outdated path can be tried in the same folder.
        lastImageFolder = found.parentDirectory();
        return true;
    }
    if (!textureDirectory.isEmpty())
    {
        FileName relative;
        relative.assign(relativePart(name).c_str());
        found = FileName(textureDirectory, relative);
        if (existsAsAbsoluteFile(found))
        {
            lastImageFolder = found.parentDirectory();
            return true;
        }
    }
    if (!lastImageFolder.isEmpty())
    {
        // Here found is either the plain name or the candidate below the texture directory. Only
        // its last part is used: "old/maps/a.png" is looked for as "a.png". The remembered folder
        // needs no update, as the file lies in it.
        found = FileName(lastImageFolder, found.leafName());
        if (existsAsAbsoluteFile(found))
            return true;
    }
    return false;
}

Node* MaterialList::createImageTexture(NodePin& pin, std::string& name, bool alpha, float power)
{
    return createTexture(pin, name, false, alpha, power);
}

Node* MaterialList::createFloatImageTexture(NodePin& pin, std::string& name, bool alpha, float power)
{
    return createTexture(pin, name, true, alpha, power);
}

Node* MaterialList::createTexture(NodePin& pin, std::string& name, bool greyscale, bool alpha, float power)
{
    using namespace materialListDetail;
    FileName file;
    if (!findImageFile(name, file))
    {
        // Said where the user sees it: the material renders with its colour instead.
        const Node* material = pin.node();
        reportWarning("Can't find the texture '%s' of the material '%s'. It is not at %s.", name.c_str(),
                      material != nullptr ? material->name().c_str() : "", file.toString().c_str());
        return nullptr;
    }
    // Alpha needs the colour channels even for a float texture, so only a greyscale request
    // without alpha loads one channel.
    const int32_t channels = greyscale && !alpha ? MONOCHROME : COLOUR;
    RefPtr<FileImage> image = FileImage::get(FileReference(file, FileName()), channels);
    if (!image)
    {
        showMessage("File format error", "Didn't succeed to load image", nullptr, MessageType::Error);
        return nullptr;
    }
    NodeType type = greyscale ? NT_TEX_FLOATIMAGE : NT_TEX_IMAGE;
    const AttributeValue* imageType = image->attributes().find(A_TYPE);
    // Alpha is a wish: an image of another type, or one without the attribute, keeps the float or
    // colour node chosen above.
    if (alpha && imageType != nullptr && imageType->getInt() == ldrRgbaImageType)
        type = NT_TEX_ALPHAIMAGE;
    Node* node = pin.createNode(type, evaluateNoFlush, "", false, true, {0, 0});
    if (node == nullptr)
        return nullptr;
    const std::string path = file.toString();
    AttributeValue& fileName = node->attributes().valueById(A_FILENAME);
    fileName.setString(path.c_str());
    // The value is changed in place, so it has to be marked dirty and noted in the container by
    // hand, before evaluate() runs.
    fileName.dirty = true;
    node->attributes().noteWrite(fileName);
    node->evaluate(false);
    if (NodePin* powerPin = node->findPin(P_POWER))
        powerPin->writeFloat(power, evaluateNoFlush);
    // Changed only on success. The path is absolute, so a later lookup of the same string is
    // settled by the first step of findImageFile().
    name = path;
    return node;
}
