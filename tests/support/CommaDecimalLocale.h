// Switches the process to a locale whose decimal separator is a comma, building one with
// localedef in a private folder when the machine has none installed; restores the C locale
// (and the locale search path) when destroyed. Inactive when neither works.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace testLocale {

class CommaDecimalLocale
{
public:
    CommaDecimalLocale()
    {
        if (trySet())
            return;
        folder_ = ::testing::TempDir() + "comma-decimal-locale-" + std::to_string(::getpid());
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        const std::string command = "localedef -i de_DE -f UTF-8 '" + folder_ + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0)
        {
            setenv("LOCPATH", folder_.c_str(), 1);
            trySet();
        }
    }
    ~CommaDecimalLocale()
    {
        std::setlocale(LC_ALL, "C");
        if (folder_.empty())
            return;
        unsetenv("LOCPATH");
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;
    bool active() const { return active_; }

private:
    bool trySet()
    {
        active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr && std::localeconv()->decimal_point[0] == ',';
        return active_;
    }
    std::string folder_;
    bool active_ = false;
};

} // namespace testLocale
