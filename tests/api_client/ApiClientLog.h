#pragma once
// The engine's log lines as a client receives them: its log callback is a plain function, so the
// lines it got are kept in one record for the whole process.

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace apiClientLog
{
class ReceivedLines
{
public:
    // The procedure a client registers with the log manager.
    static void receive(const char* line)
    {
        const std::lock_guard<std::mutex> guard(lock());
        lines().emplace_back(line);
    }

    static void clear()
    {
        const std::lock_guard<std::mutex> guard(lock());
        lines().clear();
    }

    static size_t countWith(const std::string& text)
    {
        const std::lock_guard<std::mutex> guard(lock());
        size_t count = 0;
        for (const std::string& line : lines())
            count += line.find(text) != std::string::npos;
        return count;
    }

    static bool contains(const std::string& text) { return countWith(text) > 0; }

    // The lines received since the last take, in order; none are kept.
    static std::vector<std::string> take()
    {
        const std::lock_guard<std::mutex> guard(lock());
        std::vector<std::string> taken;
        taken.swap(lines());
        return taken;
    }

private:
    static std::mutex& lock()
    {
        static std::mutex mutex;
        return mutex;
    }

    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> received;
        return received;
    }
};
} // namespace apiClientLog
