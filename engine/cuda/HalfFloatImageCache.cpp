/*
 * Converts float image bytes to half floats once per source array and hands the result out as
 * counted leases. The map is keyed by the source array's address: lease() raises the use count of
 * an entry it finds, or converts and inserts a new one with one use. A Lease gives its use back
 * through release() when it is reset, overwritten or destroyed, and the entry goes when its count
 * reaches zero. One mutex guards the map, the counts and the conversion counter. A Lease keeps a
 * plain pointer to its cache, so the cache must outlive every non-empty lease.
 */
#include "cuda/HalfFloatImageCache.h"

#include "base/HalfFloat.h"
#include "base/Log.h"
#include "base/NeverDestroyed.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

HalfFloatImageCache::Lease::Lease(HalfFloatImageCache* owner, const ConstRefArray<unsigned char>* key,
                                  ImagePixels pixels)
    : cache(owner), source(key), halfPixels(std::move(pixels))
{
}

HalfFloatImageCache::Lease::Lease(Lease&& other) noexcept
    : cache(std::exchange(other.cache, nullptr)), source(std::exchange(other.source, nullptr)),
      halfPixels(std::move(other.halfPixels))
{
}

HalfFloatImageCache::Lease& HalfFloatImageCache::Lease::operator=(Lease&& other) noexcept
{
    if (this != &other)
    {
        // Gives back the use held so far before taking over the other one; otherwise the old
        // entry's count could never return to zero.
        reset();
        cache = std::exchange(other.cache, nullptr);
        source = std::exchange(other.source, nullptr);
        halfPixels = std::move(other.halfPixels);
    }
    return *this;
}

HalfFloatImageCache::Lease::~Lease()
{
    reset();
}

void HalfFloatImageCache::Lease::reset()
{
    halfPixels.reset();
    if (cache != nullptr)
        cache->release(source);
    // Cleared so that a second reset, such as the one in the destructor, does not give the same
    // use back twice.
    cache = nullptr;
    source = nullptr;
}

HalfFloatImageCache& HalfFloatImageCache::shared()
{
    // Device uploads lease from it until the library's stop at process exit has joined them.
    static NeverDestroyed<HalfFloatImageCache> instance;
    return *instance;
}

HalfFloatImageCache::Lease HalfFloatImageCache::lease(const ImagePixels& floatPixels)
{
    if (!floatPixels)
        return {};
    std::lock_guard<std::mutex> guard(lock);
    const auto found = entries.find(floatPixels.get());
    if (found != entries.end())
    {
        ++found->second.uses;
        return Lease(this, floatPixels.get(), found->second.half);
    }
    // Runs with the lock held: a second thread asking for the same pixels waits, then finds the
    // entry instead of converting again.
    ImagePixels half = convert(*floatPixels);
    if (!half)
        return {};
    ++conversions;
    entries[floatPixels.get()] = Entry{floatPixels, half, 1};
    return Lease(this, floatPixels.get(), std::move(half));
}

void HalfFloatImageCache::release(const ConstRefArray<unsigned char>* key)
{
    // The source reference may be the last one: drop it outside the lock.
    Entry dropped;
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto found = entries.find(key);
        // An early return leaves dropped empty; only the last use moves the entry out for
        // destruction after the guard.
        if (found == entries.end() || --found->second.uses > 0)
            return;
        dropped = std::move(found->second);
        entries.erase(found);
    }
}

std::size_t HalfFloatImageCache::entryCount() const
{
    std::lock_guard<std::mutex> guard(lock);
    return entries.size();
}

int HalfFloatImageCache::useCount(const ImagePixels& floatPixels) const
{
    std::lock_guard<std::mutex> guard(lock);
    const auto found = entries.find(floatPixels.get());
    return found == entries.end() ? 0 : found->second.uses;
}

std::size_t HalfFloatImageCache::conversionCount() const
{
    std::lock_guard<std::mutex> guard(lock);
    return conversions;
}

ImagePixels HalfFloatImageCache::convert(const ConstRefArray<unsigned char>& floatPixels)
{
    const std::size_t values = floatPixels.size() / sizeof(float);
    const std::size_t bytes = values * sizeof(half);
    // A source shorter than one float gives zero bytes, yet still gets a block and a non-null copy
    // of size 0.
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[std::max<std::size_t>(bytes, 1)]);
    if (!block)
    {
        Log::error("Could not allocate %zu bytes for the half-float copy of an image", bytes);
        return {};
    }
    // The pixel bytes carry no float type: convert through aligned float and half buffers.
    constexpr std::size_t chunk = 1024;
    float in[chunk];
    half out[chunk];
    for (std::size_t done = 0; done < values; done += chunk)
    {
        // The last step may be shorter: 3000 values are converted as 1024, 1024 and 952.
        const std::size_t count = std::min(chunk, values - done);
        std::memcpy(in, floatPixels.data() + done * sizeof(float), count * sizeof(float));
        floatToHalf(out, in, count);
        std::memcpy(block.get() + done * sizeof(half), out, count * sizeof(half));
    }
    return ImagePixels(new (std::nothrow) ConstRefArray<unsigned char>(std::move(block), bytes, bytes));
}
