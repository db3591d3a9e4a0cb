// Pairs of numbers in [0, 1) that fill the unit square evenly: each run of 64 pairs puts one
// pair in each cell of an 8 x 8 grid, in an order and at places drawn from the seed. Our own
// sequence: the same seed gives the same pairs.
#pragma once

#include "HostTypes.h"

class Stratified2DRandom
{
public:
    static Stratified2DRandom* Alloc() { return new Stratified2DRandom(); }
    static void Free(Stratified2DRandom*& r)
    {
        delete r;
        r = nullptr;
    }
    // Seeds the sequence; with reset it starts again at its first pair.
    Bool Init(Int32 initialValue, Bool reset);
    Bool GetNext(Float* xr, Float* yr);

private:
    UInt64 next64();

    UInt64 state_ = 0;
    Int32 cell_ = 0;
    Int32 order_[64] = {};
};
