#pragma once
// Long compile steps stop early when their caller sets a cancel byte from another thread. The
// byte only asks; nothing else is published through it, so relaxed loads suffice and the result
// of a cancelled step is discarded by the caller.

#include <atomic>
#include <cstdint>

using CancelFlag = std::atomic<uint8_t>;

class Cancelable
{
public:
    explicit Cancelable(const CancelFlag* flag = nullptr) noexcept : cancelFlag(flag) {}

    void setCancelFlag(const CancelFlag* flag) noexcept { cancelFlag = flag; }
    const CancelFlag* cancelFlagPointer() const noexcept { return cancelFlag; }
    bool isCanceled() const noexcept { return cancelFlag && cancelFlag->load(std::memory_order_relaxed) != 0; }

private:
    const CancelFlag* cancelFlag;
};
