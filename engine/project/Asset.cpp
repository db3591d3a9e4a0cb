#include "project/Asset.h"

#include <algorithm>
#include <array>
#include <cctype>

#include <juce_cryptography/juce_cryptography.h>

#include "base/Gzip.h"
#include "base/Utf8Text.h"

namespace assetDetail
{
// The kinds of file whose content is worth compressing; compared exactly, case included.
constexpr std::array<const char*, 5> compressibleExtensions = {".txt", ".csv", ".obj", ".abc", ".psd"};

// The digests pull their input 64 or 512 bytes at a time; read unbuffered, a file source
// would cost a system call for each of those pieces.
constexpr int digestReadBufferBytes = 1 << 18;

// Reads the whole stream from its start and leaves it there again.
template <typename Digest>
juce::String digestOf(juce::InputStream& stream)
{
    stream.setPosition(0);
    juce::String hex;
    {
        juce::BufferedInputStream buffered(stream, digestReadBufferBytes);
        hex = Digest(buffered, stream.getTotalLength()).toHexString().toLowerCase();
    }
    stream.setPosition(0);
    return hex;
}
} // namespace assetDetail

Asset::Asset(const std::string& name, NodeItem* firstUser, std::shared_ptr<juce::InputStream> stream)
    : source(std::move(stream)), assetName(name), assetUsers{firstUser}
{
    if (source)
        return;
    auto file = std::make_shared<juce::FileInputStream>(juce::File(utf8ToJuceString(name.c_str())));
    if (file->openedOk())
        source = std::move(file);
    else
    {
        // Read as empty content, but marked: the upload fails it instead of sending nothing.
        source = std::make_shared<juce::MemoryInputStream>(nullptr, 0, false);
        readable = false;
    }
}

Asset::Asset() = default;

Asset::~Asset() = default;

std::shared_ptr<juce::InputStream> Asset::sourceStream()
{
    return source;
}

uint64_t Asset::sourceSize()
{
    const std::shared_ptr<juce::InputStream> stream = sourceStream();
    return stream ? uint64_t(std::max<juce::int64>(0, stream->getTotalLength())) : 0;
}

uint64_t Asset::uploadSize()
{
    const std::shared_ptr<juce::InputStream> stream = uploadStream();
    return stream ? uint64_t(std::max<juce::int64>(0, stream->getTotalLength())) : 0;
}

bool Asset::isCompressible() const
{
    if (assetName.empty())
        return true;
    const size_t dot = assetName.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string extension = assetName.substr(dot);
    return std::any_of(assetDetail::compressibleExtensions.begin(), assetDetail::compressibleExtensions.end(),
                       [&](const char* known) { return extension == known; });
}

std::shared_ptr<juce::InputStream> Asset::uploadStream()
{
    std::lock_guard<std::mutex> prepareGuard(prepareLock);
    if (upload)
        return upload;
    std::shared_ptr<juce::InputStream> stream = sourceStream();
    if (!stream)
        return nullptr;
    // Nothing is sent as nothing: a gzip stream of no bytes would still be 20 bytes long.
    if (isCompressible() && stream->getTotalLength() > 0)
    {
        compressed = std::make_shared<juce::MemoryBlock>();
        bool ok = false;
        {
            juce::MemoryOutputStream output(*compressed, false);
            std::lock_guard<std::mutex> streamGuard(streamLock);
            stream->setPosition(0);
            ok = gzipStream(*stream, output);
            stream->setPosition(0);
        }
        if (ok)
            upload = std::make_shared<juce::MemoryInputStream>(*compressed, false);
        else
        {
            compressed.reset();
            upload = stream;
        }
    }
    else
        upload = stream;
    const double sourceLength = double(stream->getTotalLength());
    const double uploadLength = double(upload->getTotalLength());
    // Empty content counts as sent in full.
    ratio = uploadLength > 0.0 ? float(sourceLength / uploadLength) : 1.0f;
    return upload;
}

float Asset::compressionRatio() const
{
    return ratio.load();
}

bool Asset::isCompressed()
{
    uploadStream();
    std::lock_guard<std::mutex> prepareGuard(prepareLock);
    return compressed != nullptr && upload != nullptr;
}

std::string Asset::md5()
{
    const std::shared_ptr<juce::InputStream> stream = uploadStream();
    std::lock_guard<std::mutex> streamGuard(streamLock);
    if (md5Hex.empty() && stream)
        md5Hex = assetDetail::digestOf<juce::MD5>(*stream).toStdString();
    return md5Hex;
}

std::string Asset::sha256()
{
    std::lock_guard<std::mutex> streamGuard(streamLock);
    if (sha256Hex.empty())
        if (const std::shared_ptr<juce::InputStream> stream = sourceStream())
            sha256Hex = assetDetail::digestOf<juce::SHA256>(*stream).toStdString();
    return sha256Hex;
}

void Asset::releaseStreams()
{
    std::lock_guard<std::mutex> prepareGuard(prepareLock);
    std::lock_guard<std::mutex> streamGuard(streamLock);
    upload.reset();
    compressed.reset();
    source.reset();
}

std::string Asset::lowerCaseExtension(const std::string& name)
{
    const size_t slash = name.rfind('/');
    const std::string lastPart = slash == std::string::npos ? name : name.substr(slash + 1);
    const size_t dot = lastPart.rfind('.');
    if (dot == std::string::npos)
        return std::string();
    std::string extension = lastPart.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

std::string Asset::contentAddressedName()
{
    return sha256() + lowerCaseExtension(assetName);
}
