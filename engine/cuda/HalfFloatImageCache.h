#pragma once
// Half-precision copies of HDR image pixels, shared by every device of the process: the
// texture hardware reads HDR images as half floats, and converting a large image once for all
// devices instead of once per device saves both time and host memory.

#include "nodes/ConstRefArray.h"
#include "nodes/RefCounter.h"

#include <cstddef>
#include <map>
#include <mutex>

using ImagePixels = RefPtr<ConstRefArray<unsigned char>>;

class HalfFloatImageCache
{
public:
    // One use of a half copy; the copy is dropped from the cache when its last lease ends.
    class Lease
    {
    public:
        Lease() = default;
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&& other) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease();

        // Two bytes per float of the source; null for an empty lease.
        const ImagePixels& pixels() const { return halfPixels; }
        explicit operator bool() const { return static_cast<bool>(halfPixels); }
        void reset();

    private:
        friend class HalfFloatImageCache;
        Lease(HalfFloatImageCache* owner, const ConstRefArray<unsigned char>* key, ImagePixels pixels);

        HalfFloatImageCache* cache = nullptr;
        const ConstRefArray<unsigned char>* source = nullptr;
        ImagePixels halfPixels;
    };

    // The cache that all devices share.
    static HalfFloatImageCache& shared();

    HalfFloatImageCache() = default;
    HalfFloatImageCache(const HalfFloatImageCache&) = delete;
    HalfFloatImageCache& operator=(const HalfFloatImageCache&) = delete;

    // The half copy of 32-bit float pixels (a trailing partial float is ignored), converted on
    // the first lease of these pixels. An empty lease for null pixels, or after an error line
    // when the copy cannot be allocated.
    Lease lease(const ImagePixels& floatPixels);

    std::size_t entryCount() const;
    // Leases currently held on the copy of these pixels; 0 when none is cached.
    int useCount(const ImagePixels& floatPixels) const;
    // Conversions made since the cache was created.
    std::size_t conversionCount() const;

private:
    struct Entry
    {
        ImagePixels source; // keeps the key's address from being reused while cached
        ImagePixels half;
        int uses = 0;
    };

    void release(const ConstRefArray<unsigned char>* key);
    static ImagePixels convert(const ConstRefArray<unsigned char>& floatPixels);

    mutable std::mutex lock;
    std::map<const ConstRefArray<unsigned char>*, Entry> entries;
    std::size_t conversions = 0;
};
