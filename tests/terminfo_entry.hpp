// Compiled terminfo entries written for tests: the header, the names, booleans,
// numbers and strings as given, in the legacy format (16-bit numbers) or the 32-bit
// one; and where the systems lay them out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// Stands for a string capability the entry cancels.
inline const std::string kCancelledString = "(cancelled)";
// A number capability the entry cancels.
inline constexpr long kCancelledNumber = -2;

struct TerminfoEntry {
    std::string names = "test|a terminal for tests";
    std::size_t booleans = 3;
    std::vector<std::optional<long>> numbers;         // nullopt: absent
    std::vector<std::optional<std::string>> strings;  // nullopt: absent
    bool wide = false;                                // the 32-bit format
};

inline std::string compiled(const TerminfoEntry& e) {
    std::string out;
    auto put16 = [&](long value) {
        auto bits = static_cast<std::uint16_t>(value & 0xFFFF);
        out += static_cast<char>(bits & 0xFF);
        out += static_cast<char>(bits >> 8);
    };
    std::string table;
    std::vector<int> offsets;
    for (const auto& value : e.strings) {
        if (!value) {
            offsets.push_back(-1);
        } else if (*value == kCancelledString) {
            offsets.push_back(-2);
        } else {
            offsets.push_back(static_cast<int>(table.size()));
            table += *value;
            table += '\0';
        }
    }
    put16(e.wide ? 01036 : 0432);
    put16(static_cast<long>(e.names.size() + 1));
    put16(static_cast<long>(e.booleans));
    put16(static_cast<long>(e.numbers.size()));
    put16(static_cast<long>(offsets.size()));
    put16(static_cast<long>(table.size()));
    out += e.names;
    out += '\0';
    out.append(e.booleans, '\1');
    if (out.size() % 2 != 0) out += '\0';
    for (const auto& number : e.numbers) {
        long value = number.value_or(-1);
        put16(value);
        if (e.wide) put16(value >> 16);
    }
    for (int offset : offsets) put16(offset);
    return out + table;
}

// An entry that gives only its colours (max_colors, the 14th number).
inline std::string compiledTerminfo(std::string_view names, std::optional<long> colours,
                                    bool wide = false) {
    TerminfoEntry e;
    e.names = std::string(names);
    e.booleans = 0;
    e.numbers.assign(13, std::nullopt);
    e.numbers.push_back(colours);
    e.wide = wide;
    return compiled(e);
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
