// The host's libstdc++ headers on wasm32 with no C library: no operating system to
// describe (the real file includes the C library's features.h).
#pragma once
