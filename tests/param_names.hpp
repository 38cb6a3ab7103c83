// Names for the cases of parametrised tests, given to INSTANTIATE_TEST_SUITE_P as
// its fourth argument: `ctest -R` and `--rerun-failed` find a case by the name it
// has here, the same in every build.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace testing_support {

// `text` as a test name: letters and digits as they stand, every other character a
// short word between underscores ("sub\\.." is "sub_bs_dot_dot"); "" is "Empty".
inline std::string nameOf(std::string_view text) {
    static constexpr std::array<std::pair<char, std::string_view>, 36> kWords = {{
        {'\\', "bs"},   {'/', "slash"},    {'.', "dot"},    {':', "colon"},  {' ', "space"},
        {'\t', "tab"},  {'\n', "newline"}, {'$', "dollar"}, {'~', "tilde"},  {'!', "bang"},
        {'#', "hash"},  {'%', "pct"},      {'&', "amp"},    {'\'', "quote"}, {'"', "dquote"},
        {'(', "lpar"},  {')', "rpar"},     {'-', "dash"},   {'@', "at"},     {'^', "caret"},
        {'_', "under"}, {'`', "grave"},    {'{', "lbrace"}, {'}', "rbrace"}, {'*', "star"},
        {'?', "query"}, {'+', "plus"},     {',', "comma"},  {';', "semi"},   {'=', "equals"},
        {'<', "lt"},    {'>', "gt"},       {'|', "bar"},    {'[', "lbrack"}, {']', "rbrack"},
        {'\r', "cr"},
    }};
    if (text.empty()) return "Empty";
    std::string name;
    bool afterWord = false;
    for (char ch : text) {
        bool plain =
            (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        if (plain) {
            if (afterWord) name += '_';
            name += ch;
            afterWord = false;
            continue;
        }
        if (!name.empty()) name += '_';
        std::string word;
        for (const auto& [symbol, spelled] : kWords) {
            if (symbol == ch) word = spelled;
        }
        if (word.empty()) {
            constexpr std::string_view kHex = "0123456789ABCDEF";
            auto byte = static_cast<unsigned char>(ch);
            word = std::string("x") + kHex[byte >> 4] + kHex[byte & 15];
        }
        name += word;
        afterWord = true;
    }
    return name;
}

// For a parameter with a `name` member.
inline constexpr auto byName = [](const auto& info) { return nameOf(info.param.name); };

}  // namespace testing_support
