#pragma once
// One file of a render-cloud upload: its name, the items that use it, its content (the source
// stream) and, prepared on demand, what the upload needs: the form that is sent (gzip for a
// few text-like kinds of file), its size, the MD5 of the sent bytes, the SHA-256 of the source
// and, once stored, the render cloud's identifier. Shared between the upload's jobs, which may
// read one asset from two threads: prepareLock is always taken before streamLock.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <juce_core/juce_core.h>

class NodeItem;

class Asset
{
public:
    // Without a stream the asset reads the file the name names.
    Asset(const std::string& name, NodeItem* firstUser, std::shared_ptr<juce::InputStream> stream);
    virtual ~Asset();
    Asset(const Asset&) = delete;
    Asset& operator=(const Asset&) = delete;

    const std::string& name() const { return assetName; }
    std::vector<NodeItem*>& users() { return assetUsers; }

    virtual std::shared_ptr<juce::InputStream> uploadStream();
    // Null once the streams were released.
    virtual std::shared_ptr<juce::InputStream> sourceStream();
    virtual uint64_t sourceSize();
    virtual uint64_t uploadSize();
    virtual bool isCompressible() const;

    // False when the file could not be opened: such an asset must fail, never go up empty.
    bool isReadable() const { return readable; }
    // Source size over upload size; 1 before preparation and for empty content.
    float compressionRatio() const;
    bool isCompressed();
    std::string md5();
    std::string sha256();
    uint64_t id() const { return cloudId.load(); }
    void setId(uint64_t id) { cloudId.store(id); }
    // Digests, ratio and identifier stay.
    void releaseStreams();

    // The text from the last "." of the last path part, lower case; empty without one.
    static std::string lowerCaseExtension(const std::string& name);
    // The name the scene text uses for the asset: its SHA-256 and its lower-case extension.
    std::string contentAddressedName();

protected:
    // The empty asset a scene asset is built on.
    Asset();
    // Callers hold streamLock.
    std::shared_ptr<juce::InputStream> source;
    std::mutex streamLock;

private:
    std::string assetName;
    std::vector<NodeItem*> assetUsers;
    std::atomic<float> ratio {1.0f};
    std::string sha256Hex;
    std::string md5Hex;
    std::atomic<uint64_t> cloudId {0};
    std::shared_ptr<juce::MemoryBlock> compressed;
    std::shared_ptr<juce::InputStream> upload;
    std::mutex prepareLock;
    bool readable = true;
};
