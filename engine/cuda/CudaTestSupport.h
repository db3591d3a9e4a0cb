#pragma once
// Test support for the device layer: a fixture that puts the CPU driver back to a fresh start,
// collects the log lines written meanwhile and checks that nothing of the driver's was left
// alive.

#include "base/Log.h"
#include "cuda/CudaDevice.h"
#include "cuda/standin/DriverControl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace cudaTest {

inline std::mutex& linesLock()
{
    static std::mutex lock;
    return lock;
}

inline std::vector<std::string>& capturedLines()
{
    static std::vector<std::string> lines;
    return lines;
}

inline void captureLine(const char* line)
{
    std::lock_guard<std::mutex> guard(linesLock());
    capturedLines().emplace_back(line);
}

class DriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cudaStandIn::reset();
        clearLines();
        ASSERT_TRUE(Log::addCallback(captureLine));
        // As the engine's start sets it.
        cudaStandIn::setMessageSink([](const std::string& line) { Log::error("%s", line.c_str()); });
    }

    void TearDown() override
    {
        Log::removeCallback(captureLine);
        if (checkLeaks)
        {
            EXPECT_THAT(cudaStandIn::leaks(), ::testing::IsEmpty());
        }
        cudaStandIn::reset();
    }

    static void clearLines()
    {
        std::lock_guard<std::mutex> guard(linesLock());
        capturedLines().clear();
    }

    static std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> guard(linesLock());
        return capturedLines();
    }

    static int countLinesContaining(const std::string& text)
    {
        int count = 0;
        for (const std::string& line : lines())
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    // The captured lines that contain the text, in order.
    static std::vector<std::string> linesContaining(const std::string& text)
    {
        std::vector<std::string> found;
        for (const std::string& line : lines())
            if (line.find(text) != std::string::npos)
                found.push_back(line);
        return found;
    }

    bool checkLeaks = true;
};

// A device bound to the calling thread with the 5.2 module loaded, released in reverse order.
class BoundDevice
{
public:
    explicit BoundDevice(int handle = 0, std::uint32_t index = 0) : device(handle, index) {}
    ~BoundDevice()
    {
        device.unloadModule();
        device.unbindFromThread();
    }

    bool bindAndLoad(const std::string& image)
    {
        return device.bindToThread() && device.loadModule(image.data());
    }

    CudaDevice device;
};

} // namespace cudaTest
