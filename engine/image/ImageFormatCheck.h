#pragma once
// Whether bytes from outside are the format the image library takes them for, before any of
// its decoders sees them. The library guesses a format from a few bytes, and its decoders trust
// the headers they read: a TARGA whose id field runs past the end of the file made one allocate
// minus one bytes and crash. Each format that we let through has its signature and the header
// fields its decoder sizes things by checked here, and the structure after the header is checked
// or rewritten before the decoder sees it (ImageSizeClaim.h, and the checks each format's files
// name); formats without a signature that can be checked, and decoders that parse structure not
// checked here, are refused outright.

#include <cstddef>
#include <string>

// Empty when the bytes may go to the library's decoder for the format; otherwise why not, for
// the refusal's line.
std::string imageFormatRefusal(int imageLibraryFormat, const void* bytes, size_t size);
