// The web back end: the console device and process services of a page, and what
// the module gives the page (its exports).
#pragma once

namespace platform::web {

// Installs the page's console device and process services.
void start();

}  // namespace platform::web
