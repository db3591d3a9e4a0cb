#pragma once
// What the image file tests share: a scratch folder per test and the command-line checkers
// (exrheader, pngcheck) that read our files independently.

#include <cstdio>
#include <cstdlib>
#include <string>

#include <juce_core/juce_core.h>

#include "base/FileName.h"

namespace imageFileTest
{

// A fresh folder, removed with everything in it when the test ends.
class ScratchFolder
{
public:
    // mkdtemp names and creates the folder in one step: tests running in parallel processes
    // never share one.
    ScratchFolder() : folder(makeFolder()) {}
    ~ScratchFolder() { folder.deleteRecursively(); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    FileName file(const std::string& name) const
    {
        return FileName(folder.getChildFile(name).getFullPathName().toStdString());
    }

private:
    juce::File folder;

    static juce::File makeFolder()
    {
        std::string pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                  .getChildFile("zizuza_image_test_XXXXXX")
                                  .getFullPathName()
                                  .toStdString();
        return juce::File(mkdtemp(pattern.data()) != nullptr ? pattern : std::string());
    }
};

inline bool haveTool(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string commandOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[512];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

} // namespace imageFileTest
