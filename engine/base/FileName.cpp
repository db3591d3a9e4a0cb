/*
 * Turns path texts into a list of parts and an absolute flag, and back. A text enters through
 * assign, which strips a drive or host prefix, splits at separators and hands each part to
 * appendPart, where ".." cancels the part before it; normalize then drops any ".." left at the
 * front of an absolute name. Derived names edit the parts directly, and toString joins them again.
 * Equality, ordering and the free comparison functions share one case-folding compare, so they
 * agree with each other. Questions to the file system go through toJuceFile and need an absolute
 * name.
 */
#include "base/FileName.h"

#include "base/Log.h"
#include "base/Utf8Text.h"

#include <juce_core/juce_core.h>

#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <cstring>

namespace fileNameDetail {

bool isSeparator(char c) { return c == '/' || c == '\\'; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Folding is ASCII-only and independent of the process locale.
unsigned char foldAscii(char c)
{
    // Unsigned, so that UTF-8 bytes from 0x80 up sort after the ASCII letters whether or not plain
    // char is signed.
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

// Negative, zero or positive, as with strcmp. The first differing byte decides; when one text is
// the start of the other, the shorter comes first, so "ab" precedes "ABC".
int compareIgnoringCase(const std::string& a, const std::string& b)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i)
    {
        const unsigned char ca = foldAscii(a[i]);
        const unsigned char cb = foldAscii(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// A drive prefix is a Windows drive letter and its colon in front of a separator (or alone).
// On this platform ':' is an ordinary file-name character, so "a:b.png" or "1:x" stay as
// they are instead of losing their first two characters.
bool hasDrivePrefix(const char* text)
{
    // The tests run left to right and stop at the first mismatch, so text[2] is read only after a
    // ':' and never past the terminator.
    return isAsciiLetter(text[0]) && text[1] == ':' && (text[2] == '\0' || isSeparator(text[2]));
}

// "//host/rest": the host part is dropped and the rest is absolute.
const char* skipHostPrefix(const char* text)
{
    // "//" alone and "///x" have no host and come back unchanged, which leaves them to the plain
    // leading-separator rule in assign.
    if (!isSeparator(text[0]) || !isSeparator(text[1]) || text[2] == '\0' || isSeparator(text[2]))
        return text;
    const char* rest = text + 2;
    while (*rest != '\0' && !isSeparator(*rest))
        ++rest;
    // Points at the separator after the host, or at the terminator: "//host/share" gives "/share"
    // and "//x" gives "".
    return rest;
}

size_t lastDot(const std::string& part) { return part.rfind('.'); }

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Expects a character that isHexDigit accepts. 'F' folds to 'f', which gives 5 + 10 = 15.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    return foldAscii(c) - 'a' + 10;
}

// '%' is in the set itself: a literal "%2f" becomes "%252f" and so survives the round trip instead
// of turning into "/".
constexpr char escapedCharacters[] = "%\"#@,;:<>*^|?\\/";

bool isFileSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace fileNameDetail

FileName::FileName(const char* text) { assign(text); }

// Goes through c_str(), so the name ends at the first zero byte of the text.
FileName::FileName(const std::string& text) { assign(text.c_str()); }

FileName::FileName(const FileName& base, const FileName& relative) : FileName(base)
{
    append(relative);
}

void FileName::clear()
{
    mAbsolute = false;
    mTokens.clear();
}

// Null and empty text both give the empty relative name. Prefixes must go before the split, or a
// drive or host would end up as the first part.
void FileName::assign(const char* text)
{
    using namespace fileNameDetail;
    clear();
    if (text == nullptr || *text == '\0')
        return;

    if (hasDrivePrefix(text))
        text += 2;
    else
    {
        const char* rest = skipHostPrefix(text);
        if (rest != text)
        {
            // Set here because "//x" leaves no text behind, so the separator check below would not
            // see that the name is absolute.
            mAbsolute = true;
            text = rest;
        }
    }
    if (isSeparator(*text))
    {
        mAbsolute = true;
        ++text;
    }

    std::string part;
    for (const char* c = text;; ++c)
    {
        // The terminator is handled like a separator, so the last part is stored before the loop
        // ends.
        if (*c == '\0' || isSeparator(*c))
        {
            // Doubled and trailing separators produce empty parts, which are skipped: "a//b/"
            // gives a and b. A "." is kept as an ordinary part.
            if (!part.empty())
                appendPart(part);
            part.clear();
            if (*c == '\0')
                break;
        }
        else
            part += *c;
    }
    normalize();
}

// A ".." removes the last part unless there is none or it is itself an unresolved "..". For
// "a/../../b" the list goes [a], [], [..], [.., b], so parts added here leave ".." only at the
// front.
void FileName::appendPart(const std::string& part)
{
    if (part == ".." && !mTokens.empty() && mTokens.back() != "..")
        mTokens.pop_back();
    else
        mTokens.push_back(part);
}

// Looking at the first part is enough, since appendPart lets ".." gather only at the front.
// Relative names keep theirs; "/../../a" becomes "/a" with a single error line.
void FileName::normalize()
{
    if (!mAbsolute || mTokens.empty() || mTokens.front() != "..")
        return;
    Log::error("Absolute path specified, but after normalization there are still some '..' left. Removing these...");
    const auto firstKept = std::find_if(mTokens.begin(), mTokens.end(), [](const std::string& part) {
        return part != "..";
    });
    mTokens.erase(mTokens.begin(), firstKept);
}

// An absolute name replaces this one entirely. Otherwise its parts are added one by one, so a
// leading ".." climbs out of this name.
void FileName::append(const FileName& other)
{
    if (other.mAbsolute)
    {
        *this = other;
        return;
    }
    for (const std::string& part : other.mTokens)
    {
        // A ".." at the root has nowhere to go and is dropped without the error that normalize
        // would log: "/a/b" joined with "../../../c" gives "/c".
        const bool unresolvedParent = part == ".." && (mTokens.empty() || mTokens.back() == "..");
        if (unresolvedParent && mAbsolute)
            continue;
        appendPart(part);
    }
    normalize();
}

std::string FileName::toString() const
{
    // An upper bound for the reserve: one for the root and one separator for each part.
    size_t length = 1;
    for (const std::string& part : mTokens)
        length += part.size() + 1;
    std::string text;
    text.reserve(length);
    if (mAbsolute)
        text += '/';
    for (size_t i = 0; i < mTokens.size(); ++i)
    {
        if (i > 0)
            text += '/';
        text += mTokens[i];
    }
    return text;
}

// Only the flag is dropped, so "/x/y" gives "x/y"; nothing is computed against a base.
std::string FileName::toRelativeString() const
{
    FileName relative(*this);
    relative.mAbsolute = false;
    return relative.toString();
}

std::string FileName::parentDirectoryString() const { return parentDirectory().toString(); }

std::string FileName::fileName() const { return mTokens.empty() ? std::string() : mTokens.back(); }

// The result is relative even when this name is absolute, and empty when there are no parts.
FileName FileName::leafName() const
{
    FileName leaf;
    if (!mTokens.empty())
        leaf.mTokens.push_back(mTokens.back());
    return leaf;
}

FileName FileName::parentDirectory() const
{
    FileName parent(*this);
    if (!parent.mTokens.empty())
        parent.mTokens.pop_back();
    return parent;
}

// The result includes the dot and comes from the last part only: "/p.d/file" has none, while a
// part such as ".profile" is suffix as a whole.
std::string FileName::suffix(bool lowerCase) const
{
    if (mTokens.empty())
        return std::string();
    const std::string& last = mTokens.back();
    const size_t dot = fileNameDetail::lastDot(last);
    if (dot == std::string::npos)
        return std::string();
    std::string result = last.substr(dot);
    if (lowerCase)
        for (char& c : result)
            c = static_cast<char>(fileNameDetail::foldAscii(c));
    return result;
}

// The new suffix must bring its own dot, and an empty one just strips the old. Only the text from
// the last dot goes: "a.b.png" with ".exr" becomes "a.b.exr".
void FileName::setSuffix(const std::string& suffix)
{
    if (mTokens.empty())
        return;
    std::string& last = mTokens.back();
    const size_t dot = fileNameDetail::lastDot(last);
    if (dot != std::string::npos)
        last.erase(dot);
    last += suffix;
}

void FileName::insertBeforeSuffix(const char* text)
{
    if (mTokens.empty() || text == nullptr)
        return;
    std::string& last = mTokens.back();
    const size_t dot = fileNameDetail::lastDot(last);
    // Without a dot the text goes to the end: "d/a" with "_2" becomes "d/a_2".
    last.insert(dot == std::string::npos ? last.size() : dot, text);
}

bool FileName::makeRelativeTo(const FileName& base)
{
    if (mAbsolute != base.mAbsolute)
        return false;
    mAbsolute = false;
    size_t common = 0;
    while (common < mTokens.size() && common < base.mTokens.size()
           && equalsIgnoringCase(mTokens[common], base.mTokens[common]))
        ++common;
    // One ".." for each base part beyond the shared start, then the rest of this name. "/a/b/c"
    // against "/A/x" shares one part and becomes "../b/c"; equal names leave an empty relative
    // name.
    std::vector<std::string> parts(base.mTokens.size() - common, "..");
    parts.insert(parts.end(), mTokens.begin() + static_cast<std::ptrdiff_t>(common), mTokens.end());
    mTokens = std::move(parts);
    return true;
}

boost::filesystem::path FileName::toFilesystemPath() const { return boost::filesystem::path(toString()); }

juce::File FileName::toJuceFile() const
{
    if (mAbsolute)
        return juce::File(utf8ToJuceString(toString().c_str()));
    // The empty name quietly gives an empty File; only a relative name with parts is reported.
    if (!mTokens.empty())
        reportError("FileName::toJuceFile() can be called only on absolute file names");
    return juce::File();
}

bool FileName::exists() const
{
    // Checked here rather than left to toJuceFile, so that the error names the method called and
    // the empty name is reported too.
    if (!mAbsolute)
    {
        reportError("FileName::exists() can be called only on absolute file names");
        return false;
    }
    return toJuceFile().exists();
}

bool FileName::existsAsFile() const
{
    if (!mAbsolute)
    {
        reportError("FileName::existsAsFile() can be called only on absolute file names");
        return false;
    }
    return toJuceFile().existsAsFile();
}

bool FileName::existsAsDirectory() const
{
    if (!mAbsolute)
    {
        reportError("FileName::existsAsDirectory() can be called only on absolute file names");
        return false;
    }
    return toJuceFile().isDirectory();
}

bool FileName::createDirectory() const
{
    if (!mAbsolute)
    {
        reportError("FileName::createDirectory() can be called only on absolute file names");
        return false;
    }
    // JUCE creates missing parent folders as well and reports success for a folder that already
    // exists.
    return toJuceFile().createDirectory().wasOk();
}

void FileName::dump() const
{
    std::string quotedParts;
    for (const std::string& part : mTokens)
        quotedParts += " '" + part + "'";
    Log::info("'%s' ->", toString().c_str());
    Log::info("  mRoot:     '%s'", root().c_str());
    Log::info("  mAbsolute: %s", mAbsolute ? "true" : "false");
    Log::info("  mTokens:   %s", quotedParts.c_str());
    Log::info("  suffix:    '%s'", suffix(true).c_str());
}

bool FileName::operator==(const FileName& other) const
{
    // The sizes must match first, because std::equal reads one part of the other name for each
    // part of this one.
    return mAbsolute == other.mAbsolute && mTokens.size() == other.mTokens.size()
           && std::equal(mTokens.begin(), mTokens.end(), other.mTokens.begin(), equalsIgnoringCase);
}

// Relative names come first, then names with fewer parts, then the first differing part decides.
// Case is ignored as in operator==, so a map treats "/Pkg" and "/pkg" as one key.
bool FileName::operator<(const FileName& other) const
{
    if (mAbsolute != other.mAbsolute)
        return !mAbsolute;
    if (mTokens.size() != other.mTokens.size())
        return mTokens.size() < other.mTokens.size();
    for (size_t i = 0; i < mTokens.size(); ++i)
    {
        const int order = fileNameDetail::compareIgnoringCase(mTokens[i], other.mTokens[i]);
        if (order != 0)
            return order < 0;
    }
    return false;
}

bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    return fileNameDetail::compareIgnoringCase(a, b) == 0;
}

bool lessIgnoringCase(const std::string& a, const std::string& b)
{
    return fileNameDetail::compareIgnoringCase(a, b) < 0;
}

std::string makeFileSafeName(const std::string& name)
{
    std::string safe = name;
    for (char& c : safe)
        if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?')
            c = '_';
    const auto first = std::find_if_not(safe.begin(), safe.end(), fileNameDetail::isFileSpace);
    const auto last = std::find_if_not(safe.rbegin(), safe.rend(), fileNameDetail::isFileSpace).base();
    // In an all-blank text first is the end and last the beginning; the test keeps that reversed
    // range from reaching the string constructor.
    return first < last ? std::string(first, last) : std::string();
}

std::string escapeFileNameText(const std::string& text)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text)
    {
        // strchr also finds the terminator of its list, so a zero byte is excluded explicitly and
        // copied as it is.
        if (c != '\0' && std::strchr(fileNameDetail::escapedCharacters, c) != nullptr)
        {
            // A negative char would give a wrong index into the digits. '/' is 0x2f and is written
            // as "%2f".
            const auto byte = static_cast<unsigned char>(c);
            escaped += '%';
            escaped += hexDigits[byte >> 4];
            escaped += hexDigits[byte & 0xF];
        }
        else
            escaped += c;
    }
    return escaped;
}

std::string unescapeFileNameText(const std::string& text)
{
    using namespace fileNameDetail;
    std::string plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Only a well-formed escape is decoded: a stray '%' must not turn into a zero byte.
        if (text[i] == '%' && i + 2 < text.size() && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2]))
        {
            plain += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            // Skips both digits, so decoded text is not read again: "%252f" gives "%2f", not "/".
            i += 2;
        }
        else
            plain += text[i];
    }
    return plain;
}
