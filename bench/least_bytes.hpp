// The least number of bytes that any renderer must send a terminal to take it from
// the cells it shows to the cells wanted: a floor to measure the renderer against,
// worked out from the two screens alone, apart from the renderer.
//
// The rules of the game are the terminal as the program must keep it: autowrap off
// (the bottom-right cell must never scroll the screen), nothing scrolled, tab stops
// not relied on (another program may have moved them), sixteen colours (or the
// 256-colour palette's nearest the VGA colours, `Change::palette256`), no bold or
// reverse left on a cell (both change what a cell shows), and REP, where the
// terminal has it, only straight after the glyph it repeats (ECMA-48 leaves
// anything else undefined). Every byte a renderer sends is then a printed glyph, an
// SGR, a move (a control, or a cell written again to pass over it), an erase, a
// REP, or something for the cursor or the bell. Each count below is the least its
// own bytes can take, so their sum is a floor:
//
// - Glyphs: every changed cell that is not blank must be printed, its UTF-8 bytes;
//   with REP, the cells of one glyph and colour on a row take at least one print
//   and one REP of three bytes, or a print each, whichever is less.
// - Colours: each pen (colours and blink) a changed glyph shows, and each
//   background that changed blanks (or a clear) need and no such pen has, must be
//   set at least once, at no less than the cheapest SGR from any other pen needed:
//   only what differs, or a reset (an empty first parameter) and all of it. One may
//   be standing already; where nothing is known, one SGR holds a reset.
// - Moves: a print run (changed glyphs printed one after another, each the last
//   time it is printed) begins by the cursor coming to its first cell from where
//   the print run before it ended, or from where the cursor stood. For each run of
//   changed glyphs on a row, the first print in it comes from outside it: it costs
//   at least the shortest way (CR, LF, BS, RI, NEL, CUU/CUD/CUF/CUB, CHA, VPA,
//   CNL/CPL, CUP, or writing cells again: a blank or a changed glyph one byte, any
//   other glyph its bytes) from the end of another run, or from where the cursor
//   stood, to any of its cells. A print run that stopped inside a run leaves the
//   rest of that run to a print run of its own, come to from elsewhere: the stop
//   costs at least the shortest way to the cell after it from anything but that
//   run's own stops and end (whose print runs cannot be the one before it), and no
//   more than a loop back to where it stopped (two bytes; one at the last column,
//   where a print leaves the cursor where it is). Each stop is followed by one way
//   in only, so no cost is counted twice. Then the way to where the cursor shows.
//   With REP, cells that stay between changed ones of a glyph count into its run,
//   and writing over a cell that looks like the one before it is free (a REP may be
//   passing over it).
// - Blanks, counted two ways, of which the larger holds:
//   1. as nothing: one erase can make them all;
//   2. by the clears (ED) a renderer may use. On a row no clear reaches, the
//      changed blanks right of its last changed glyph (its tail) must be written
//      or erased, by ECH or EL on that row: at least the fewer of their number and
//      three bytes; passing over them then costs nothing more. Every glyph on a row
//      a clear reached must be printed after it. A clear of every row takes three
//      bytes (ED from the top left corner); of rows from the top but not all, ED 1,
//      four; of rows at both ends but not all between, ED 1 and ED 0, seven.
//      Every choice of rows cleared from the top and from the bottom is tried (the
//      row where a clear stops may have been reached in part: its tail is left
//      out), and the least taken.
// - The cursor: shown (6 bytes) when hidden, its shape set (5 bytes) when not
//   known; the bell one byte each. Hiding the cursor while drawing is not needed.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace least {

struct Cell {
    std::string glyph;  // UTF-8; empty or a space for a blank
    int fg = -1, bg = -1;
    bool blink = false;
    bool blank() const { return glyph.empty() || glyph == " "; }
    // A blank shows only its background.
    bool looksLike(const Cell& other) const {
        if (blank() || other.blank()) return blank() && other.blank() && bg == other.bg;
        return glyph == other.glyph && fg == other.fg && bg == other.bg && blink == other.blink;
    }
};

struct Cursor {
    int row = -1, column = -1;  // 0-based; -1 not known
    bool visible = false;
    int shape = -1;  // -1 not known
};

struct Change {
    int rows = 25, columns = 80;
    std::vector<Cell> before;  // empty: nothing on the terminal is known
    std::vector<Cell> after;
    Cursor cursorBefore, cursorAfter;
    int bells = 0;
    bool repeats = false;  // the terminal has REP for every glyph
    // Colours sent as entries of the 256-colour palette (38;5;n, 48;5;n), the
    // nearest the VGA colours, rather than as the sixteen.
    bool palette256 = false;
};

