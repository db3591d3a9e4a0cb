#pragma once
// A client call's hold on the render engine's render target. The calls of the exported interface
// that any thread may make work on the target without the edit lock (the change manager's lock),
// so that a statistics poll or an image lend never waits for an edit; a hold keeps the target from
// being deleted under them. The engine's stop (stopRendering, the engine's destruction) lets no
// new hold begin, waits until the holds of other threads have ended and only then deletes the
// target. A hold taken while the thread already has one joins it.
//
// Lock order: the edit lock before a hold (the stop takes the edit lock first, then waits for the
// holds), a hold before the engine's and the target's mutexes. A holder never waits for the edit
// lock, and a thread that holds one never stops the engine.

class RenderEngine;
class RenderTarget;

class RenderTargetHold
{
public:
    // The engine's target, created when none exists unless told otherwise; null then.
    explicit RenderTargetHold(RenderEngine& engine, bool createWhenMissing = true);
    ~RenderTargetHold();
    RenderTargetHold(const RenderTargetHold&) = delete;
    RenderTargetHold& operator=(const RenderTargetHold&) = delete;

    RenderTarget* get() const { return held; }
    RenderTarget& target() const { return *held; }

    static bool heldByThisThread();

    // Held by the engine's stop around the target's deletion: no hold begins while it lives, and
    // its construction waits until no other thread holds the target.
    class Clearance
    {
    public:
        Clearance();
        ~Clearance();
        Clearance(const Clearance&) = delete;
        Clearance& operator=(const Clearance&) = delete;
    };

private:
    void begin();
    void end();

    RenderTarget* held = nullptr;
};
