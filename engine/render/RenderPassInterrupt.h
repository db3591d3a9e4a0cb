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
};