struct Bound {
    std::size_t glyphs = 0, colours = 0, moves = 0, blanks = 0, cursor = 0, bells = 0;
    std::size_t total() const { return glyphs + colours + moves + blanks + cursor + bells; }
};

namespace detail {

constexpr std::size_t kFar = std::numeric_limits<std::size_t>::max() / 4;

inline std::size_t digits(int value) {
    return std::to_string(value).size();
}
// CSI with a count (1 left out) and a final byte.
inline std::size_t csi(int count) {
    return count == 1 ? 3 : 3 + digits(count);
}
inline std::size_t cup(int row, int column) {
    return 3 + (row > 0 ? digits(row + 1) : 0) + (column > 0 ? 1 + digits(column + 1) : 0);
}

// SGR numbers of the PC colours.
inline int fgCode(int pc) {
    static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return (pc >= 8 ? 90 : 30) + kAnsi[pc & 7];
}
inline int bgCode(int pc) {
    static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return (pc >= 8 ? 100 : 40) + kAnsi[pc & 7];
}

// The SGR parameters of a colour: one number of the sixteen, or three of the
// 256-colour palette.
inline std::vector<int> colourParams(int pc, bool foreground, bool palette256) {
    static constexpr int kIndex256[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                                          240, 63, 83, 87, 203, 207, 227, 231};
    if (palette256) return {foreground ? 38 : 48, 5, kIndex256[pc & 15]};
    return {foreground ? fgCode(pc) : bgCode(pc)};
}

struct Pen {
    int fg = 0, bg = 0;
    bool blink = false;
    bool anyFg = false;  // only the background matters (a blank's, a clear's)
    bool operator==(const Pen&) const = default;
};

// The cheapest SGR from `from` to `to`; `from` null: from nothing known.
inline std::size_t sgr(const Pen* from, const Pen& to, bool palette256) {
    auto add = [palette256](std::vector<int>& params, int pc, bool foreground) {
        for (int p : colourParams(pc, foreground, palette256)) params.push_back(p);
    };
    std::vector<int> full;
    if (!to.anyFg) {
        add(full, to.fg, true);
        if (to.blink) full.push_back(5);
    }
    add(full, to.bg, false);
    std::size_t fullBytes = 3 + full.size();  // the empty reset, then ';' and each
    for (int p : full) fullBytes += digits(p);
    if (from == nullptr) return fullBytes;
    std::vector<int> change;
    if (!to.anyFg && !from->anyFg && from->blink != to.blink) change.push_back(to.blink ? 5 : 25);
    if (!to.anyFg && (from->anyFg || from->fg != to.fg)) add(change, to.fg, true);
    if (from->bg != to.bg) add(change, to.bg, false);
    if (change.empty()) return 0;
    std::size_t changeBytes = 3 + change.size() - 1;
    for (int p : change) changeBytes += digits(p);
    return std::min(changeBytes, fullBytes);
}

// The least bytes `count` cells of one glyph of `bytes` bytes take with REP: a
// print each, or some prints and one REP for the rest, or two REPs and more.
inline std::size_t repeated(std::size_t count, std::size_t bytes) {
    std::size_t best = count * bytes;
    for (std::size_t prints = 1; prints < count; ++prints) {
        best = std::min(best, prints * bytes + csi(static_cast<int>(count - prints)));
    }
    return std::min(best, 2 * bytes + 6);
}

// Blanks counted the second way: the rows cleared, and those where a clear may
// have stopped.
struct Clears {
    bool counted = false;    // false: the first way
    std::vector<bool> rows;  // cleared
    std::vector<bool> edge;  // reached in part
    // The clears' own bytes: ED from the top (`ESC [ J`) or ED 2 reaches all rows;
    // rows from the top but not all only ED 1 (`ESC [ 1 J`) reaches; rows at both
    // ends and not all between, ED 1 and ED 0 both.
    std::size_t bytes = 3;
};

class Counter {
public:
    Counter(const Change& change, const Clears& clears)
        : c_(change),
          clears_(clears),
          rows_(change.rows),
          columns_(change.columns),
          cells_(static_cast<std::size_t>(rows_ * columns_)),
          changed_(cells_, true),
          tail_(cells_, false),
          run_(cells_, -1) {
        for (int row = 0; row < rows_; ++row) {
            for (int column = 0; column < columns_; ++column) {
                std::size_t i = at(row, column);
                if (cleared(row)) {
                    changed_[i] = !c_.after[i].blank();  // blanks as the clear left them
                } else if (!c_.before.empty()) {
                    changed_[i] = !c_.before[i].looksLike(c_.after[i]);
                }
            }
            if (!clears_.counted || cleared(row) || clears_.edge[static_cast<std::size_t>(row)]) {
                continue;
            }
            for (int column = columns_ - 1; column >= 0 && !glyphChanged(row, column); --column) {
                if (changed_[at(row, column)]) tail_[at(row, column)] = true;
            }
        }
        findRuns();
    }

