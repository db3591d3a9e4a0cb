// A test of the host with its own session on the virtual clock; a broken host rule fails it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "c4d.h"
#include "testing/HostSession.h"

namespace hosttest {

// What a shell command prints (standard output only).
inline std::string runAndRead(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r"))
    {
        char buf[256];
        while (fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    return out;
}

// Pixels of two PNGs of one size agree within tol on each channel, except at most a few.
inline ::testing::AssertionResult imagesClose(const Filename& actual, const Filename& golden, Int32 tol)
{
    AutoAlloc<BaseBitmap> a, g;
    if (a->Init(actual) != IMAGERESULT_OK || g->Init(golden) != IMAGERESULT_OK)
        return ::testing::AssertionFailure() << "cannot read " << golden.GetString().GetStdString();
    if (a->GetBw() != g->GetBw() || a->GetBh() != g->GetBh())
        return ::testing::AssertionFailure() << "size " << a->GetBw() << "x" << a->GetBh() << ", golden " << g->GetBw() << "x" << g->GetBh();
    Int32 off = 0;
    for (Int32 y = 0; y < a->GetBh(); ++y)
        for (Int32 x = 0; x < a->GetBw(); ++x)
        {
            UInt16 p[3], q[3];
            a->GetPixel(x, y, &p[0], &p[1], &p[2]);
            g->GetPixel(x, y, &q[0], &q[1], &q[2]);
            for (int c = 0; c < 3; ++c)
                if (std::abs(Int32(p[c]) - Int32(q[c])) > tol)
                {
                    ++off;
                    break;
                }
        }
    // Antialiased edges may move by a shade between library builds.
    if (off > a->GetBw() * a->GetBh() / 200)
        return ::testing::AssertionFailure() << off << " pixels differ by more than " << tol;
    return ::testing::AssertionSuccess();
}

inline HostSessionOptions failingOnViolations()
{
    HostSessionOptions o;
    o.virtualClock = true;
    o.onViolation = [](const std::string& what) { ADD_FAILURE() << "host rule broken: " << what; };
    return o;
}

class HostTest : public ::testing::Test
{
protected:
    std::unique_ptr<HostSession> session = std::make_unique<HostSession>(failingOnViolations());

    bool consoleHasPrefix(const std::string& prefix) const
    {
        for (const std::string& l : session->console())
            if (l.compare(0, prefix.size(), prefix) == 0)
                return true;
        return false;
    }
};

} // namespace hosttest
