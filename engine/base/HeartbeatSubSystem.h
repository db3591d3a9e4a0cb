#pragma once
// A part of the application that a watchdog can ask whether it still responds: it answers
// once it could take its own lock, so a subsystem stuck in a deadlock never answers.

class HeartbeatSubSystem
{
public:
    virtual bool heartbeat() = 0;

protected:
    ~HeartbeatSubSystem() = default;
};
