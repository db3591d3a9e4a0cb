#pragma once
// A static that is built on first use and never destroyed. Render workers, the compiler thread
// and the library's stop at process exit may still read such data while the exit handlers run;
// a function-local static built after the stop was registered is destroyed before that stop, so
// data those threads read is kept for the whole life of the process instead.

#include <new>
#include <utility>

template <typename T>
class NeverDestroyed
{
public:
    template <typename... Args>
    explicit NeverDestroyed(Args&&... args)
    {
        new (storage) T(std::forward<Args>(args)...);
    }
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;
    // Deliberately leaves the object alive: see above.
    ~NeverDestroyed() = default;

    T& get() { return *std::launder(reinterpret_cast<T*>(storage)); }
    const T& get() const { return *std::launder(reinterpret_cast<const T*>(storage)); }
    T& operator*() { return get(); }
    const T& operator*() const { return get(); }
    T* operator->() { return &get(); }
    const T* operator->() const { return &get(); }

private:
    alignas(T) unsigned char storage[sizeof(T)];
};
