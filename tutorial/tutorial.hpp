// The tutorial's chapters as constant pages of text, and the pager that shows them.
//
// A page is the rows it prints from row 1 down and the footer that ends it; one
// routine draws every page, so all share one layout, one set of colours and one
// footer. The limits a page must keep (so that nothing wraps or scrolls) are checked
// while compiling: a page or line that breaks one does not build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tutorial {

inline constexpr std::size_t kMaxLineLength = 78;  // columns 79 and 80 stay empty
inline constexpr std::size_t kMaxPageLines = 21;   // row 22 stays blank above the footer
inline constexpr int kPageColour = 14;             // yellow
inline constexpr int kClosingColour = 4;           // red, for chapter three's last rows

enum class FooterKind : std::uint8_t { NextPage, ReturnToMenu };

// The words after "Press SPACE BAR" on row 23.
constexpr std::string_view footerText(FooterKind footer) {
    return footer == FooterKind::NextPage ? " for next page!" : " to return to main menu!";
}

namespace detail {
// Reached only while compiling a line, page or chapter that breaks a limit; being
// non-constexpr, each turns the mistake into a compile error that names it.
void pageLineLongerThan78Characters();
void pageLineMustBeginWithABlank();
void pageHasNoLines();
void pageHasMoreThan21Lines();
void pageFirstLineMustBeEmpty();
void chapterHasNoPages();
void onlyTheLastPageReturnsToTheMenu();
}  // namespace detail

// One printed row: its text in code page 437 and its foreground (always on blue).
struct PageLine {
    std::string_view text;
    int colour = kPageColour;

    consteval PageLine(const char* line, int lineColour = kPageColour)
        : PageLine(std::string_view{line}, lineColour) {}
    consteval PageLine(std::string_view line, int lineColour = kPageColour)
        : text(line), colour(lineColour) {
        if (text.size() > kMaxLineLength) detail::pageLineLongerThan78Characters();
        // Column 1 of every page stays blank.
        if (!text.empty() && text.front() != ' ') detail::pageLineMustBeginWithABlank();
    }
};

// One screen: its lines, printed one per row from row 1, and its footer.
struct TutorialPage {
    std::span<const PageLine> lines;
    FooterKind footer;

    consteval TutorialPage(std::span<const PageLine> pageLines, FooterKind pageFooter)
        : lines(pageLines), footer(pageFooter) {
        if (lines.empty()) detail::pageHasNoLines();
        if (lines.size() > kMaxPageLines) detail::pageHasMoreThan21Lines();
        if (!lines.empty() && !lines.front().text.empty()) detail::pageFirstLineMustBeEmpty();
    }
};

// A chapter: its pages in showing order; only the last one leads back to the menu.
struct TutorialChapter {
    std::span<const TutorialPage> pages;

    consteval explicit TutorialChapter(std::span<const TutorialPage> chapterPages)
        : pages(chapterPages) {
        if (pages.empty()) detail::chapterHasNoPages();
        for (std::size_t i = 0; i < pages.size(); ++i) {
            FooterKind wanted =
                i + 1 == pages.size() ? FooterKind::ReturnToMenu : FooterKind::NextPage;
            if (pages[i].footer != wanted) detail::onlyTheLastPageReturnsToTheMenu();
        }
    }
};

// Shows the chapter from its first page to its last, each turned by the space bar,
// then leaves a blank blue screen, colours 15 on 1 with border 1, the cursor home.
void showChapter(const TutorialChapter& chapter);

// Draws the page and its footer on blue, then waits for the space bar. The page
// stays on the screen.
void showPage(const TutorialPage& page);

// Throws away one keystroke that is already waiting, then waits, without using the
// processor, until a space is read; every other key is consumed without effect.
void waitForSpace();

}  // namespace tutorial
