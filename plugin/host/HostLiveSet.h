// The objects of one kind alive now, by address and serial, so that a request handed over from
// another thread reaches only the object it was made for (a new object at a freed one's
// address has another serial). Internal to the host.
#pragma once

#include <mutex>
#include <set>
#include <utility>

#include "HostTypes.h"

template <typename T>
class HostLiveSet
{
public:
    // The object's serial.
    static Int64 add(const T* object)
    {
        Shared& s = shared();
        std::lock_guard<std::mutex> lock(s.mutex);
        const Int64 serial = s.nextSerial++;
        s.objects.emplace(object, serial);
        return serial;
    }
    static void remove(const T* object, Int64 serial)
    {
        Shared& s = shared();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.objects.erase({object, serial});
    }
    static bool alive(const T* object, Int64 serial)
    {
        Shared& s = shared();
        std::lock_guard<std::mutex> lock(s.mutex);
        return s.objects.count({object, serial}) != 0;
    }

private:
    struct Shared
    {
        std::mutex mutex;
        std::set<std::pair<const T*, Int64>> objects;
        Int64 nextSerial = 1;
    };
    static Shared& shared()
    {
        static Shared s;
        return s;
    }
};
