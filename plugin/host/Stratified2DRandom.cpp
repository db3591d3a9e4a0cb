/*
 * Visits the 64 cells of a grid in shuffled order and draws a random place inside each; the
 * shuffle and the places consume the same 64-bit state.
 */
#include "Stratified2DRandom.h"

UInt64 Stratified2DRandom::next64()
{
    // SplitMix64.
    UInt64 z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

Bool Stratified2DRandom::Init(Int32 initialValue, Bool reset)
{
    // Without reset, the current run's position and cell order stay and only later draws change.
    state_ = UInt64(UInt32(initialValue)) * 0x2545F4914F6CDD1Dull + 1;
    if (reset)
        cell_ = 0;
    return true;
}

Bool Stratified2DRandom::GetNext(Float* xr, Float* yr)
{
    if (cell_ == 0)
    {
        // A new run: the 64 cells in a shuffled order.
        for (Int32 i = 0; i < 64; ++i)
            order_[i] = i;
        for (Int32 i = 63; i > 0; --i)
        {
            const Int32 j = Int32(next64() % UInt64(i + 1));
            const Int32 t = order_[i];
            order_[i] = order_[j];
            order_[j] = t;
        }
    }
    const Int32 cell = order_[cell_];
    cell_ = (cell_ + 1) % 64;
    const auto unit = [this] { return Float(next64() >> 11) * (1.0 / 9007199254740992.0); };
    // Cell 19 is column 3, row 2, so x starts from 3/8 and y from 2/8.
    const Float x = (Float(cell % 8) + unit()) / 8.0;
    const Float y = (Float(cell / 8) + unit()) / 8.0;
    // A cell's far edge is 1.0 only by rounding; the pair stays below it.
    if (xr)
        *xr = x < 1.0 ? x : 0.9999999999999999;
    if (yr)
        *yr = y < 1.0 ? y : 0.9999999999999999;
    return true;
}
