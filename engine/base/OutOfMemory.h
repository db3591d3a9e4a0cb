#pragma once
// Memory that runs out, as the compiles meet it: an allocation that fails, or a size no container
// can take. Work that must end with a failure instead of an exception runs through this.

#include <new>
#include <stdexcept>

template <typename Work, typename Failure>
void runFailingForMemory(Work&& work, Failure&& failure)
{
    try
    {
        work();
    }
    catch (const std::bad_alloc&)
    {
        failure();
    }
    catch (const std::length_error&)
    {
        failure();
    }
}
