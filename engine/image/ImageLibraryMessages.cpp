/*
 * Turns the messages of libtiff and FreeImage into lines of our log, or drops them, as one shared
 * switch says. The handlers are installed while static objects are initialised; a later call sets
 * the same three again.
 */
#include "image/ImageLibraryMessages.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include <FreeImage.h>
#include <tiffio.h>

#include "base/Log.h"

namespace imageLibraryMessagesDetail
{
constexpr const char* prefix = "imageLib";

#ifdef NDEBUG
// Initialised as a constant, so it holds its value before the routing at load can let a message
// in.
std::atomic<bool> logged {false};
#else
std::atomic<bool> logged {true};
#endif

void fromTiff(const char* module, const char* format, va_list arguments)
{
    if (!logged.load(std::memory_order_relaxed) || !format)
        return;
    char text[1024];
    // Messages of more than 1023 characters are cut, and the text still ends in a null.
    std::vsnprintf(text, sizeof text, format, arguments);
    Log::prefixed(prefix, "libtiff %s: %s", module ? module : "", text);
}

void fromFreeImage(FREE_IMAGE_FORMAT format, const char* message)
{
    if (!logged.load(std::memory_order_relaxed) || !message)
        return;
    const char* formatName = FreeImage_GetFormatFromFIF(format);
    Log::prefixed(prefix, "FreeImage %s: %s", formatName ? formatName : "", message);
}

// Before any image is read, whoever reads it: the plug-in's host reads its icons through the
// same libraries.
const bool routedAtLoad = (routeImageLibraryMessages(), true);
} // namespace imageLibraryMessagesDetail

void routeImageLibraryMessages()
{
    using namespace imageLibraryMessagesDetail;
    TIFFSetErrorHandler(fromTiff);
    TIFFSetWarningHandler(fromTiff);
    FreeImage_SetOutputMessage(fromFreeImage);
}

void setImageLibraryMessagesLogged(bool value)
{
    imageLibraryMessagesDetail::logged.store(value, std::memory_order_relaxed);
}
