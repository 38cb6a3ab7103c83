// Chapter one: four more DOS commands (MORE, SORT, PRINT, GRAPHICS) and the close of
// the tutorial's section on DOS commands.
//
// Every row is written as it stands on the screen from column 1. A heading paragraph
// puts its command in column 2 and its text from column 17 on its first two rows.
#include "tutorial/chapters/chapters.hpp"

namespace tutorial {

namespace {

// clang-format off
constexpr PageLine kPage1[] = {
    "",
    " By now you may have had your fill of DOS commands, and who could blame you?",
    " Still, here are a few more that you may find of interest, and useful too.",
    "",
    " MORE           MORE can be started from the DOS prompt or from a batch file.",
    "                It keeps text from scrolling off the screen before you can",
    " read it, so that a manual or any text file longer than one screen can be",
    " typed out a screen at a time. To use it, either let DOS find it with the PATH",
    " command or copy MORE.COM to the disk you are using.",
    "",
    " For example, to read the long file FOX.TXT this way, use A>TYPE FOX.TXT |MORE",
    "",
    " The screen fills with one page of the text and then stops, with the words",
    " -- More -- at the foot of the screen. Press any key for the next page. This",
    " works whenever your DOS disk is at hand, or once MORE.COM is on your disk.",
    "",
    " A hint for those of you who write text files to go with your programs: add a",
    " small batch file that shows the text through MORE, so it can be read a screen",
    " at a time. Just make sure that whoever gets your disk knows that MORE is",
    " needed and that MORE.COM has to be on the disk or on the PATH.",
};

// A heading and its text share a row by counted blanks: "A>DIR | SORT" takes columns 2 to 13, and
// three blanks bring the text to column 17. A heading can be at most 14 characters long if one
// blank is to stay before the text. From a paragraph's third row on, the text goes back to column
// 2. The page is full at 21 rows, so a longer paragraph here means moving text to the next page.
constexpr PageLine kPage2[] = {
    "",
    " SORT           SORT is a sorting program that comes with DOS. It is plainer",
    "                than many of the utility programs you can buy, but it does its",
    " job well. It sorts lines alphabetically, or by number when the numbers stand",
    " in a column, and its most common use is sorting the directory of a disk.",
    "",
    " A>DIR | SORT   This command line shows the directory with its entries sorted",
    "                into alphabetical order. A>DIR | SORT /+14 sorts them by file",
    " size in bytes. The plus sign and a number make SORT start at that column of",
    " every line instead of the first. Handy to know, but not for every day.",
    "",
    " PRINT          PRINT is where most people start with printer spoolers,",
    "                because DOS already has one. Once you have run it, PRINT stays",
    " resident in memory and sends a text file to the printer while the computer",
    " gets on with other work. It has its limits, but it is handy and very easy to",
    " use. Think of it this way: without a spooler you sit and watch the printer",
    " crawl through forty pages, drumming your fingers, with the computer tied up",
    " until the very last line is out. With PRINT loaded, you can start your word",
    " processor or play a game while the printer chatters away on its own. If you",
    " want more, commercial and shareware spoolers offer more still, but PRINT is a",
    " fine place to start, and it costs you nothing extra.",
};

// Begins with the example for PRINT, which page 2 explains, and GRAPHICS is later described as
// "like PRINT", so this page has to follow that one. The closing paragraph ends the whole section
// and belongs on whichever page comes last. It also uses all 21 rows. The length limit counts
// bytes and the console expects code page 437, so keep to plain ASCII: an accented letter saved as
// UTF-8 would count as two characters and show as two wrong ones.
constexpr PageLine kPage3[] = {
    "",
    " For example, the command A>PRINT START.TXT prints that file. PRINT has to",
    " come from your DOS disk, and with the disk that holds START.TXT, or any other",
    " text file you want printed, in drive A:, that command line does the job.",
    "",
    " GRAPHICS       GRAPHICS stays resident in memory, like PRINT. Once it is",
    "                loaded it waits quietly until you need it, and it serves those",
    " of you who often print pictures from the screen. The PRINT SCREEN key sends",
    " any text screen to the printer with ease, but on its own it cannot print a",
    " graphics screen. Load GRAPHICS first, and the same key will dump a graphics",
    " screen to a graphics printer. Most dot-matrix printers are graphics printers,",
    " so the chances are good that yours is one. On older keyboards you hold down",
    " Shift and press PrtSc to print the screen. GRAPHICS stays loaded until you",
    " switch the computer off or restart it.",
    "",
    " That brings us to the end of our section on DOS. There are more DOS commands,",
    " but unless you mean to become a programmer or an expert, you will seldom need",
    " more than these. Nobody remembers every command, not even the experts, so it",
    " is well worth having a printed copy of the pages on DOS commands. Press the",
    " PRINT SCREEN key on each page you want to keep, and you will have a little",
    " DOS handbook of your own.",
};

// The footer kind picks the words after "Press SPACE BAR": the first two pages end with " for next
// page!" and the third with " to return to main menu!". It only chooses the wording; what is shown
// next follows from the order of this array, which showChapter walks from front to back. When
// pages are moved, the footers have to be set again to match.
constexpr TutorialPage kPages[] = {
    {kPage1, FooterKind::NextPage},
    {kPage2, FooterKind::NextPage},
    {kPage3, FooterKind::ReturnToMenu},
};
// clang-format on

}  // namespace

// Built entirely while compiling, so it is ready before any code runs and does not depend on the
// order in which files are initialised. It holds a view of kPages, which must therefore be defined
// above it. The page names sit in an unnamed namespace, which lets the other chapters use kPage1
// and kPages for their own tables without a clash; this is the one name the file gives to the rest
// of the program.
constexpr TutorialChapter moreDosCommandsChapter{kPages};

}  // namespace tutorial