    std::size_t blanks() const {
        if (!clears_.counted) return 0;
        std::size_t total = 0;
        bool anyCleared = false;
        for (int row = 0; row < rows_; ++row) {
            anyCleared = anyCleared || cleared(row);
            std::size_t count = 0;
            for (int column = 0; column < columns_; ++column) count += tail_[at(row, column)];
            total += std::min<std::size_t>(count, 3);
        }
        return total + (anyCleared ? clears_.bytes : 0);
    }

    // Bytes of glyphs to be printed: a floor that needs no moves.
    std::size_t glyphs() const {
        std::size_t total = 0;
        for (int row = 0; row < rows_; ++row) {
            std::vector<std::pair<const Cell*, std::size_t>> groups;
            for (int column = 0; column < columns_; ++column) {
                if (!glyphChanged(row, column)) continue;
                const Cell& cell = c_.after[at(row, column)];
                if (!c_.repeats) {
                    total += cell.glyph.size();
                    continue;
                }
                auto group = std::find_if(groups.begin(), groups.end(),
                                          [&](const auto& g) { return g.first->looksLike(cell); });
                if (group == groups.end()) {
                    groups.emplace_back(&cell, 1);
                } else {
                    ++group->second;
                }
            }
            for (auto& [cell, count] : groups) total += repeated(count, cell->glyph.size());
        }
        return total;
    }

    std::size_t colours() const {
        std::vector<Pen> pens;
        std::vector<int> backgrounds;
        for (std::size_t i = 0; i < cells_; ++i) {
            if (!changed_[i]) continue;
            const Cell& cell = c_.after[i];
            if (cell.blank()) {
                backgrounds.push_back(cell.bg);
                continue;
            }
            Pen pen{cell.fg, cell.bg, cell.blink, false};
            if (std::find(pens.begin(), pens.end(), pen) == pens.end()) pens.push_back(pen);
        }
        for (int bg : backgrounds) {
            if (std::none_of(pens.begin(), pens.end(), [&](const Pen& p) { return p.bg == bg; })) {
                pens.push_back(Pen{0, bg, false, true});
            }
        }
        if (pens.empty()) return 0;
        bool known = !c_.before.empty();
        std::size_t sum = 0, mostIn = 0, leastExtraForReset = kFar;
        for (const Pen& to : pens) {
            std::size_t in = known ? kFar : sgr(nullptr, to, c_.palette256);
            for (const Pen& from : pens) {
                if (!(from == to)) in = std::min(in, sgr(&from, to, c_.palette256));
            }
            if (in == kFar) in = 0;  // the only pen, standing already
            sum += in;
            mostIn = std::max(mostIn, in);
            leastExtraForReset = std::min(leastExtraForReset, sgr(nullptr, to, c_.palette256) - in);
        }
        return known ? sum - mostIn : sum + leastExtraForReset;
    }

    std::size_t moves() {
        // What a stop costs, found out from the ways there are into the rest of its
        // run; each pass can only raise it, and no more than to a loop's two bytes.
        stopCost_.assign(cells_, 1);
        for (int pass = 0; pass < 2; ++pass) {
            solve();
            if (!chargeStops()) break;
        }
        std::size_t total = 0;
        for (std::size_t k = 0; k < runs_.size(); ++k) {
            const Run& run = runs_[k];
            std::size_t in = kFar;
            for (int c = run.first; c <= run.last; ++c) {
                in = std::min(in, wayTo(run.row, c, static_cast<int>(k)));
            }
            total += in;
        }
        const Cursor& cursor = c_.cursorAfter;
        if (cursor.visible) total += wayTo(cursor.row, cursor.column, kNoRun);
        return total;
    }

private:
    static constexpr int kAnywhere = -1;  // by CUP, or from where the cursor stood
    static constexpr int kNoRun = -3;

    struct Run {
        int row, first, last;
    };
    struct Entry {
        std::size_t cost = kFar;
        int label = -2;
    };
    struct Best {
        std::array<Entry, 2> entries{};
        int settled = 0;
    };
    struct Item {
        int at, label;
    };

