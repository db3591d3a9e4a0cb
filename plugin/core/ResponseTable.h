// The camera response curves: combo index, name and the engine's value.
#pragma once

#include <atomic>

#include "c4d.h"

struct myResponse
{
    Int32 responseId;
    String name;  // empty ends the table
};

// The first entry once the table is built, null before.
extern std::atomic<const myResponse*> responseList;

// Builds the table on the first call; the names before the first empty one, in table order.
GeDynamicArray<String> initResponseValues();
// The combo index of the engine value; -1 before the table exists or for an unknown value.
Int32 getResponseGuiIndex(Int32 responseId);
