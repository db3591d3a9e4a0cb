// A test of the host with its own session on the virtual clock; a broken host rule fails it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "testing/HostSession.h"

namespace hosttest {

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
