#include "ui/XErrorHandler.h"

#include <dlfcn.h>

namespace {

// Xlib's types, opaque here: the toolkit loads the library at run time and so do we.
using ErrorHandler = int (*)(void* display, void* event);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler handler);

struct InstalledHandler
{
    void* library = nullptr;
    SetErrorHandler setHandler = nullptr;
    ErrorHandler previous = nullptr;
};

InstalledHandler installed;

int ignoreError(void*, void*)
{
    return 0;
}

} // namespace

bool installXErrorHandler()
{
    if (installed.library != nullptr)
        return true;
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
    if (library == nullptr)
        return false;
    auto setHandler = reinterpret_cast<SetErrorHandler>(dlsym(library, "XSetErrorHandler"));
    if (setHandler == nullptr)
    {
        dlclose(library);
        return false;
    }
    installed = {library, setHandler, setHandler(&ignoreError)};
    return true;
}

void removeXErrorHandler()
{
    if (installed.library == nullptr)
        return;
    installed.setHandler(installed.previous);
    dlclose(installed.library);
    installed = {};
}
