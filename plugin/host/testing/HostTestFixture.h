// A test of the host with its own session on the virtual clock; a broken host rule fails it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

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
