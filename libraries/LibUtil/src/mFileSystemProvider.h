#pragma once
// Opening paths: a path "scheme://rest" goes to the provider registered under the scheme, a
// relative path to the default provider when there is one, and anything else to the file system.

#include <cstdint>

#include "LibUtil/src/mFolderEnumerator.h"
#include "LibUtil/src/mRefCounted.h"
#include "LibUtil/src/mStream.h"
#include "LibUtil/src/mString.h"

class mFileSystemProvider : public mRefCountedV
{
public:
    // A new stream or enumerator with one reference for the caller, or null.
    virtual mStream* openStream(const char* path, uint32_t flags) = 0;
    virtual mFolderEnumerator* openFolderEnumerator(const char* path, uint32_t flags) = 0;
};

// A new stream with one reference for the caller, or null.
mStream* mOpenStream(const char* path, uint32_t flags);
mFolderEnumerator* mOpenFolderEnumerator(const char* path, uint32_t flags);

// The provider registered under the scheme (the default one for the empty scheme), with one
// reference for the caller, or null.
mFileSystemProvider* mFindFileSystemProvider(const mString& scheme);
// Takes over the caller's reference; the empty scheme sets the default provider. A null
// provider removes the registration.
void mRegisterFileSystemProvider(mFileSystemProvider* provider, const mString& scheme);
