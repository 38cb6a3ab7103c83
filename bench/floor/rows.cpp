#include "bench/floor/rows.hpp"

#include <algorithm>

namespace least {

Rows::Rows(const Change& change) {
    look_.reserve(change.after.size());
    for (const Cell& cell : change.after) look_.push_back(lookOf(cell));
    for (int row = 0; row < change.rows; ++row) {
        std::array<RowView, kRowStates> views;
        for (int s = 0; s < kRowStates; ++s) {
            views[static_cast<std::size_t>(s)] = viewOf(change, row, static_cast<RowState>(s));
        }
        std::array<int, kRowStates> classes{};
        for (int s = 1; s < kRowStates; ++s) {
            classes[static_cast<std::size_t>(s)] = s;
            for (int t = 0; t < s; ++t) {
                const RowView& a = views[static_cast<std::size_t>(s)];
                const RowView& b = views[static_cast<std::size_t>(t)];
                if (a.runs == b.runs && a.overCost == b.overCost) {
                    classes[static_cast<std::size_t>(s)] = classes[static_cast<std::size_t>(t)];
                    break;
                }
            }
        }
        views_.push_back(std::move(views));
        classes_.push_back(classes);
    }
}

int Rows::lookOf(const Cell& cell) {
    auto key = cell.blank() ? std::make_tuple(true, std::string(), 0, cell.bg, false)
                            : std::make_tuple(false, cell.glyph, cell.fg, cell.bg, cell.blink);
    return looks_.try_emplace(std::move(key), static_cast<int>(looks_.size())).first->second;
}

int Rows::penOf(const Cell& cell) {
    Pen pen{cell.fg, cell.bg, cell.blink, false};
    auto found = std::find(pens_.begin(), pens_.end(), pen);
    if (found != pens_.end()) return static_cast<int>(found - pens_.begin());
    pens_.push_back(pen);
    return static_cast<int>(pens_.size() - 1);
}

RowView Rows::viewOf(const Change& change, int row, RowState state) {
    const int columns = change.columns;
    const std::size_t start = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns);
    const Cell* cells = &change.after[start];
    const int* looks = &look_[start];
    auto at = [](int c) { return static_cast<std::size_t>(c); };
    std::vector<bool> changed(at(columns)), tail(at(columns)), inStretch(at(columns));
    for (int c = 0; c < columns; ++c) {
        // On a cleared row, blanks as the clear left them.
        changed[at(c)] =
            state == RowState::Cleared
                ? !cells[c].blank()
                : change.before.empty() || !change.before[start + at(c)].looksLike(cells[c]);
    }
    auto glyphChanged = [&](int c) { return changed[at(c)] && !cells[c].blank(); };
    RowView view;
    if (state == RowState::Kept) {
        for (int c = columns; c > 0 && !glyphChanged(c - 1); --c) {
            tail[at(c - 1)] = changed[at(c - 1)];
            view.tail += changed[at(c - 1)];
        }
    }
    if (!change.repeats) {
        // Each stretch of changed glyphs is a run.
        for (int c = 0; c < columns; ++c) {
            if (!glyphChanged(c)) continue;
            if (c == 0 || !glyphChanged(c - 1)) view.runs.push_back({row, c, c});
            view.runs.back().last = c;
        }
    } else {
        // A run is a glyph's changed cells on the row with what stays between them of
        // that glyph, which a REP passes over putting it right again: each stretch of
        // one glyph and colours that has changed cells holds one, from the first to
        // the last of them.
        std::vector<int> looksWithRuns;  // by run
        for (int c = 0; c < columns;) {
            int end = c + 1;
            while (end < columns && !cells[c].blank() && looks[end] == looks[c]) ++end;
            int first = -1, last = -1;
            for (int k = c; k < end; ++k) {
                if (!glyphChanged(k)) continue;
                if (first < 0) first = k;
                last = k;
            }
            if (first >= 0) {
                for (int k = c; k < end; ++k) inStretch[at(k)] = true;
                bool earlier = std::find(looksWithRuns.begin(), looksWithRuns.end(), looks[c]) !=
                               looksWithRuns.end();
                view.runs.push_back(MoveRun{.row = row,
                                            .first = first,
                                            .last = last,
                                            .landing = end < columns ? end : -1,
                                            // A print of the glyph before a changed cell
                                            // of it, or a group from an earlier run.
                                            .runsOn = last > c || earlier});
                looksWithRuns.push_back(looks[c]);
            }
            c = end;
        }
        for (std::size_t k = 0; k < view.runs.size(); ++k) {
            MoveRun& run = view.runs[k];
            for (std::size_t next = k + 1; next < view.runs.size(); ++next) {
                if (looksWithRuns[next] != looksWithRuns[k]) continue;
                run.alike = static_cast<int>(next - k);
                break;
            }
            if (run.landing < 0) continue;
            // A REP runs on over glyphs still to be printed, cells of its own glyph, and
            // cells that show it already (where it changes nothing).
            auto showsIt = [&](int c) {
                return state != RowState::Cleared && !change.before.empty() &&
                       change.before[start + at(c)].looksLike(cells[run.first]);
            };
            int reach = run.landing;
            while (reach < columns &&
                   (glyphChanged(reach) || looks[reach] == looksWithRuns[k] || showsIt(reach))) {
                ++reach;
            }
            run.reach = std::min(reach, columns - 1);
        }
    }
    view.overCost.assign(at(columns), 0);
    std::size_t run = 0;
    for (int c = 0; c < columns; ++c) {
        const Cell& cell = cells[c];
        std::size_t over;
        if (tail[at(c)]) {
            over = 0;  // counted with the blanks
        } else if (inStretch[at(c)] && !changed[at(c)]) {
            over = 0;  // a REP running through its glyph's stretch puts it right
        } else if (changed[at(c)] || cell.blank()) {
            over = 1;  // a blank, or a glyph printed other than the last time
        } else {
            over = cell.glyph.size();
        }
        view.overCost[at(c)] = static_cast<std::uint8_t>(std::min<std::size_t>(over, 255));
        if (!changed[at(c)]) continue;
        auto addOnce = [](std::vector<int>& list, int value) {
            if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
        };
        if (cell.blank()) {
            addOnce(view.backgrounds, cell.bg);
        } else {
            while (run + 1 < view.runs.size() && view.runs[run].last < c) ++run;
            view.changedGlyphs.push_back({c, looks[c], cell.glyph.size(), static_cast<int>(run)});
            addOnce(view.pens, penOf(cell));
        }
    }
    view.glyphs = change.repeats ? repeatedGlyphs(view.changedGlyphs, view.runs, nullptr).glyphs
                                 : printedGlyphs(view.changedGlyphs);
    return view;
}

}  // namespace least
