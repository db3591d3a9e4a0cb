#pragma once
// A decoded image file for image texture nodes, read from disk or a package entry as mono or
// colour ("mono" and "rgba" are two cache items of one file). It also saves an image a node
// holds in memory, as EXR for HDR pixels and PNG otherwise.

#include <cstddef>
#include <string>

#include <juce_core/juce_core.h>

#include "image/ImageTypeInfo.h"
#include "nodes/RefCounter.h"
#include "project/FileData.h"

class ImageBuffer;
class NodeItem;

class FileImage : public FileData
{
public:
    // Without settings the cached item of (reference, channels) when there is one; with
    // settings always a fresh read that takes those settings first. Null when the file cannot
    // be read (a regular file of at most maxImageFileBytes) or decoded, or may not be read for
    // the requesting item (FileData::mayRead).
    static RefPtr<FileImage> get(const FileReference& reference, int32_t channels,
                                 const AttributeContainer* settings = nullptr, const NodeItem* requester = nullptr);
    // A new, unregistered item for saving the node's image; fileName becomes the node's name
    // made safe, with ".exr" for HDR types and ".png" otherwise. A null node is the null node.
    static RefPtr<FileImage> createForSave(const NodeItem* node, std::string& fileName);
    static std::string channelsVariant(int32_t channels) { return channels == 1 ? "mono" : "rgba"; }

    FileImage(const FileReference& reference, int32_t channels);

    bool isMediaFile() const override { return true; }
    void loadContent(ProgressCallback callback, void* userData) override;
    bool saveContent(std::ostream& out, ProgressCallback callback, void* userData) override;
    bool isValid() const override;

    const juce::MemoryBlock& encodedData() const { return encoded; }
    int32_t channels() const { return requestedChannels; }

private:
    int32_t requestedChannels;
    juce::MemoryBlock encoded;
};

// Fills the image attributes of a container from a decoded image, moving its pixels.
void storeImageAttributes(AttributeContainer& attributes, ImageBuffer& image);
// Decodes built-in image bytes as colour into the node's image attributes; undecodable bytes
// change nothing. A null node is the null node.
void setImageFromMemory(NodeItem* node, const void* data, size_t size);
