// Pages that break the pager's limits must not build. Each LIMIT_CASE below is
// compiled on its own; case 0 is a page within every limit and must compile, so a
// failure of the other cases means the limit, not a slip in this file.
#include <string_view>

#include "tutorial/tutorial.hpp"

using tutorial::FooterKind;
using tutorial::PageLine;
using tutorial::TutorialChapter;
using tutorial::TutorialPage;

#if LIMIT_CASE == 0
constexpr PageLine kLines[] = {
    "",
    " 78 characters, the widest a row may be: .....................................",
    {" a red row", tutorial::kClosingColour},
};
constexpr PageLine kFull[] = {"",    " 2",  " 3",  " 4",  " 5",  " 6",  " 7",
                              " 8",  " 9",  " 10", " 11", " 12", " 13", " 14",
                              " 15", " 16", " 17", " 18", " 19", " 20", " 21"};
constexpr TutorialPage kPages[] = {{kLines, FooterKind::NextPage},
                                   {kFull, FooterKind::ReturnToMenu}};
constexpr TutorialChapter kChapter{kPages};
static_assert(kLines[1].text.size() == 78);
static_assert(kChapter.pages.size() == 2 && kChapter.pages[1].lines.size() == 21);
#elif LIMIT_CASE == 1
constexpr std::string_view kRow79 =
    " 79 characters, one more than a row may hold: .................................";
static_assert(kRow79.size() == 79);
constexpr PageLine kTooLong{kRow79};
#elif LIMIT_CASE == 2
constexpr PageLine kNoBlank{"Text in column 1"};
#elif LIMIT_CASE == 3
constexpr PageLine kLines[] = {"",    " 2",  " 3",  " 4",  " 5",  " 6",  " 7",  " 8",
                               " 9",  " 10", " 11", " 12", " 13", " 14", " 15", " 16",
                               " 17", " 18", " 19", " 20", " 21", " 22"};
constexpr TutorialPage kPage{kLines, FooterKind::ReturnToMenu};
#elif LIMIT_CASE == 4
constexpr PageLine kLines[] = {" not empty", " 2"};
constexpr TutorialPage kPage{kLines, FooterKind::ReturnToMenu};
#elif LIMIT_CASE == 5
constexpr PageLine kLines[] = {"", " 2"};
constexpr TutorialPage kPages[] = {{kLines, FooterKind::ReturnToMenu},
                                   {kLines, FooterKind::ReturnToMenu}};
constexpr TutorialChapter kChapter{kPages};
#elif LIMIT_CASE == 6
constexpr PageLine kLines[] = {"", " 2"};
constexpr TutorialPage kPages[] = {{kLines, FooterKind::NextPage}};
constexpr TutorialChapter kChapter{kPages};
#endif
