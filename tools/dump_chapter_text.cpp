// Prints the text of the three chapters as built, one page row a line, for the
// spell check. With --where each row is prefixed by "chapter.page.row<TAB>".
// Bytes outside ASCII (the logotype's box-drawing letters) print as blanks.
#include <array>
#include <cstdio>
#include <string_view>

#include "tutorial/chapters/chapters.hpp"

int main(int argc, char** argv) {
    bool where = argc > 1 && std::string_view{argv[1]} == "--where";
    const std::array chapters = {&tutorial::moreDosCommandsChapter, &tutorial::configSysChapter,
                                 &tutorial::commonErrorsChapter};
    int chapterNumber = 0;
    for (const tutorial::TutorialChapter* chapter : chapters) {
        ++chapterNumber;
        int pageNumber = 0;
        for (const tutorial::TutorialPage& page : chapter->pages) {
            ++pageNumber;
            int row = 0;
            for (const tutorial::PageLine& line : page.lines) {
                ++row;
                if (where) std::printf("%d.%d.%d\t", chapterNumber, pageNumber, row);
                for (char ch : line.text) {
                    std::putchar(static_cast<unsigned char>(ch) < 128 ? ch : ' ');
                }
                std::putchar('\n');
            }
        }
    }
    return 0;
}
