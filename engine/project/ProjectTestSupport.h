#pragma once
// Test helpers of the project layer: a private temporary folder and a collector of log lines
// (messages included, which become log lines while it collects).

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "base/FileName.h"
#include "base/MessageBox.h"
#include "nodes/NodesTestSupport.h"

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

// The node system's line collector, with messages turned into log lines meanwhile.
class LogCapture
{
public:
    LogCapture() : previousMode(messageMode()) { setMessageMode(1); }
    ~LogCapture() { setMessageMode(previousMode); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static std::vector<std::string>& lines() { return NodesTestLog::lines(); }
    static bool contains(const std::string& text) { return NodesTestLog::contains(text); }

private:
    int previousMode;
    NodesTestLog collector;
};
} // namespace projectTest
