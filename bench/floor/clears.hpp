// The ways of counting blanks: as nothing, or by the clears a renderer may make
// before drawing (least_bytes.hpp says why each is a floor).
#pragma once

#include <cstddef>
#include <vector>

#include "bench/floor/rows.hpp"

namespace least {

struct ClearPlan {
    std::vector<RowState> rows;
    std::size_t bytes = 0;  // the clears' own, where any row is cleared
};

// Blanks as nothing: one erase can make them all, as if a clear might have
// reached every row's tail for no bytes.
ClearPlan blanksAsNothing(int rows);

// Every choice of rows a renderer may clear: none; rows from the top (ED 1), from
// the bottom (ED 0), from both (ED 1 and ED 0) or all (ED from the top left corner).
std::vector<ClearPlan> clearPlans(int rows);

}  // namespace least