    std::size_t at(int row, int column) const {
        return static_cast<std::size_t>(row * columns_ + column);
    }
    bool cleared(int row) const {
        return clears_.counted && clears_.rows[static_cast<std::size_t>(row)];
    }
    bool glyphChanged(int row, int column) const {
        return changed_[at(row, column)] && !c_.after[at(row, column)].blank();
    }

    // Runs of changed glyphs on a row; with REP, with what stays between changed
    // cells of one glyph and colour.
    void findRuns() {
        std::vector<bool> inRun(cells_, false);
        for (int row = 0; row < rows_; ++row) {
            for (int column = 0; column < columns_; ++column) {
                inRun[at(row, column)] = glyphChanged(row, column);
            }
            if (!c_.repeats) continue;
            for (int column = 0; column < columns_;) {
                const Cell& first = c_.after[at(row, column)];
                int end = column + 1;
                while (end < columns_ && !first.blank() &&
                       c_.after[at(row, end)].looksLike(first)) {
                    ++end;
                }
                int from = -1, to = -1;
                for (int c = column; c < end; ++c) {
                    if (glyphChanged(row, c)) {
                        if (from < 0) from = c;
                        to = c;
                    }
                }
                for (int c = from; from >= 0 && c <= to; ++c) inRun[at(row, c)] = true;
                column = end;
            }
        }
        for (int row = 0; row < rows_; ++row) {
            for (int column = 0; column < columns_; ++column) {
                if (!inRun[at(row, column)]) continue;
                if (column == 0 || !inRun[at(row, column - 1)])
                    runs_.push_back({row, column, column});
                runs_.back().last = column;
                run_[at(row, column)] = static_cast<int>(runs_.size() - 1);
            }
        }
    }

    // Writing over a cell to move past it.
    std::size_t overCost(int row, int column) const {
        std::size_t i = at(row, column);
        const Cell& cell = c_.after[i];
        if (c_.repeats && column > 0 && c_.after[i - 1].looksLike(cell) &&
            (!changed_[i] || cell.blank())) {
            return 0;
        }
        if (tail_[i]) return 0;     // counted with the blanks
        if (changed_[i]) return 1;  // a blank, or a glyph printed other than the last time
        return cell.blank() ? 1 : cell.glyph.size();
    }

    // Shortest ways to every cell from the ends of runs, each labelled by its run:
    // the best two of different runs, so that a run's way in can leave its own out.
    void solve() {
        best_.assign(cells_, Best{});
        buckets_.assign(64, {});
        for (int row = 0; row < rows_; ++row) {
            for (int column = 0; column < columns_; ++column) {
                push(cup(row, column), static_cast<int>(at(row, column)), kAnywhere);
                int run = run_[at(row, column)];
                if (run < 0) continue;
                bool inside = column + 1 < columns_ && run_[at(row, column + 1)] == run;
                push(inside ? stopCost_[at(row, column)] : 0,
                     static_cast<int>(at(row, std::min(column + 1, columns_ - 1))), run);
            }
        }
        const Cursor& from = c_.cursorBefore;
        if (from.row >= 0 && from.column >= 0) {
            push(0, static_cast<int>(at(from.row, from.column)), kAnywhere);
        }
        for (std::size_t cost = 0; cost < buckets_.size(); ++cost) {
            for (std::size_t k = 0; k < buckets_[cost].size(); ++k) {
                Item item = buckets_[cost][k];
                if (settle(item.at, item.label, cost)) relax(item.at, item.label, cost);
            }
        }
    }
    // The charge for a stop after each cell that has one: the least way into the
    // rest of its run, from anything but that run's own stops and end, or a loop from
    // the stop itself (two bytes; one at the last column, where a print stays put).
    // True where some charge rose.
    bool chargeStops() {
        bool rose = false;
        for (std::size_t k = 0; k < runs_.size(); ++k) {
            const Run& run = runs_[k];
            for (int c = run.first; c < run.last; ++c) {
                std::size_t loop = c + 1 == columns_ - 1 ? 1 : 2;
                std::size_t way = wayTo(run.row, c + 1, static_cast<int>(k));
                auto charge =
                    static_cast<std::uint8_t>(std::max<std::size_t>(1, std::min(loop, way)));
                std::uint8_t& cost = stopCost_[at(run.row, c)];
                if (charge > cost) {
                    cost = charge;
                    rose = true;
                }
            }
        }
        return rose;
    }
    std::size_t wayTo(int row, int column, int except) const {
        for (const Entry& e : best_[at(row, column)].entries) {
            if (e.label != except || e.label == kAnywhere) return e.cost;
        }
        return kFar;
    }
    bool settle(int at, int label, std::size_t cost) {
        Best& b = best_[static_cast<std::size_t>(at)];
        if (b.settled == 2 || (b.settled == 1 && b.entries[0].label == label)) return false;
        b.entries[static_cast<std::size_t>(b.settled++)] = Entry{cost, label};
        return true;
    }
    void push(std::size_t cost, int at, int label) {
        const Best& b = best_[static_cast<std::size_t>(at)];
        if (b.settled == 2 || (b.settled == 1 && b.entries[0].label == label)) return;
        if (cost >= buckets_.size()) buckets_.resize(cost + 1);
        buckets_[cost].push_back({at, label});
    }
    void relax(int from, int label, std::size_t cost) {
        int row = from / columns_, column = from % columns_;
        auto go = [&](int toRow, int toColumn, std::size_t bytes) {
            if (bytes < kFar) push(cost + bytes, static_cast<int>(at(toRow, toColumn)), label);
        };
        go(row, 0, 1);                                // CR
        if (column > 0) go(row, column - 1, 1);       // BS
        if (row + 1 < rows_) go(row + 1, column, 1);  // LF
        if (row > 0) go(row - 1, column, 2);          // RI
        if (row + 1 < rows_) go(row + 1, 0, 2);       // NEL
        if (column + 1 < columns_) go(row, column + 1, overCost(row, column));
        for (int c = 0; c < columns_; ++c) {
            if (c != column)
                go(row, c, std::min(csi(std::abs(c - column)), csi(c + 1)));  // CUF, CUB, CHA
        }
        for (int r = 0; r < rows_; ++r) {
            if (r == row) continue;
            go(r, column, std::min(csi(std::abs(r - row)), csi(r + 1)));  // CUD, CUU, VPA
            go(r, 0, csi(std::abs(r - row)));                             // CNL, CPL
        }
    }

