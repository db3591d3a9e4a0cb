#pragma once
// Test helpers of the project layer: a private temporary folder and a collector of log lines
// (messages included, which become log lines while it collects).

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "app/FileName.h"
#include "app/Log.h"
#include "app/MessageBox.h"

namespace projectTest
{
// A folder of this test alone (mkdtemp), removed with everything in it at the end.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        std::string pattern = (boost::filesystem::temp_directory_path() / "project-test-XXXXXX").string();
        folder = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TemporaryFolder() { boost::filesystem::remove_all(folder); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    FileName file(const std::string& name) const { return FileName(folder + "/" + name); }
    FileName write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
        return file(name);
    }

    std::string folder;
};

class LogCapture
{
public:
    LogCapture() : previousMode(messageMode())
    {
        lines().clear();
        setMessageMode(1);
        Log::addCallback(&record);
    }
    ~LogCapture()
    {
        Log::removeCallback(&record);
        setMessageMode(previousMode);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> collected;
        return collected;
    }
    static bool contains(const std::string& text)
    {
        for (const std::string& line : lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    static void record(const char* line) { lines().emplace_back(line ? line : ""); }
    int previousMode;
};
} // namespace projectTest
