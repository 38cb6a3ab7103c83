// Compiled terminfo entries written for tests: the header, the names, no booleans,
// the numbers up to max_colors, no strings; in the legacy format (16-bit numbers)
// or the 32-bit one.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace testing_support {

inline std::string compiledTerminfo(std::string_view names, std::optional<int> colours,
                                    bool wide = false) {
    constexpr int kMaxColoursIndex = 13;
    std::string entry;
    auto put16 = [&](int value) {
        entry += static_cast<char>(value & 0xFF);
        entry += static_cast<char>((value >> 8) & 0xFF);
    };
    auto putNumber = [&](long value) {
        put16(static_cast<int>(value & 0xFFFF));
        if (wide) put16(static_cast<int>((value >> 16) & 0xFFFF));
    };
    put16(wide ? 01036 : 0432);
    put16(static_cast<int>(names.size() + 1));
    put16(0);                     // booleans
    put16(kMaxColoursIndex + 1);  // numbers
    put16(0);                     // strings
    put16(0);                     // string table
    entry.append(names);
    entry += '\0';
    if (entry.size() % 2 != 0) entry += '\0';
    for (int k = 0; k < kMaxColoursIndex; ++k) putNumber(-1);
    putNumber(colours.value_or(-1));
    return entry;
}

// Writes the entry for `name` under `directory` as the systems lay them out: in a
// folder named by its first letter, or (`hexFolder`) by that letter's code.
inline void writeTerminfo(const std::string& directory, const std::string& name,
                          const std::string& entry, bool hexFolder = false) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(name[0]));
    std::string folder = directory + "/" + (hexFolder ? std::string(hex) : name.substr(0, 1));
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/" + name, std::ios::binary) << entry;
}

}  // namespace testing_support
