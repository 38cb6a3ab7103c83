/*
 * Lays out the plans of row states whose costs leastBytes compares, each with the bytes its clears
 * take.
 */
#include "bench/floor/clears.hpp"

namespace least {

ClearPlan blanksAsNothing(int rows) {
    // Only Kept rows are charged for their tails, so Edge throughout leaves the blanks free.
    return {std::vector<RowState>(static_cast<std::size_t>(rows), RowState::Edge), 0};
}

std::vector<ClearPlan> clearPlans(int rows) {
    std::vector<ClearPlan> plans;
    plans.push_back({std::vector<RowState>(static_cast<std::size_t>(rows), RowState::Kept), 0});
    // Rows [0, top) and [bottom, rows) cleared (top == bottom: all of them); the
    // row where a clear stops may have been reached in part.
    for (int top = 0; top <= rows; ++top) {
        for (int bottom = top; bottom <= rows; ++bottom) {
            // The first case clears nothing, which the plan pushed above covers; the second would
            // repeat top == bottom == 0, the plan clearing all rows.
            if ((top == 0 && bottom == rows) || (top == bottom && top > 0)) continue;
            ClearPlan plan{std::vector<RowState>(static_cast<std::size_t>(rows), RowState::Kept),
                           3};
            for (int row = 0; row < rows; ++row) {
                if (row < top || row >= bottom || top == bottom) {
                    plan.rows[static_cast<std::size_t>(row)] = RowState::Cleared;
                }
            }
            if (top < bottom) {
                if (top > 0) plan.rows[static_cast<std::size_t>(top)] = RowState::Edge;
                if (bottom < rows) plan.rows[static_cast<std::size_t>(bottom - 1)] = RowState::Edge;
                // With 25 rows, top 2 and bottom 20, rows 2 and 19 become Edge and the clears take
                // 4 + 3 = 7.
                plan.bytes = (top > 0 ? 4 : 0) + (bottom < rows ? 3 : 0);
            }
            plans.push_back(std::move(plan));
        }
    }
    return plans;
}

}  // namespace least
