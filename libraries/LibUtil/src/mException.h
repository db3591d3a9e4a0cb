#pragma once
// The base library's one exception. Failed internal checks throw it with the text
// "Assert failure line <n>, file '<unit>': <condition>" followed by an empty message.

#include "LibUtil/src/mString.h"

class mException
{
public:
    explicit mException(const mString& message);
    explicit mException(const char* message);
    const mString& message() const { return message_; }

    // The text a failed check carries.
    static mString checkText(int line, const char* file, const char* condition);
    [[noreturn]] static void throwCheckFailure(int line, const char* file, const char* condition);

private:
    mString message_;
};

class mQueueEmptyException : public mException
{
public:
    using mException::mException;
};

// unit: the source unit's path below the repository, such as "libraries/LibComp/src/mFastCodecWriter".
#define M_CHECK(condition, unit) M_CHECK_TEXT(condition, unit, #condition)
// The same, naming the condition with a text of its own (the codec's checks keep their
// established condition texts).
#define M_CHECK_TEXT(condition, unit, text)                                                        \
    do                                                                                             \
    {                                                                                              \
        if (!(condition))                                                                          \
            mException::throwCheckFailure(__LINE__, unit, text);                                   \
    } while (0)
