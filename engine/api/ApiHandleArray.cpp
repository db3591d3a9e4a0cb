#include <new>

#include "api/zizuza.h"
#include "base/Log.h"

namespace Zizuza
{
template <typename Handle>
ApiHandleArray<Handle>::ApiHandleArray() : buffer(nullptr), count(0)
{
}

template <typename Handle>
ApiHandleArray<Handle>::~ApiHandleArray()
{
    delete[] buffer;
}

template <typename Handle>
size_t ApiHandleArray<Handle>::size() const
{
    return count;
}

template <typename Handle>
Handle* ApiHandleArray<Handle>::get(unsigned long index) const
{
    return index < count ? buffer[index] : nullptr;
}

template <typename Handle>
Handle** ApiHandleArray<Handle>::items()
{
    return buffer;
}

template <typename Handle>
Handle** ApiHandleArray<Handle>::init(unsigned long newCount)
{
    delete[] buffer;
    buffer = nullptr;
    count = 0;
    // Nothing may be thrown into the client: a count that cannot be served leaves the array empty.
    // More handles than items could ever exist mean a broken count, which is not even tried.
    constexpr unsigned long maxCount = 1ul << 32;
    try
    {
        if (newCount > maxCount)
            throw std::bad_array_new_length();
        buffer = new Handle*[newCount];
    }
    catch (const std::bad_alloc&)
    {
        Log::error("Out of memory for an array of %lu handles", newCount);
        return nullptr;
    }
    count = newCount;
    return buffer;
}

template class ApiHandleArray<ApiItem>;
template class ApiHandleArray<ApiNode>;
} // namespace Zizuza
