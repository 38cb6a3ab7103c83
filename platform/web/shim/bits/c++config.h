// The host's libstdc++ configuration for wasm32 with no C library: the same, less
// <wchar.h>, which <string_view> would pull in through <cwchar> for mbstate_t.
#include_next <bits/c++config.h>
#undef _GLIBCXX_HAVE_WCHAR_H
#undef _GLIBCXX_USE_WCHAR_T
#undef _GLIBCXX_HAVE_MBSTATE_T
