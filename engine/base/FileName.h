#pragma once
// The engine's own path value: a list of parts plus an absolute flag. It accepts '/' and '\\'
// as separators, folds ".." while it is built, compares parts ignoring ASCII case and always
// writes '/'. It becomes a juce::File only at the moment the file system is touched.

#include <string>
#include <vector>

namespace juce { class File; }
namespace boost { namespace filesystem { class path; } }

class FileName
{
public:
    FileName() = default;
    FileName(const char* text); // NOLINT: texts convert to names implicitly, as paths do
    FileName(const std::string& text);
    FileName(const FileName& base, const FileName& relative);

    void assign(const char* text);
    void clear();
    void append(const FileName& other);

    bool isAbsolute() const { return mAbsolute; }
    bool isEmpty() const { return !mAbsolute && mTokens.empty(); }
    const std::vector<std::string>& tokens() const { return mTokens; }

    std::string toString() const;
    std::string toRelativeString() const;
    std::string parentDirectoryString() const;
    std::string root() const { return std::string(); }
    std::string fileName() const;
    FileName leafName() const;
    FileName parentDirectory() const;

    std::string suffix(bool lowerCase = false) const;
    void setSuffix(const std::string& suffix);
    void insertBeforeSuffix(const char* text);

    // Rewrites this name relative to base; false (name unchanged) when one is absolute and
    // the other is not.
    bool makeRelativeTo(const FileName& base);

    boost::filesystem::path toFilesystemPath() const;
    juce::File toJuceFile() const;
    bool exists() const;
    bool existsAsFile() const;
    bool existsAsDirectory() const;
    bool createDirectory() const;

    void dump() const;

    bool operator==(const FileName& other) const;
    bool operator!=(const FileName& other) const { return !(*this == other); }
    bool operator<(const FileName& other) const;

private:
    void appendPart(const std::string& part);
    void normalize();

    bool mAbsolute = false;
    std::vector<std::string> mTokens;
};

// Compare plain file-name texts byte by byte with 'A'-'Z' folded to 'a'-'z'.
bool equalsIgnoringCase(const std::string& a, const std::string& b);
bool lessIgnoringCase(const std::string& a, const std::string& b);

// A name usable as one file name: path and wildcard characters become '_', and surrounding
// white space goes.
std::string makeFileSafeName(const std::string& name);

// Percent-escapes the characters that file systems or URLs treat specially; unescaping an
// escaped text gives the text back.
std::string escapeFileNameText(const std::string& text);
std::string unescapeFileNameText(const std::string& text);
