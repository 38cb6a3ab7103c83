// Chapter two: what CONFIG.SYS is and when DOS reads it, naming a device driver in
// it, typing the file in at the prompt, FILES and BUFFERS, and a review.
//
// Every row is written as it stands on the screen from column 1. The typing example
// puts its notes at column 35, the sample file its lines at column 10, and the
// review its lines at column 3 and its notes at column 28.
#include "tutorial/chapters/chapters.hpp"

namespace tutorial {

namespace {

// clang-format off
constexpr PageLine kPage1[] = {
    "",
    " When you start or \"BOOT\" your computer with DOS, the first thing DOS looks",
    " for, once it has set itself up, is a file called CONFIG.SYS. It looks for",
    " this file even before it looks for AUTOEXEC.BAT. If CONFIG.SYS is there, DOS",
    " reads it and follows the directions it finds in it.",
    "",
    " CONFIG.SYS can add a device driver for a mouse, or for some other device that",
    " a program needs. Some public-domain and shareware programs will not run",
    " without a special CONFIG.SYS, which you may have to write yourself or copy",
    " from the program disk to a working disk.",
    "",
    " The authors of programs sometimes take it for granted that everyone knows all",
    " about this file and how to install it. They forget that many people who buy",
    " shareware have only just learned how to switch their machine on. If that",
    " sounds like you, don't worry: you are in good company, and this chapter was",
    " written with you in mind.",
    "",
    " The next three pages show you a few ways to use the file, as simply as it",
    " really is. Setting up CONFIG.SYS is important, and knowing how to do it will",
    " save you a lot of trouble later on.",
};

// Uses the full 21 rows a page may have, so a row added here needs another taken out, or the build
// stops. Rows print from screen row 1, which puts the typing example on rows 15 to 18. Its notes
// are lined up by counted blanks: "A>COPY CON CONFIG.SYS" takes columns 2 to 22, and 12 blanks
// bring its note to column 35. The ^Z is a caret and a letter, two ordinary characters, not the
// control code.
constexpr PageLine kPage2[] = {
    "",
    " The software that comes with a mouse should include a short driver file, and",
    " it may also hold a CONFIG.SYS that is ready for you to copy, either to the",
    " disk you use to start the computer, your \"BOOT\" disk, or to your hard disk.",
    " CONFIG.SYS has to be wherever COMMAND.COM is, in the main directory.",
    "",
    " The device need not be a mouse. A driver can serve a 3.5-inch drive, too,",
    " with a line such as device=driver.sys /d:1 /f:2 in CONFIG.SYS. My computer",
    " has one 3.5-inch and one 5.25-inch drive, and the driver makes B: into drive",
    " E: too. B: reads 3.5-inch disks as 360K and E: as 720K, yet it is one drive.",
    "",
    " You make a CONFIG.SYS the same way as an AUTOEXEC.BAT. The rows below show",
    " what the screen shows on the left and what to do on the right.",
    "",
    " A>COPY CON CONFIG.SYS            Type this at the A> prompt.",
    " device=device.dvr                The driver's file name, as the device.",
    " ^Z                               Press F6 and this is what you see.",
    " 1 File(s) copied                 Press Enter, and DOS reports the copy.",
    "",
    " A CONFIG.SYS can hold many commands. If you use a database or a filing",
    " program, you may need two more common ones; the next page tells you which.",
};

// Answers the promise in the last row of page 2, and "the page before" points back to the typing
// example there, so these two pages have to stay side by side in this order. The values 20 and 10
// come back on page 4, as figures in its opening and its review and as words in the review's
// notes; change them in both places.
constexpr PageLine kPage3[] = {
    "",
    " Filing programs such as the commercial MERIFILE or the shareware TIDYCARD",
    " call for two commands, FILES=20 and BUFFERS=10, and both are very common in",
    " CONFIG.SYS. FILES lets a program keep more than a few files open at one time.",
    " BUFFERS keeps a number of buffers ready, small areas of memory that hold what",
    " was last read from the disk.",
    "",
    " Always read a program's documentation before you start the program. Programs",
    " often fail to run simply because too few files may be open at once. The",
    " documentation should tell you whether a CONFIG.SYS is needed and what goes in",
    " it. A good rule of thumb is to put the following file on your boot disk, made",
    " the same way as the one on the page before:",
    "",
    "         A>COPY CON CONFIG.SYS",
    "         FILES=20",
    "         BUFFERS=10",
    "",
    " Some programs need more buffers and some need fewer. Holding data in memory,",
    " ready for immediate use, instead of going back and forth to the disk for it,",
    " can speed a program up a great deal. But don't overdo it: too many buffers",
    " take memory away from your programs and can slow them down instead.",
};

// The review's longest entry, "COPY CON CONFIG.SYS", takes columns 3 to 21 and leaves six blanks
// before the notes. A note starting at column 28 has room for 51 characters before it passes the
// limit of 78. This page is full too, at 21 rows.
constexpr PageLine kPage4[] = {
    "",
    " By now you should have a general idea of how to make a CONFIG.SYS and how to",
    " use it. Read the documentation of each program to find out what it needs. For",
    " my part, I always keep FILES=20 and BUFFERS=10.",
    "",
    " I keep the CONFIG.SYS below on all my computers. On the one that has a mouse,",
    " the mouse driver has to come first in the list; I found that out, as you",
    " will, by reading the directions.",
    "",
    " A little review......",
    "",
    "  COPY CON CONFIG.SYS      The line that creates the file.",
    "  DEVICE=DRIVER.SYS        One of many commands you could put here.",
    "  FILES=20                 Up to twenty files can be open at once.",
    "  BUFFERS=10               Up to ten buffers at your command.",
    "  ^Z                       The sign you see when F6 closes the file.",
    "  1 File(s) copied",
    "",
    " You may also need a CONFIG.SYS for a 3.5-inch drive in a system that has both",
    " 5.25-inch and 3.5-inch drives. Find out first what goes into the file, then",
    " make it just as the examples in this chapter show.",
};

// The order here is the showing order. Each entry keeps a view of its rows, not a copy, which
// works because the arrays are constants that last as long as the program. To add a page at the
// end, give kPage4 the NextPage footer and the new page ReturnToMenu, and correct "the next three
// pages" in the text of page 1.
constexpr TutorialPage kPages[] = {
    {kPage1, FooterKind::NextPage},
    {kPage2, FooterKind::NextPage},
    {kPage3, FooterKind::NextPage},
    {kPage4, FooterKind::ReturnToMenu},
};
// clang-format on

}  // namespace

// A constexpr name at namespace scope is private to its file unless it was declared extern before.
// The declaration in chapters.hpp does that, so the include is needed for other files to link to
// this chapter. While compiling, the constructor checks that entries 0 to 2 say NextPage and entry
// 3 says ReturnToMenu.
constexpr TutorialChapter configSysChapter{kPages};

}  // namespace tutorial
