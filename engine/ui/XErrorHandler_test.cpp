#include "ui/XErrorHandler.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "ui/GuiTestSupport.h"

namespace xErrorHandlerTest
{

// Asks the X server about a window that does not exist and waits for its answer: an X error,
// which reaches whatever error handler Xlib has.
void queryMissingWindow()
{
    void* library = dlopen("libX11.so.6", RTLD_LAZY);
    ASSERT_NE(library, nullptr);
    using OpenDisplay = void* (*)(const char*);
    using QueryTree = int (*)(void*, unsigned long, unsigned long*, unsigned long*, unsigned long**, unsigned*);
    using Sync = int (*)(void*, int);
    using CloseDisplay = int (*)(void*);
    auto openDisplay = reinterpret_cast<OpenDisplay>(dlsym(library, "XOpenDisplay"));
    auto queryTree = reinterpret_cast<QueryTree>(dlsym(library, "XQueryTree"));
    auto sync = reinterpret_cast<Sync>(dlsym(library, "XSync"));
    auto closeDisplay = reinterpret_cast<CloseDisplay>(dlsym(library, "XCloseDisplay"));
    ASSERT_TRUE(openDisplay && queryTree && sync && closeDisplay);
    void* display = openDisplay(guiTest::VirtualDisplay::instance().displayName().c_str());
    ASSERT_NE(display, nullptr);
    unsigned long root = 0;
    unsigned long parent = 0;
    unsigned long* children = nullptr;
    unsigned count = 0;
    EXPECT_EQ(queryTree(display, 0x1ffffff, &root, &parent, &children, &count), 0);
    sync(display, 0);
    closeDisplay(display);
    dlclose(library);
}

using ErrorHandler = int (*)(void*, void*);

// Puts Xlib's own handler (which ends the process) in place and returns the one it replaces:
// the on-screen test support keeps a forgiving handler of its own for the whole process.
ErrorHandler setXlibErrorHandler(ErrorHandler handler)
{
    void* library = dlopen("libX11.so.6", RTLD_LAZY);
    if (library == nullptr)
        return nullptr;
    using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
    auto setErrorHandler = reinterpret_cast<SetErrorHandler>(dlsym(library, "XSetErrorHandler"));
    const ErrorHandler previous = setErrorHandler != nullptr ? setErrorHandler(handler) : nullptr;
    dlclose(library);
    return previous;
}

TEST(XErrorHandler, AnXErrorEndsTheProcessOnlyWithoutTheHandler)
{
    ASSERT_TRUE(guiTest::VirtualDisplay::instance().ready());
    const ErrorHandler testSupportHandler = setXlibErrorHandler(nullptr);
    // The toolkit's threads may run: the child starts afresh rather than from a fork of them.
    const std::string style = ::testing::FLAGS_gtest_death_test_style;
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(queryMissingWindow(), ::testing::ExitedWithCode(1), "BadWindow");

    ASSERT_TRUE(installXErrorHandler());
    EXPECT_TRUE(installXErrorHandler());
    queryMissingWindow();
    removeXErrorHandler();
    removeXErrorHandler();
    EXPECT_EXIT(queryMissingWindow(), ::testing::ExitedWithCode(1), "BadWindow");
    ::testing::FLAGS_gtest_death_test_style = style;
    setXlibErrorHandler(testSupportHandler);
}

} // namespace xErrorHandlerTest
