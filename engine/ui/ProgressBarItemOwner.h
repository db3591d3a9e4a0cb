#pragma once
// The work behind a progress item: what Cancel and an early quit of the message loop ask of it.
// The item never deletes its owner.

class ProgressBarItemOwner
{
public:
    // Asks the work to stop; may return before it has.
    virtual void cancel() = 0;
    // True once the work has ended, false when the time ran out first.
    virtual bool waitUntilFinished(int milliseconds) = 0;

protected:
    ~ProgressBarItemOwner() = default;
};
