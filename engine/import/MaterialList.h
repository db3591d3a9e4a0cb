#pragma once
// The material slots of an imported mesh: builds the material node of a slot inside a pin of
// the mesh node, and finds the image files that the materials name as textures.

#include <cstdint>
#include <string>

#include "base/FileName.h"

class Node;
class NodePin;

class MaterialList
{
public:
    virtual ~MaterialList();

    // The material node of slot index, created in the pin; null when none is to be made.
    // The index must be below size().
    virtual Node* createMaterial(uint32_t index, NodePin& pin, bool flush) = 0;
    virtual uint32_t size() const = 0;
    // Reports a list shorter than count.
    virtual void checkCount(uint32_t count) const;

    // Tries the name as it stands, then below the texture directory, then by its leaf name in
    // the directory of the last image found; the last candidate is in found when none exists.
    bool findImageFile(const std::string& name, FileName& found);
    // A colour (or with alpha, alpha) image texture node in the pin, its power input set; on
    // success the name becomes the found path. Null when the file is missing or unreadable.
    Node* createImageTexture(NodePin& pin, std::string& name, bool alpha, float power);
    Node* createFloatImageTexture(NodePin& pin, std::string& name, bool alpha, float power);

    const FileName& lastImageDirectory() const { return lastImageFolder; }

protected:
    // Relative texture names resolve against it; empty for files inside packages.
    FileName textureDirectory;

private:
    Node* createTexture(NodePin& pin, std::string& name, bool greyscale, bool alpha, float power);

    FileName lastImageFolder;
};