    const Change& c_;
    const Clears& clears_;
    int rows_, columns_;
    std::size_t cells_;
    std::vector<bool> changed_;
    std::vector<bool> tail_;
    std::vector<int> run_;
    std::vector<std::uint8_t> stopCost_;  // by the cell a stop comes after
    std::vector<Run> runs_;
    std::vector<Best> best_;
    std::vector<std::vector<Item>> buckets_;
};

}  // namespace detail

namespace detail {

// `stopAbove`: once the parts that need no moves pass this, the rest is skipped.
inline Bound count(const Change& change, const Clears& clears, std::size_t stopAbove = kFar) {
    Counter counter(change, clears);
    Bound b;
    b.glyphs = counter.glyphs();
    b.blanks = counter.blanks();
    if (b.glyphs + b.blanks > stopAbove) return b;
    b.colours = counter.colours();
    b.moves = counter.moves();
    return b;
}

}  // namespace detail

inline Bound leastBytes(const Change& change) {
    using namespace detail;
    Bound best = count(change, Clears{});
    const int rows = change.rows;
    auto none = std::vector<bool>(static_cast<std::size_t>(rows), false);
    Bound second = count(change, Clears{true, none, none});
    // Rows [0, top) and [bottom, rows) cleared (top == bottom: all of them).
    for (int top = 0; top <= rows; ++top) {
        for (int bottom = top; bottom <= rows; ++bottom) {
            if ((top == 0 && bottom == rows) || (top == bottom && top > 0)) continue;
            Clears clears{true, none, none};
            for (int row = 0; row < rows; ++row) {
                clears.rows[static_cast<std::size_t>(row)] =
                    row < top || row >= bottom || top == bottom;
            }
            if (top > 0 && top < bottom) clears.edge[static_cast<std::size_t>(top)] = true;
            if (bottom < rows && top < bottom)
                clears.edge[static_cast<std::size_t>(bottom - 1)] = true;
            if (top < bottom) clears.bytes = (top > 0 ? 4 : 0) + (bottom < rows ? 3 : 0);
            Bound b = count(change, clears, second.total());
            if (b.glyphs + b.blanks <= second.total() && b.total() < second.total()) second = b;
        }
    }
    if (second.total() > best.total()) best = second;

    const Cursor& cursor = change.cursorAfter;
    if (cursor.visible) {
        if (!change.cursorBefore.visible) best.cursor += 6;               // ESC [ ? 2 5 h
        if (change.cursorBefore.shape != cursor.shape) best.cursor += 5;  // ESC [ n SP q
    } else if (change.cursorBefore.visible) {
        best.cursor += 6;
    }
    best.bells = static_cast<std::size_t>(change.bells);
    return best;
}

}  // namespace least
