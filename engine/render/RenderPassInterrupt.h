#pragma once
// What long kernel launches ask between two launches: whether to go on. The render thread
// answers, serving waiting picks on the way, so a pick or a restart never waits for more than
// one launch.

class RenderPassInterrupt
{
public:
    virtual ~RenderPassInterrupt() = default;
    // False when the batch must stop now.
    virtual bool shouldContinue() = 0;
    // True once the batch in flight is to be dropped (a restart or the thread's end). Asked without
    // locks from any thread: the CPU driver's workers ask it between the blocks of a launch, so a
    // restart need not wait for the launch to end.
    virtual bool batchAbandoned() const { return false; }
};
