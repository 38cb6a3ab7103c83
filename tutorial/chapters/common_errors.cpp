// Chapter three: the error messages a beginner meets first, then the closing words,
// with the publisher's logotype in red and a word of thanks beside it.
//
// Every row is written as it stands on the screen from column 1. A message paragraph
// puts the message in column 2 and its explanation from column 36 on page 1 and
// from column 37 on page 2, on its first two rows.
#include <array>
#include <cstddef>
#include <string_view>

#include "console/logotype.hpp"
#include "tutorial/chapters/chapters.hpp"

namespace tutorial {

namespace detail {
void logotypePrefixMustBe11Characters();
}  // namespace detail

namespace {

// The closing rows show the menu's own logotype, four columns left of its place
// there, behind a prefix of 11 characters: built here from the menu's rows while
// compiling, so the two can never differ.
constexpr std::size_t kLogotypePrefixWidth = 11;

template <std::size_t N>
struct ClosingRow {
    std::array<char, N> chars{};
    constexpr std::string_view view() const { return {chars.data(), N}; }
};

template <std::size_t LogotypeRow>
consteval auto logotypeRow(std::string_view prefix) {
    constexpr std::string_view logotype = console::kLogotypeRows[LogotypeRow];
    ClosingRow<kLogotypePrefixWidth + logotype.size()> row;
    if (prefix.size() != kLogotypePrefixWidth) detail::logotypePrefixMustBe11Characters();
    std::size_t at = 0;
    for (char ch : prefix) row.chars[at++] = ch;
    for (char ch : logotype) row.chars[at++] = ch;
    return row;
}

constexpr auto kLogotype1 = logotypeRow<0>("           ");
constexpr auto kLogotype2 = logotypeRow<1>(" THANKS... ");
constexpr auto kLogotype3 = logotypeRow<2>("           ");
constexpr auto kLogotype4 = logotypeRow<3>("           ");

// clang-format off
constexpr PageLine kPage1[] = {
    "",
    " Error messages can pop up while a program is running or loading, and",
    " sometimes even before anything has started at all. They can be baffling when",
    " you first meet them, so here are the answers to a few of them.",
    "",
    " GENERAL FAILURE READING DRIVE A:  The disk in drive A: is blank and has never",
    "                                   been formatted. A disk has to be formatted",
    " with the FORMAT command before anything can be copied onto it.",
    "",
    " SECTOR NOT FOUND                  I am sorry to say that this disk is ruined,",
    "                                   and I know of no way to save it. One cause",
    " is breaking off a copy to or from the disk, either by working the drive's",
    " lever up and down while the drive is busy or by rebooting in the middle of",
    " copying. It does not happen every time, but once is enough.",
    "",
    " DIRECT STATEMENT IN FILE          Mostly met with programs written in an",
    "                                   interpreted language, when you try to run a",
    " file that the main program only uses, such as a data file.",
    "",
    " FILE NOT FOUND                    The disk has been formatted, but there are",
    "                                   no files on it yet.",
};

constexpr PageLine kPage2[] = {
    "",
    " UNDEFINED LINE NUMBER              This can happen in interpreted programs",
    "                                    and in DOS programs alike. When a program",
    " is made up of modules or data files and one of them is missing, the jump that",
    " should lead to it points at a line that does not exist. The message can also",
    " mean that someone has tampered with the program.",
    "",
    " ILLEGAL FUNCTION CALL              The computer has been asked to do",
    "                                    something that it simply cannot do. This",
    " is not the fault of the software. A program may be asking for colour on a",
    " monochrome screen, for instance, or trying to play sound on a system that has",
    " no sound chip.",
    "",
    " OUT OF MEMORY                      Just what it says: the memory is full.",
    "",
    " SYNTAX ERROR                       Not the software's fault either. The",
    "                                    computer was asked for something in a",
    " language it does not understand, most often because something was typed",
    " wrongly. Check your typing and try again.",
    "",
    " FILE NOT FOUND                     Check that the name was typed correctly.",
};

constexpr PageLine kPage3[] = {
    "",
    " We have not listed a great many error messages here, but you are not likely",
    " to meet many more than these, and now you know what the common ones mean.",
    "",
    " I hope this program has been of some help to you. I first wrote it about two",
    " years ago and have updated it a few times since, always trying to make it",
    " better and never quite satisfied with it. If you have any comments about it,",
    " good or bad, I would be glad to hear them. And if there is a subject you",
    " would like to see a chapter on, let me know; your wish may well turn up in",
    " the next version.",
    "",
    " Until then, go gently with FORMAT and DEL, keep backup copies of the disks",
    " that matter to you, and don't be afraid to try things out: most mistakes end",
    " in nothing worse than one of the messages on the last two pages. Good luck,",
    " and happy computing!",
    {kLogotype1.view(), kClosingColour},
    {kLogotype2.view(), kClosingColour},
    {kLogotype3.view(), kClosingColour},
    {kLogotype4.view(), kClosingColour},
    {"              This tutorial is brought to you by Brellomatic.", kClosingColour},
};

constexpr TutorialPage kPages[] = {
    {kPage1, FooterKind::NextPage},
    {kPage2, FooterKind::NextPage},
    {kPage3, FooterKind::ReturnToMenu},
};
// clang-format on

}  // namespace

constexpr TutorialChapter commonErrorsChapter{kPages};

}  // namespace tutorial
