/*
 * Decides for each path whether a registered provider or the file system opens it. Providers live
 * in one process-wide registry guarded by a mutex. A lookup takes its own reference under the
 * lock, and the provider is called after the lock is released, so it can use the registry itself
 * and survives being replaced during the call.
 */
#include "LibUtil/src/mFileSystemProvider.h"

#include <vector>

#include "LibUtil/src/mFileStream.h"
#include "LibUtil/src/mMutex.h"

namespace mFileSystemProviderDetail {

struct Registry
{
    mMutex mutex;
    mRef<mFileSystemProvider> defaultProvider;
    struct Entry
    {
        mString scheme;
        mRef<mFileSystemProvider> provider;
    };
    std::vector<Entry> entries;
};

Registry& registry()
{
    // Built at first use, so code that registers providers during static initialization finds it
    // ready.
    static Registry instance;
    return instance;
}

enum class Route { File, Default, Scheme };

// Which way a path opens; for Scheme, the scheme's name.
Route routeFor(const mString& path, mString& scheme)
{
    const int32_t colon = path.find(':');
    if (colon < 0)
    {
        // "/a" and "\a" go to the file system; "a/b" and the empty path go to the default
        // provider.
        const char first = path.length() > 0 ? path.c_str()[0] : 0;
        return (first == '/' || first == '\\') ? Route::File : Route::Default;
    }
    if (colon + 2 < path.length() && path.c_str()[colon + 1] == '/' && path.c_str()[colon + 2] == '/')
    {
        scheme = path.substring(0, colon);
        return Route::Scheme;
    }
    return Route::File;
}

// The provider a path goes to, holding a reference for the length of the call, or null.
mRef<mFileSystemProvider> providerFor(const char* path)
{
    mString scheme;
    switch (routeFor(mString(path), scheme))
    {
    case Route::File: return {};
    case Route::Default: return mRef<mFileSystemProvider>::adopt(mFindFileSystemProvider(mString()));
    case Route::Scheme:
        // "://x" has an empty scheme, which the lookup would take as a request for the default
        // provider.
        return scheme.isEmpty() ? mRef<mFileSystemProvider>{}
                                : mRef<mFileSystemProvider>::adopt(mFindFileSystemProvider(scheme));
    }
    return {};
}

} // namespace mFileSystemProviderDetail

mFileSystemProvider* mFindFileSystemProvider(const mString& scheme)
{
    auto& registry = mFileSystemProviderDetail::registry();
    mMutexLock lock(registry.mutex);
    // The copy adds a reference and detach hands it to the caller, leaving the registry's own in
    // place.
    if (scheme.isEmpty())
        return mRef<mFileSystemProvider>(registry.defaultProvider).detach();
    for (const auto& entry : registry.entries)
        if (entry.scheme.compare(scheme) == 0)
            return mRef<mFileSystemProvider>(entry.provider).detach();
    return nullptr;
}

void mRegisterFileSystemProvider(mFileSystemProvider* provider, const mString& scheme)
{
    auto adopted = mRef<mFileSystemProvider>::adopt(provider);
    auto& registry = mFileSystemProviderDetail::registry();
    mMutexLock lock(registry.mutex);
    if (scheme.isEmpty())
    {
        registry.defaultProvider = std::move(adopted);
        return;
    }
    for (auto& entry : registry.entries)
        if (entry.scheme.compare(scheme) == 0)
        {
            // A null provider leaves the entry here with an empty reference, and lookups then
            // return null as for an unknown scheme.
            entry.provider = std::move(adopted);
            return;
        }
    registry.entries.push_back({scheme, std::move(adopted)});
}

mStream* mOpenStream(const char* path, uint32_t flags)
{
    if (!path)
        path = "";
    // A path that routes to a provider is opened by it alone; its null result stands.
    if (auto provider = mFileSystemProviderDetail::providerFor(path))
        return provider->openStream(path, flags);
    // Also reached when no provider is registered for the route; the path is then opened as it
    // stands, scheme included.
    return mFileStream_Posix::open(path, flags);
}

mFolderEnumerator* mOpenFolderEnumerator(const char* path, uint32_t flags)
{
    if (!path)
        path = "";
    if (auto provider = mFileSystemProviderDetail::providerFor(path))
        return provider->openFolderEnumerator(path, flags);
    // Never null, unlike a failed stream open: a folder that cannot be opened shows up as the
    // first next returning false.
    return new mFolderEnumerator_Posix(mString(path), flags);
}
