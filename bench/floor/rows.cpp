#include "bench/floor/rows.hpp"

#include <algorithm>

#include "bench/floor/parts.hpp"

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
                if (a.inRun == b.inRun && a.overCost == b.overCost) {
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
    const auto columns = static_cast<std::size_t>(change.columns);
    const std::size_t start = static_cast<std::size_t>(row) * columns;
    const Cell* cells = &change.after[start];
    const int* looks = &look_[start];
    std::vector<bool> changed(columns), tail(columns);
    for (std::size_t c = 0; c < columns; ++c) {
        // On a cleared row, blanks as the clear left them.
        changed[c] = state == RowState::Cleared
                         ? !cells[c].blank()
                         : change.before.empty() || !change.before[start + c].looksLike(cells[c]);
    }
    auto glyphChanged = [&](std::size_t c) { return changed[c] && !cells[c].blank(); };
    RowView view;
    if (state == RowState::Kept) {
        for (std::size_t c = columns; c > 0 && !glyphChanged(c - 1); --c) {
            tail[c - 1] = changed[c - 1];
            view.tail += changed[c - 1];
        }
    }
    view.inRun.assign(columns, 0);
    for (std::size_t c = 0; c < columns; ++c) view.inRun[c] = glyphChanged(c);
    if (change.repeats) {
        // What stays between changed cells of one glyph and colour: a REP may pass
        // over it.
        for (std::size_t c = 0; c < columns;) {
            std::size_t end = c + 1;
            while (end < columns && !cells[c].blank() && looks[end] == looks[c]) ++end;
            std::size_t first = end, last = end;
            for (std::size_t k = c; k < end; ++k) {
                if (!glyphChanged(k)) continue;
                if (first == end) first = k;
                last = k;
            }
            for (std::size_t k = first; k < end && k <= last; ++k) view.inRun[k] = 1;
            c = end;
        }
    }
    view.overCost.assign(columns, 0);
    std::vector<Printed> printed;
    for (std::size_t c = 0; c < columns; ++c) {
        const Cell& cell = cells[c];
        std::size_t over;
        if (change.repeats && c > 0 && looks[c - 1] == looks[c] && (!changed[c] || cell.blank())) {
            over = 0;  // a REP may be passing over it
        } else if (tail[c]) {
            over = 0;  // counted with the blanks
        } else if (changed[c] || cell.blank()) {
            over = 1;  // a blank, or a glyph printed other than the last time
        } else {
            over = cell.glyph.size();
        }
        view.overCost[c] = static_cast<std::uint8_t>(std::min<std::size_t>(over, 255));
        if (!changed[c]) continue;
        auto addOnce = [](std::vector<int>& list, int value) {
            if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
        };
        if (cell.blank()) {
            addOnce(view.backgrounds, cell.bg);
        } else {
            printed.push_back({looks[c], cell.glyph.size()});
            addOnce(view.pens, penOf(cell));
        }
    }
    view.glyphs = glyphFloor(printed, change.repeats);
    return view;
}

}  // namespace least
