// The three chapters of the tutorial, one for each of the menu's choices 1 to 3.
// Each is constant data, defined in its own file of page tables here.
#pragma once

#include "tutorial/tutorial.hpp"

namespace tutorial {

// Choice 1: MORE, SORT, PRINT and GRAPHICS; three pages.
extern const TutorialChapter moreDosCommandsChapter;
// Choice 2: CONFIG.SYS, device drivers, FILES and BUFFERS; four pages.
extern const TutorialChapter configSysChapter;
// Choice 3: common error messages and the closing words; three pages.
extern const TutorialChapter commonErrorsChapter;

}  // namespace tutorial
