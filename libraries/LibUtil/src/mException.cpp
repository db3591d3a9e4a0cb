/*
 * Logs an exception's message while constructing it from text, so an error line exists even if a
 * handler later swallows the exception. Failed checks arrive through throwCheckFailure, which
 * builds their text first and then throws.
 */
#include "LibUtil/src/mException.h"

#include "LibUtil/src/mLogger.h"

namespace mExceptionDetail {
const char kUnit[] = "libraries/LibUtil/src/mException";
}

mException::mException(const mString& message) : message_(message)
{
    mLogger::instance()->log("ERROR", mExceptionDetail::kUnit, __LINE__, "mException: %s", message_.c_str());
}

mException::mException(const char* message) : message_(message)
{
    mLogger::instance()->log("ERROR", mExceptionDetail::kUnit, __LINE__, "mException: %s", message_.c_str());
}

mString mException::checkText(int line, const char* file, const char* condition)
{
    mStringBuilder text(256);
    // The number beside each literal is its length in characters and has to change together with
    // the text.
    text.append(mStringRef("Assert failure line ", 20));
    text.appendInt32(line);
    text.append(mStringRef(", file '", 8));
    text.appendChars(file ? file : "", -1);
    text.append(mStringRef("': ", 3));
    text.appendChars(condition ? condition : "", -1);
    text.append(mStringRef("\n\nMessage:\n", 11));
    return text.toString();
}

void mException::throwCheckFailure(int line, const char* file, const char* condition)
{
    throw mException(checkText(line, file, condition));
}
