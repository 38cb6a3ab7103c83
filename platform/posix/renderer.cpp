#include "platform/posix/renderer.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <limits>

#include "console/cp437.hpp"
#include "platform/posix/palette.hpp"
#include "platform/posix/write_all.hpp"

namespace platform::posix {

namespace {

using Pen = Renderer::Pen;
using TermCell = Renderer::TermCell;

// DECSCUSR styles: the PC cursor blinks, as an underline or, in insert mode, a block.
constexpr int kUnderlineStyle = 3;
constexpr int kBlockStyle = 1;

constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max() / 4;
// Past this many spans an order is not improved on: the reckoning would take more
// time (and memory) than it saves bytes.
constexpr std::size_t kMostRunsToImprove = 128;
// A frame smaller than this cannot be beaten by clearing the screen and drawing it
// all again, so that is not even tried.
constexpr std::size_t kClearWorthTrying = 16;

int digitCount(int value) {
    return value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : value < 10000 ? 4 : 10;
}

void appendNumber(std::string& out, int value) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n > 0) out += digits[--n];
}

// CSI with one optional number (left out when it is the default 1) and a final byte.
std::string csi(int count, char final) {
    std::string s = "\033[";
    if (count != 1) appendNumber(s, count);
    s += final;
    return s;
}
std::size_t csiSize(int count) {
    return count == 1 ? 3 : 3 + static_cast<std::size_t>(digitCount(count));
}

// Absolute position, 0-based in, shortest spelling out.
std::string cup(int row, int column) {
    std::string s = "\033[";
    if (row > 0) appendNumber(s, row + 1);
    if (column > 0) {
        s += ';';
        appendNumber(s, column + 1);
    }
    s += 'H';
    return s;
}

void appendSgrParam(std::string& params, int value) {
    if (!params.empty()) params += ';';
    appendNumber(params, value);
}

std::string_view glyphOf(Charset charset, char ch) {
    auto byte = static_cast<unsigned char>(ch);
    if (charset == Charset::Ascii) return console::kCp437ToAscii.substr(byte, 1);
    return console::utf8Of(ch);
}

// The characters that show as a blank, which shows only its background.
constexpr auto kBlanks = [] {
    std::array<std::array<bool, 256>, 2> blank{};
    for (std::size_t byte = 0; byte < 256; ++byte) {
        blank[0][byte] = console::kCp437ToUnicode[byte] == u' ';
        blank[1][byte] = console::kCp437ToAscii[byte] == ' ';
    }
    return blank;
}();

bool isBlankGlyph(Charset charset, char ch) {
    return kBlanks[charset == Charset::Ascii ? 1 : 0][static_cast<unsigned char>(ch)];
}

// A blank shows only its background, so only that counts.
bool looksSame(Charset charset, const TermCell& shown, const TermCell& want) {
    if (!shown.known) return false;
    if (isBlankGlyph(charset, want.ch)) {
        return isBlankGlyph(charset, shown.ch) && shown.pen.bg == want.pen.bg;
    }
    return shown.ch == want.ch && shown.pen == want.pen;
}

// One control step of a cursor move.
struct Step {
    // 0 none; CR; LF, BS, 'M' (RI) `count` times; 'N' CR and `count` LFs; 'H' CUP to
    // row `count`, `column`; else the final byte of a CSI with the number `count`.
    char kind = 0;
    int count = 0;
    int column = 0;
    std::size_t bytes = 0;

    constexpr Step() = default;
    Step(char k, int n, int c = 0) : kind(k), count(n), column(c), bytes(sizeOf(k, n, c)) {}
    std::size_t size() const { return bytes; }
    void appendTo(std::string& out) const;
    static std::size_t sizeOf(char kind, int count, int column);
};

// A way for the cursor: up to two steps, then perhaps the target row's cells written
// again from `rewriteFrom` up to the target.
struct Way {
    std::array<Step, 2> steps{};
    int rewriteFrom = -1;
    std::size_t cost = kNever;
};

std::size_t Step::sizeOf(char kind, int count, int column) {
    switch (kind) {
        case 0:
            return 0;
        case '\r':
            return 1;
        case '\n':
        case '\b':
            return static_cast<std::size_t>(count);
        case 'M':
            return 2 * static_cast<std::size_t>(count);
        case 'N':
            return 1 + static_cast<std::size_t>(count);
        case 'H':
            return 3 + (count > 0 ? static_cast<std::size_t>(digitCount(count + 1)) : 0) +
                   (column > 0 ? 1 + static_cast<std::size_t>(digitCount(column + 1)) : 0);
        default:
            return csiSize(count);
    }
}

void Step::appendTo(std::string& out) const {
    switch (kind) {
        case 0:
            break;
        case '\r':
            out += '\r';
            break;
        case '\n':
        case '\b':
            out.append(static_cast<std::size_t>(count), kind);
            break;
        case 'M':
            for (int k = 0; k < count; ++k) out += "\033M";
            break;
        case 'N':
            out += '\r';
            out.append(static_cast<std::size_t>(count), '\n');
            break;
        case 'H':
            out += cup(count, column);
            break;
        default:
            out += csi(count, kind);
            break;
    }
}

// For a move that writes nothing again.
struct NoRewrite {
    std::size_t operator()(int, std::size_t) const { return kNever; }
};

template <typename Rewrite>
Way planMove(int fromRow, int fromColumn, int row, int column, Rewrite rewrite) {
    if (fromRow == row && fromColumn == column) return Way{{}, -1, 0};
    Way best;
    best.steps[0] = Step{'H', row, column};
    best.cost = best.steps[0].size();
    auto consider = [&](Step first, Step second, int rewriteFrom) {
        std::size_t cost = first.size() + second.size();
        if (cost >= best.cost) return;
        if (rewriteFrom >= 0) {
            // Each cell written again takes a byte at least.
            if (static_cast<std::size_t>(column - rewriteFrom) >= best.cost - cost) return;
            std::size_t again = rewrite(rewriteFrom, best.cost - cost);
            if (again >= kNever) return;
            cost += again;
        }
        if (cost < best.cost) best = Way{{first, second}, rewriteFrom, cost};
    };
    // Along the target row from `from` (-1: not known), after `head`.
    auto along = [&](Step head, int from) {
        if (from == column) return consider(head, {}, -1);
        consider(head, column == 0 ? Step{'\r', 1} : Step{'G', column + 1}, -1);
        if (column > 0) consider(head, Step{'\r', 1}, 0);
        if (from < 0) return;
        if (column > from) {
            consider(head, Step{'C', column - from}, -1);
            consider(head, {}, from);
        } else {
            int back = from - column;
            if (back <= 3) consider(head, Step{'\b', back}, -1);
            consider(head, Step{'D', back}, -1);
        }
    };
    if (fromRow < 0) return best;
    // Each way to the row, save those never shorter than one tried before it (CUD,
    // CNL and VPA against up to three line feeds, CUU, CPL and VPA against one RI).
    int down = row - fromRow;
    if (down == 0) {
        along({}, fromColumn);
    } else if (down > 0) {
        // A line feed never scrolls here: the row below exists. Output processing is
        // off, so it keeps the column.
        if (down <= 3) {
            along(Step{'\n', down}, fromColumn);
            along(Step{'N', down}, 0);
        } else {
            along(Step{'B', down}, fromColumn);
            along(Step{'E', down}, 0);
            along(Step{'d', row + 1}, fromColumn);
        }
    } else {
        int up = -down;
        if (up <= 2) along(Step{'M', up}, fromColumn);
        if (up >= 3) along(Step{'A', up}, fromColumn);
        if (up >= 2) {
            along(Step{'F', up}, 0);
            along(Step{'d', row + 1}, fromColumn);
        }
    }
    return best;
}

// Writes one frame's changes into `out` and keeps `shown` up to date with them.
// Several writers may try different ways on copies of the same state; the shorter
// output wins.
class FrameWriter {
public:
    FrameWriter(const TerminalTraits& traits, TerminalSize size, const Layout& layout,
                const Renderer::Wanted& wanted, Renderer::Shown& shown, std::string& out)
        : traits_(traits),
          size_(size),
          layout_(layout),
          wanted_(wanted),
          shown_(shown),
          out_(out) {}

    // Every cell that differs from the model, after a clear (ED) in background
    // `clearIn` first unless that is -1: of the whole terminal, or (`above` > 0) of
    // the rows above that screen row and its first cell (ED 1 from there).
    // `cursorRow` and `cursorColumn`: where the cursor is shown afterwards, -1 when
    // it is not. Ending in colours `leave` (those of the cell at the model's cursor,
    // where a key's echo comes next) is reckoned a saving.
    void writeChanges(int clearIn, int cursorRow, int cursorColumn, Pen leave, int above = -1);
    void moveTo(int row, int column);
    void setPen(Pen pen);

    // The terminal rows this writer changed cells on; none when first > last.
    int firstRowWritten() const { return firstRow_; }
    int lastRowWritten() const { return lastRow_; }

private:
    std::string_view glyph(char ch) const { return glyphOf(traits_.charset, ch); }
    std::string sgrFor(Pen from, bool known, Pen to) const;
    // The bytes of the SGR from a known `from` to `to` (remembered: a frame has few).
    std::size_t sgrSize(Pen from, Pen to) const;
    std::size_t sgrBytes(Pen from, Pen to) const;
    struct SgrCost {
        Pen from, to;
        std::size_t bytes;
    };
    mutable std::vector<SgrCost> sgrCosts_;
    bool isBlank(char ch) const { return isBlankGlyph(traits_.charset, ch); }
    bool mayRepeat(char ch) const {
        if (traits_.repeats == Repeats::All) return true;
        return traits_.repeats == Repeats::Ascii && glyph(ch).size() == 1;
    }
    bool looksSame(const TermCell& shown, const TermCell& want) const {
        return platform::posix::looksSame(traits_.charset, shown, want);
    }
    bool rowHasScreen(int row) const {
        return row >= layout_.top && row < layout_.top + layout_.rows;
    }
    bool inScreen(int row, int column) const {
        return rowHasScreen(row) && column >= layout_.left &&
               column < layout_.left + console::kColumns;
    }
    std::size_t screenIndex(int row, int column) const {
        return static_cast<std::size_t>((row - layout_.top) * console::kColumns +
                                        (column - layout_.left));
    }
    // The border cells of a row: [0] left of the screen (all of a row outside it),
    // [1] right of it.
    int sideOf(int row, int column) const {
        return rowHasScreen(row) && column >= layout_.left ? 1 : 0;
    }
    int sideEnd(int row, int side) const {
        return side == 0 && rowHasScreen(row) ? layout_.left : size_.columns;
    }
    TermCell wantAt(int row, int column) const {
        if (inScreen(row, column)) return wanted_.cells[screenIndex(row, column)];
        return TermCell{' ', Pen{7, wanted_.border, false}, true};
    }
    TermCell shownAt(int row, int column) const {
        if (inScreen(row, column)) return shown_.cells[screenIndex(row, column)];
        int colour = shown_.border[static_cast<std::size_t>(row)][sideOf(row, column)];
        if (colour < 0) return TermCell{};
        return TermCell{' ', Pen{7, static_cast<std::uint8_t>(colour), false}, true};
    }
    bool changed(int row, int column) const {
        return !looksSame(shownAt(row, column), wantAt(row, column));
    }
    // The first changed column from `from` on, up to `limit`; past it: the row's end.
    int nextChanged(int row, int from, int limit = std::numeric_limits<int>::max()) const;

    // Changed cells written in one go: a row's run of changes, with the gaps in it
    // that writing again costs less than jumping over, in one set of colours.
    struct Span {
        int row, first, last;
        Pen in;        // the colours it starts in (only the background, if blank)
        bool inBlank;  // it starts with a blank
        Pen out;       // the colours it ends in
        int exit;      // where it leaves the cursor; -1 not known
        // A whole row of blanks: erased by EL 2 from wherever the cursor comes in, or
        // by EL from its first column.
        bool wholeRow = false;
        // Starts at a glyph, with the blanks left of it (all of the row's cells
        // there) erased by EL 1 from it.
        bool erasesLeft = false;
    };
    // Where the cursor and colours stand, for reckoning the cost of what comes next.
    struct At {
        int row, column;
        Pen pen;
        bool penKnown;
        // A clear is yet to be sent, in any colours of background `pen.bg`.
        bool penFree = false;
    };
    // Split where the cursor is shown (on `cursorRow`, -1 none), so that a run can
    // end there.
    std::vector<Span> spans(int cursorRow, int cursorColumn) const;
    // What going on from the end of one span to another costs, as reckoned, each
    // asked for once: from the frame's start when `from` is the number of spans, to
    // where the cursor is shown when `to` is.
    class Links {
    public:
        Links(const FrameWriter& writer, const std::vector<Span>& spans, At start, int cursorRow,
              int cursorColumn);
        std::size_t cost(std::size_t from, std::size_t to);

    private:
        const FrameWriter& writer_;
        const std::vector<Span>& spans_;
        At start_;
        int cursorRow_, cursorColumn_;
        std::vector<std::uint8_t> known_;  // each cost plus one; 0 not reckoned yet
    };
    // Orders of the runs: each next the one cheapest to go on with, or linked
    // cheapest first (the chains so made in reading order, or each next the one
    // cheapest to go on with); and what an order costs in moves and colour changes,
    // as reckoned beforehand.
    std::vector<std::size_t> nearestOrder(const std::vector<Span>& spans, At at) const;
    std::array<std::vector<std::size_t>, 2> linkedOrders(const std::vector<Span>& spans,
                                                         Links& links) const;
    std::size_t orderCost(const std::vector<Span>& spans, const std::vector<std::size_t>& order,
                          At at, int cursorRow, int cursorColumn) const;
    // Moves short stretches of an order to where they cost less, while that pays.
    void improveOrder(const std::vector<Span>& spans, std::vector<std::size_t>& order,
                      Links& links) const;
    // Where each row's runs begin among `spans` (one past the end for rows without).
    std::vector<std::size_t> rowStarts(const std::vector<Span>& spans) const;
    std::size_t costOfGoingOn(const At& at, const Span& span) const;
    // Where the cursor and colours stand after `span`, come to from `at`.
    static At after(const At& at, const Span& span) {
        return At{span.row, span.wholeRow ? wholeRowEntry(at, span.row) : span.exit, span.out,
                  true};
    }
    // Where a whole row of blanks is erased from, come to from `at`: its first
    // column, where EL is a byte shorter than EL 2, or where the cursor comes in.
    static int wholeRowEntry(const At& at, int row) {
        auto cost = [&](int column) {
            return planMove(at.row, at.column, row, column, NoRewrite{}).cost;
        };
        int column = std::max(at.column, 0);
        return column == 0 || cost(0) <= cost(column) + 1 ? 0 : column;
    }
    int endOfChange(int row, int column) const;
    void writeSpan(const Span& span);
    int writeGlyphs(int row, int column);
    int writeBlanks(int row, int column, int limit);
    Pen penForBlanks(std::uint8_t bg, int row, int next) const;
    // Bytes that writing cells [from, to) again as they stand would take in the
    // current colours; kNever when one of them cannot be, or past `limit`.
    std::size_t rewriteCost(int row, int from, int to, std::size_t limit) const {
        return shown_.penKnown ? rewriteCost(row, from, to, limit, shown_.pen) : kNever;
    }
    std::size_t rewriteCost(int row, int from, int to, std::size_t limit, Pen pen) const;
    void put(int row, char ch);
    void advance(int by);
    void markBlanks(int row, int from, int to, Pen pen);
    void touch(int row) {
        firstRow_ = std::min(firstRow_, row);
        lastRow_ = std::max(lastRow_, row);
    }

    const TerminalTraits& traits_;
    TerminalSize size_;
    const Layout& layout_;
    const Renderer::Wanted& wanted_;
    Renderer::Shown& shown_;
    std::string& out_;
    int firstRow_ = std::numeric_limits<int>::max();
    int lastRow_ = -1;
    Pen leave_{};
};

int FrameWriter::nextChanged(int row, int from, int limit) const {
    int column = from;
    int end = limit < size_.columns ? limit + 1 : size_.columns;
    while (column < end) {
        if (!inScreen(row, column)) {
            // A side of the border is all right or all wrong.
            int side = sideOf(row, column);
            if (shown_.border[static_cast<std::size_t>(row)][side] != wanted_.border) return column;
            column = sideEnd(row, side);
            continue;
        }
        if (changed(row, column)) return column;
        ++column;
    }
    return size_.columns;
}

void FrameWriter::writeChanges(int clearIn, int cursorRow, int cursorColumn, Pen leave, int above) {
    leave_ = leave;
    At before{shown_.row, shown_.column, shown_.pen, shown_.penKnown};
    // The terminal row a clear of the rows above starts from, at its first column.
    int from = above > 0 ? layout_.top + above : -1;
    if (clearIn >= 0) {
        const TermCell blank{' ', Pen{7, static_cast<std::uint8_t>(clearIn), false}, true};
        int rows = from >= 0 ? from : size_.rows;
        for (int row = 0; row < rows; ++row) {
            shown_.border[static_cast<std::size_t>(row)].fill(static_cast<std::int8_t>(clearIn));
            if (!rowHasScreen(row)) continue;
            for (int column = 0; column < console::kColumns; ++column) {
                shown_.cells[screenIndex(row, layout_.left + column)] = blank;
            }
        }
        if (from >= 0) {
            // Its first cell too: of the screen, or of a border side then no longer
            // all of one colour.
            if (layout_.left == 0) {
                shown_.cells[screenIndex(from, 0)] = blank;
            } else if (shown_.border[static_cast<std::size_t>(from)][0] != clearIn) {
                shown_.border[static_cast<std::size_t>(from)][0] = -1;
            }
        }
        firstRow_ = 0;
        lastRow_ = std::max(lastRow_, rows - 1);
    }
    std::vector<Span> all = spans(cursorRow, cursorColumn);

    // Row by row, or another order where that comes out shorter as reckoned; the
    // clear is in the colours of the first run, so that it needs none of its own.
    At start = before;
    if (from >= 0) {
        start.row = from;
        start.column = 0;
    }
    if (clearIn >= 0) {
        start.pen.bg = static_cast<std::uint8_t>(clearIn);
        start.penKnown = true;
        start.penFree = true;
    }
    std::vector<std::size_t> best(all.size());
    for (std::size_t k = 0; k < all.size(); ++k) best[k] = k;
    // Past a few hundred runs (no screen of the tutorial has that many) the orders
    // would cost more time than they save bytes.
    constexpr std::size_t kMostRunsToOrder = 400;
    if (all.size() > 2 && all.size() <= kMostRunsToOrder) {
        Links links(*this, all, start, cursorRow, cursorColumn);
        std::size_t least = orderCost(all, best, start, cursorRow, cursorColumn);
        std::array<std::vector<std::size_t>, 2> linked = linkedOrders(all, links);
        for (std::vector<std::size_t> order : {nearestOrder(all, start), linked[0], linked[1]}) {
            // Ending where the cursor is shown saves its move.
            for (int ending = 0; ending < 2; ++ending) {
                if (ending == 1) {
                    // The run that ends nearest before the cursor, on its row.
                    auto last = order.end();
                    for (auto k = order.begin(); k != order.end(); ++k) {
                        const Span& span = all[*k];
                        if (span.row == cursorRow && span.exit >= 0 && span.exit <= cursorColumn &&
                            (last == order.end() || span.exit > all[*last].exit)) {
                            last = k;
                        }
                    }
                    if (last == order.end()) break;
                    std::rotate(last, last + 1, order.end());
                }
                std::size_t cost = orderCost(all, order, start, cursorRow, cursorColumn);
                if (cost < least) {
                    least = cost;
                    best = order;
                }
            }
        }
        std::vector<std::size_t> improved = best;
        improveOrder(all, improved, links);
        if (orderCost(all, improved, start, cursorRow, cursorColumn) < least) best.swap(improved);
    }
    if (clearIn >= 0) {
        Pen pen = before.penKnown ? before.pen : Pen{};
        pen.bg = static_cast<std::uint8_t>(clearIn);
        if (!best.empty() && all[best.front()].in.bg == clearIn) pen = all[best.front()].in;
        shown_.pen = before.pen;
        shown_.penKnown = before.penKnown;
        if (from >= 0) {
            shown_.row = before.row;
            shown_.column = before.column;
            moveTo(from, 0);
            setPen(pen);
            out_ += "\033[1J";
        } else {
            setPen(pen);
            // ED 0 from the top left corner is one byte shorter than ED 2.
            out_ += shown_.row == 0 && shown_.column == 0 ? "\033[J" : "\033[2J";
        }
    }
    for (std::size_t k : best) writeSpan(all[k]);
}

std::size_t FrameWriter::orderCost(const std::vector<Span>& all,
                                   const std::vector<std::size_t>& order, At at, int cursorRow,
                                   int cursorColumn) const {
    std::size_t cost = 0;
    for (std::size_t k : order) {
        cost += costOfGoingOn(at, all[k]);
        at = after(at, all[k]);
    }
    if (cursorRow >= 0) {
        cost += planMove(at.row, at.column, cursorRow, cursorColumn, NoRewrite{}).cost;
    }
    if (at.penKnown) cost += sgrSize(at.pen, leave_);
    return cost;
}

std::vector<std::size_t> FrameWriter::rowStarts(const std::vector<Span>& all) const {
    std::vector<std::size_t> starts(static_cast<std::size_t>(size_.rows) + 1, all.size());
    for (std::size_t k = all.size(); k-- > 0;) starts[static_cast<std::size_t>(all[k].row)] = k;
    for (std::size_t r = starts.size() - 1; r-- > 0;)
        starts[r] = std::min(starts[r], starts[r + 1]);
    return starts;
}

// Links from the end of one run to the start of another a few rows away, cheapest
// first, each taken where neither end has one yet and no loop closes; the chains
// so made follow each other in reading order.
std::array<std::vector<std::size_t>, 2> FrameWriter::linkedOrders(const std::vector<Span>& all,
                                                                  Links& links) const {
    // A longer link is no better than going there from anywhere by CUP.
    constexpr std::uint8_t kWorthLinking = 6;
    std::vector<std::size_t> starts = rowStarts(all);
    // The cost of each link to a run a few rows away, one byte each, in one run of
    // `to`s per `from`.
    std::vector<std::uint8_t> costs;
    std::vector<std::size_t> firstTo(all.size()), costAt(all.size() + 1);
    for (std::size_t from = 0; from < all.size(); ++from) {
        const Span& span = all[from];
        firstTo[from] = starts[static_cast<std::size_t>(std::max(span.row - 2, 0))];
        std::size_t last = starts[static_cast<std::size_t>(std::min(span.row + 3, size_.rows))];
        costAt[from] = costs.size();
        for (std::size_t to = firstTo[from]; to < last; ++to) {
            std::size_t cost = to == from ? kWorthLinking + 1 : links.cost(from, to);
            costs.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(cost, 255)));
        }
    }
    costAt[all.size()] = costs.size();
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> next(all.size(), kNone), previous(all.size(), kNone);
    std::vector<std::size_t> chain(all.size());  // towards the head of each run's chain
    for (std::size_t k = 0; k < all.size(); ++k) chain[k] = k;
    auto headOf = [&](std::size_t k) {
        while (chain[k] != k) k = chain[k] = chain[chain[k]];
        return k;
    };
    for (std::uint8_t cost = 0; cost <= kWorthLinking; ++cost) {
        for (std::size_t from = 0; from < all.size(); ++from) {
            for (std::size_t i = costAt[from]; i < costAt[from + 1] && next[from] == kNone; ++i) {
                std::size_t to = firstTo[from] + (i - costAt[from]);
                if (costs[i] != cost || previous[to] != kNone || headOf(from) == headOf(to)) {
                    continue;
                }
                next[from] = to;
                previous[to] = from;
                chain[headOf(to)] = headOf(from);
            }
        }
    }
    std::array<std::vector<std::size_t>, 2> orders;
    std::vector<std::size_t> heads;
    for (std::size_t k = 0; k < all.size(); ++k) {
        if (previous[k] != kNone) continue;
        heads.push_back(k);
        for (std::size_t at = k; at != kNone; at = next[at]) orders[0].push_back(at);
    }
    // The chains again, each next the one whose head is cheapest to go on with.
    std::size_t from = all.size();
    while (!heads.empty()) {
        auto pick = std::min_element(heads.begin(), heads.end(), [&](std::size_t a, std::size_t b) {
            return links.cost(from, a) < links.cost(from, b);
        });
        for (std::size_t at = *pick; at != kNone; at = next[at]) {
            orders[1].push_back(at);
            from = at;
        }
        heads.erase(pick);
    }
    return orders;
}

FrameWriter::Links::Links(const FrameWriter& writer, const std::vector<Span>& spans, At start,
                          int cursorRow, int cursorColumn)
    : writer_(writer),
      spans_(spans),
      start_(start),
      cursorRow_(cursorRow),
      cursorColumn_(cursorColumn) {
    std::size_t ends = spans.size() + 1;
    if (spans.size() <= kMostRunsToImprove) known_.assign(ends * ends, 0);
}

std::size_t FrameWriter::Links::cost(std::size_t from, std::size_t to) {
    std::size_t n = spans_.size();
    std::uint8_t* known = known_.empty() ? nullptr : &known_[from * (n + 1) + to];
    if (known != nullptr && *known > 0) return *known - 1u;
    // The end of a whole row's erase reckoned at its first column.
    At at = from == n ? start_
                      : At{spans_[from].row, spans_[from].wholeRow ? 0 : spans_[from].exit,
                           spans_[from].out, true};
    std::size_t cost = 0;
    if (to < n) {
        cost = writer_.costOfGoingOn(at, spans_[to]);
    } else {
        if (cursorRow_ >= 0) {
            cost = planMove(at.row, at.column, cursorRow_, cursorColumn_, NoRewrite{}).cost;
        }
        cost += writer_.sgrSize(at.pen, writer_.leave_);
    }
    if (known != nullptr) *known = static_cast<std::uint8_t>(std::min<std::size_t>(cost, 254) + 1);
    return cost;
}

// Or-opt: a stretch of one to eight spans taken out where that saves most and put
// in after one of the few spans that are cheapest to come to it from, or at the
// end, where the move pays as reckoned by the links.
void FrameWriter::improveOrder(const std::vector<Span>& all, std::vector<std::size_t>& order,
                               Links& links) const {
    std::size_t n = order.size();
    if (n < 3 || n > kMostRunsToImprove) return;
    // The few spans cheapest to come from to each span, among those a few rows away.
    constexpr std::size_t kCandidates = 5;
    std::vector<std::array<std::size_t, kCandidates>> from(n);
    std::vector<std::size_t> starts = rowStarts(all);
    std::vector<std::pair<std::size_t, std::size_t>> near;  // cost, span
    for (std::size_t to = 0; to < n; ++to) {
        near.clear();
        std::size_t first = starts[static_cast<std::size_t>(std::max(all[to].row - 2, 0))];
        std::size_t last = starts[static_cast<std::size_t>(std::min(all[to].row + 3, size_.rows))];
        for (std::size_t k = first; k < last; ++k) {
            if (k != to) near.emplace_back(links.cost(k, to), k);
        }
        std::size_t kept = std::min(kCandidates, near.size());
        std::partial_sort(near.begin(), near.begin() + static_cast<std::ptrdiff_t>(kept),
                          near.end());
        from[to].fill(n);
        for (std::size_t c = 0; c < kept; ++c) from[to][c] = near[c].second;
    }
    std::vector<std::size_t> position(n);
    auto place = [&] {
        for (std::size_t p = 0; p < n; ++p) position[order[p]] = p;
    };
    place();
    // The span before position p (n: the start), and the one at p (n: the end).
    auto before = [&](std::size_t p) { return p == 0 ? n : order[p - 1]; };
    auto at = [&](std::size_t p) { return p == n ? n : order[p]; };
    for (int pass = 0; pass < 8; ++pass) {
        bool moved = false;
        for (std::size_t length = 1; length <= 8; ++length) {
            for (std::size_t p = 0; p + length <= n; ++p) {
                std::size_t head = order[p], tail = order[p + length - 1];
                std::size_t a = before(p), b = at(p + length);
                auto saved = static_cast<long>(links.cost(a, head) + links.cost(tail, b)) -
                             static_cast<long>(links.cost(a, b));
                if (saved <= 0) continue;
                // Put in between q - 1 and q, q outside the stretch.
                std::size_t bestQ = n + 1;
                long bestGain = 0;
                auto consider = [&](std::size_t q) {
                    if (q >= p && q <= p + length) return;
                    std::size_t x = before(q), y = at(q);
                    long added = static_cast<long>(links.cost(x, head) + links.cost(tail, y)) -
                                 static_cast<long>(links.cost(x, y));
                    if (saved - added > bestGain) {
                        bestGain = saved - added;
                        bestQ = q;
                    }
                };
                for (std::size_t k : from[head]) {
                    if (k < n) consider(position[k] + 1);
                }
                consider(n);
                if (bestQ > n) continue;
                std::vector<std::size_t> stretch(
                    order.begin() + static_cast<std::ptrdiff_t>(p),
                    order.begin() + static_cast<std::ptrdiff_t>(p + length));
                order.erase(order.begin() + static_cast<std::ptrdiff_t>(p),
                            order.begin() + static_cast<std::ptrdiff_t>(p + length));
                std::size_t q = bestQ > p ? bestQ - length : bestQ;
                order.insert(order.begin() + static_cast<std::ptrdiff_t>(q), stretch.begin(),
                             stretch.end());
                place();
                moved = true;
            }
        }
        if (!moved) break;
    }
}

int FrameWriter::endOfChange(int row, int column) const {
    while (column < size_.columns && changed(row, column)) {
        column = inScreen(row, column) ? column + 1 : sideEnd(row, sideOf(row, column));
    }
    return column;
}

std::vector<FrameWriter::Span> FrameWriter::spans(int cursorRow, int cursorColumn) const {
    std::vector<Span> all;
    for (int row = 0; row < size_.rows; ++row) {
        if (!rowHasScreen(row) &&
            shown_.border[static_cast<std::size_t>(row)][0] == wanted_.border) {
            continue;
        }
        int firstChange = nextChanged(row, 0);
        if (firstChange < size_.columns && traits_.erasesInColour) {
            TermCell first = wantAt(row, 0);
            bool blankRow = isBlank(first.ch);
            for (int c = 1; c < size_.columns && blankRow;
                 c = inScreen(row, c) ? c + 1 : sideEnd(row, sideOf(row, c))) {
                TermCell want = wantAt(row, c);
                blankRow = isBlank(want.ch) && want.pen.bg == first.pen.bg;
            }
            if (blankRow) {
                all.push_back(
                    Span{row, 0, size_.columns - 1, first.pen, true, first.pen, -1, true});
                continue;
            }
        }
        for (int column = firstChange; column < size_.columns;) {
            int end = endOfChange(row, column);
            int stop = row == cursorRow && cursorColumn > column ? cursorColumn : size_.columns;
            end = std::min(end, stop);
            for (;;) {
                int next = nextChanged(row, end);
                if (next >= stop) break;
                TermCell before = wantAt(row, end - 1), after = wantAt(row, next);
                bool sameColours = isBlank(before.ch) || isBlank(after.ch)
                                       ? before.pen.bg == after.pen.bg
                                       : before.pen == after.pen;
                std::size_t jump = csiSize(next - end);
                if (!sameColours || rewriteCost(row, end, next, jump, before.pen) > jump) break;
                end = std::min(endOfChange(row, next), stop);
            }
            // Blanks at the start of a row are erased from its first column, where a
            // CR reaches, when the cells before them are blanks of their colour.
            int from = column;
            if (traits_.erasesInColour && isBlank(wantAt(row, column).ch)) {
                bool lead = true;
                for (int c = 0; c < column && lead; ++c) {
                    TermCell want = wantAt(row, c);
                    lead = isBlank(want.ch) && want.pen.bg == wantAt(row, column).pen.bg &&
                           !changed(row, c);
                }
                if (lead) from = 0;
            }
            Span span{row,
                      from,
                      end - 1,
                      wantAt(row, column).pen,
                      isBlank(wantAt(row, column).ch),
                      wantAt(row, end - 1).pen,
                      end < size_.columns ? end : -1};
            int blanks = 0;
            for (int c = end - 1; c >= column && isBlank(wantAt(row, c).ch) && changed(row, c);
                 --c) {
                ++blanks;
            }
            if (blanks > 0) {
                // Ends blank: in the colours of its last glyph, on the blanks' background.
                for (int c = end - 1 - blanks; c >= column; --c) {
                    if (!isBlank(wantAt(row, c).ch)) {
                        span.out = wantAt(row, c).pen;
                        break;
                    }
                }
                span.out.bg = wantAt(row, end - 1).pen.bg;
                if (traits_.erasesInColour && blanks > 3) span.exit = end - blanks;
            }
            // Blanks from the row's first column up to a glyph of their background:
            // erased by EL 1 from the glyph where that is shorter than coming to the
            // first column and writing or erasing them (as it is from another row:
            // CHA and EL 1 against CR, then spaces, or ECH and CHA).
            if (traits_.erasesInColour && from == 0 && span.inBlank) {
                std::uint8_t bg = span.in.bg;
                int glyph = column;
                while (glyph < end && isBlank(wantAt(row, glyph).ch) &&
                       wantAt(row, glyph).pen.bg == bg) {
                    ++glyph;
                }
                std::size_t toGlyph = csiSize(glyph + 1);
                if (glyph < end && !isBlank(wantAt(row, glyph).ch) &&
                    wantAt(row, glyph).pen.bg == bg &&
                    toGlyph + 4 < 1 + std::min<std::size_t>(static_cast<std::size_t>(glyph),
                                                            csiSize(glyph) + toGlyph)) {
                    span.first = glyph;
                    span.in = wantAt(row, glyph).pen;
                    span.inBlank = false;
                    span.erasesLeft = true;
                }
            }
            all.push_back(span);
            column = nextChanged(row, end);
        }
    }
    return all;
}

std::size_t FrameWriter::costOfGoingOn(const At& at, const Span& span) const {
    int column = span.wholeRow ? wholeRowEntry(at, span.row) : span.first;
    Way way = planMove(at.row, at.column, span.row, column, [&](int from, std::size_t limit) {
        return at.penKnown ? rewriteCost(span.row, from, column, limit, at.pen) : kNever;
    });
    if (span.wholeRow && column > 0) ++way.cost;  // EL 2
    std::size_t colours = 0;
    if (!at.penKnown) {
        colours = 10;
    } else if (at.penFree && at.pen.bg == span.in.bg) {
        colours = 0;  // the clear's own colours
    } else if (span.inBlank ? at.pen.bg != span.in.bg : !(at.pen == span.in)) {
        Pen to = span.in;
        if (span.inBlank) {
            to.fg = at.pen.fg;
            to.blink = at.pen.blink;
        }
        colours = sgrSize(at.pen, to);
    }
    return way.cost + colours;
}

// Each next the run that is cheapest to go on with from where the last left off,
// among those a few rows up or down and the first one left in reading order.
std::vector<std::size_t> FrameWriter::nearestOrder(const std::vector<Span>& all, At at) const {
    std::vector<std::size_t> order;
    std::vector<bool> done(all.size(), false);
    std::vector<std::size_t> starts = rowStarts(all);
    std::size_t firstLeft = 0;
    for (std::size_t n = 0; n < all.size(); ++n) {
        while (done[firstLeft]) ++firstLeft;
        std::size_t best = firstLeft;
        std::size_t bestCost = costOfGoingOn(at, all[firstLeft]);
        if (at.row >= 0) {
            std::size_t from = starts[static_cast<std::size_t>(std::max(at.row - 3, 0))];
            std::size_t to = starts[static_cast<std::size_t>(std::min(at.row + 4, size_.rows))];
            for (std::size_t k = std::max(from, firstLeft); k < to; ++k) {
                if (done[k]) continue;
                // No move to another row is cheaper than LF for each row down, or RI.
                int down = all[k].row - at.row;
                std::size_t least = down > 0   ? static_cast<std::size_t>(std::min(down, 3))
                                    : down < 0 ? 2
                                               : 0;
                if (least >= bestCost) continue;
                std::size_t going = costOfGoingOn(at, all[k]);
                if (going < bestCost) {
                    best = k;
                    bestCost = going;
                }
            }
        }
        done[best] = true;
        order.push_back(best);
        at = after(at, all[best]);
    }
    return order;
}

void FrameWriter::writeSpan(const Span& span) {
    int row = span.row;
    if (span.wholeRow) {
        moveTo(row, wholeRowEntry(At{shown_.row, shown_.column, shown_.pen, shown_.penKnown}, row));
        touch(row);
        setPen(penForBlanks(span.in.bg, row, size_.columns));
        out_ += shown_.column == 0 ? "\033[K" : "\033[2K";
        markBlanks(row, 0, size_.columns, shown_.pen);
        return;
    }
    if (span.erasesLeft) {
        moveTo(row, span.first);
        touch(row);
        setPen(span.in);
        out_ += "\033[1K";
        markBlanks(row, 0, span.first + 1, shown_.pen);
    }
    for (int column = span.first; column <= span.last;
         column = nextChanged(row, column, span.last)) {
        if (column == span.first && isBlank(wantAt(row, column).ch)) {
            moveTo(row, column);  // from its first cell, changed or not
            touch(row);
            column = writeBlanks(row, column, span.last);
            continue;
        }
        moveTo(row, column);
        touch(row);
        column = isBlank(wantAt(row, column).ch) ? writeBlanks(row, column, span.last)
                                                 : writeGlyphs(row, column);
    }
}

void FrameWriter::put(int row, char ch) {
    out_ += glyph(ch);
    int column = shown_.column;
    if (inScreen(row, column))
        shown_.cells[screenIndex(row, column)] = TermCell{ch, shown_.pen, true};
    advance(1);
}

void FrameWriter::advance(int by) {
    // Autowrap is off, so the last column holds the cursor; some terminals disagree
    // about where it then stands, so it counts as unknown.
    shown_.column = shown_.column + by < size_.columns ? shown_.column + by : -1;
}

// Writes the glyph at `column`, and with REP the run of the same glyph after it.
int FrameWriter::writeGlyphs(int row, int column) {
    TermCell want = wantAt(row, column);
    setPen(want.pen);
    put(row, want.ch);
    if (!mayRepeat(want.ch) || shown_.column < 0) return column + 1;
    int last = column;
    for (int c = column + 1; c < size_.columns; ++c) {
        TermCell next = wantAt(row, c);
        if (next.ch != want.ch || next.pen != want.pen) break;
        if (changed(row, c)) last = c;
    }
    int count = last - column;
    if (count < 1 || csiSize(count) >= static_cast<std::size_t>(count) * glyph(want.ch).size()) {
        return column + 1;
    }
    out_ += csi(count, 'b');
    for (int c = column + 1; c <= last; ++c) {
        if (inScreen(row, c)) shown_.cells[screenIndex(row, c)] = want;
    }
    advance(count);
    return last + 1;
}

// The background for a run of blanks, and, where the glyph that comes next on the
// row has that background, its colours too, so that no change is needed for it.
Pen FrameWriter::penForBlanks(std::uint8_t bg, int row, int next) const {
    if (shown_.penKnown && shown_.pen.bg == bg) return shown_.pen;
    Pen pen = shown_.penKnown ? shown_.pen : Pen{};
    pen.bg = bg;
    if (next < size_.columns) {
        TermCell after = wantAt(row, next);
        if (!isBlank(after.ch) && after.pen.bg == bg) pen = after.pen;
    }
    return pen;
}

// A run of blanks in one background from `column`: written as spaces, or erased
// (ECH, or EL to the end of the row), whichever reaches the next change cheapest.
int FrameWriter::writeBlanks(int row, int column, int limit) {
    std::uint8_t bg = wantAt(row, column).pen.bg;
    int last = column;
    int end = column;
    for (; end < size_.columns; ++end) {
        TermCell want = wantAt(row, end);
        if (!isBlank(want.ch) || want.pen.bg != bg) break;
        if (changed(row, end)) last = end;
    }
    int count = last - column + 1;
    int next = nextChanged(row, last + 1);
    if (next > limit) next = size_.columns;  // what comes next is elsewhere
    setPen(penForBlanks(bg, row, next));

    // From where each way leaves the cursor to the next change on the row.
    std::size_t between = 0, overErased = 0;
    if (next < size_.columns) {
        std::size_t absolute = csiSize(next + 1);
        std::size_t rewrite = rewriteCost(row, last + 1, next, absolute);
        between = std::min({csiSize(next - last - 1), absolute, rewrite});
        if (next == last + 1) between = 0;
        overErased = std::min(
            {csiSize(next - column), absolute, rewrite == kNever ? kNever : rewrite + count});
    }
    std::size_t spaces = static_cast<std::size_t>(count);
    bool repeatSpaces = mayRepeat(' ') && count > 1 && 1 + csiSize(count - 1) < spaces;
    if (repeatSpaces) spaces = 1 + csiSize(count - 1);
    std::size_t best = spaces + between;
    enum class Blanking { Spaces, Ech, El } way = Blanking::Spaces;
    if (traits_.erasesInColour) {
        if (end == size_.columns && 3 + overErased < best) {
            way = Blanking::El;
            best = 3 + overErased;
        }
        if (csiSize(count) + overErased < best) way = Blanking::Ech;
    }

    switch (way) {
        case Blanking::Spaces:
            if (repeatSpaces) {
                out_ += ' ';
                out_ += csi(count - 1, 'b');
            } else {
                out_.append(static_cast<std::size_t>(count), ' ');
            }
            markBlanks(row, column, last + 1, shown_.pen);
            advance(count);
            break;
        case Blanking::Ech:
            out_ += csi(count, 'X');
            markBlanks(row, column, last + 1, shown_.pen);
            break;
        case Blanking::El:
            out_ += "\033[K";
            markBlanks(row, column, size_.columns, shown_.pen);
            break;
    }
    return last + 1;
}

void FrameWriter::markBlanks(int row, int from, int to, Pen pen) {
    for (int column = std::max(from, layout_.left);
         column < std::min(to, layout_.left + console::kColumns) && rowHasScreen(row); ++column) {
        shown_.cells[screenIndex(row, column)] = TermCell{' ', pen, true};
    }
    auto& border = shown_.border[static_cast<std::size_t>(row)];
    auto mark = [&](int side, int first, int end) {
        if (first >= end) return;
        if (from <= first && to >= end) {
            border[side] = static_cast<std::int8_t>(pen.bg);
        } else if (from < end && to > first) {
            border[side] = -1;  // partly painted: drawn again next time
        }
    };
    if (rowHasScreen(row)) {
        mark(0, 0, layout_.left);
        mark(1, layout_.left + console::kColumns, size_.columns);
    } else {
        mark(0, 0, size_.columns);
    }
}

std::size_t FrameWriter::rewriteCost(int row, int from, int to, std::size_t limit, Pen pen) const {
    std::size_t bytes = 0;
    for (int column = from; column < to; ++column) {
        TermCell shown = shownAt(row, column);
        TermCell want = wantAt(row, column);
        if (!looksSame(shown, want)) return kNever;
        bool fits = isBlank(want.ch) ? pen.bg == want.pen.bg : pen == want.pen;
        if (!fits) return kNever;
        bytes += glyph(want.ch).size();
        if (bytes > limit) return kNever;
    }
    return bytes;
}

void FrameWriter::moveTo(int row, int column) {
    if (shown_.row == row && shown_.column == column) return;
    Way way = planMove(shown_.row, shown_.column, row, column, [&](int from, std::size_t limit) {
        return rewriteCost(row, from, column, limit);
    });
    for (const Step& step : way.steps) step.appendTo(out_);
    if (way.rewriteFrom >= 0) {
        for (int c = way.rewriteFrom; c < column; ++c) out_ += glyph(wantAt(row, c).ch);
    }
    shown_.row = row;
    shown_.column = column;
}

// The SGR parameters that take the terminal from `from` (`known` false: from
// whatever another program left) to `to`: only what differs, or a reset and all.
std::string FrameWriter::sgrFor(Pen from, bool known, Pen to) const {
    const SgrColour& fg = kPalette[to.fg & 15];
    const SgrColour& bg = kPalette[to.bg & 15];
    auto appendColour = [this](std::string& params, const SgrColour& colour, bool foreground) {
        if (traits_.depth == ColourDepth::Ansi16) {
            appendSgrParam(params, foreground ? colour.foreground : colour.background);
            return;
        }
        appendSgrParam(params, foreground ? 38 : 48);
        appendSgrParam(params, 2);
        appendSgrParam(params, static_cast<int>(colour.rgb >> 16));
        appendSgrParam(params, static_cast<int>((colour.rgb >> 8) & 0xFF));
        appendSgrParam(params, static_cast<int>(colour.rgb & 0xFF));
    };
    // From scratch: a reset first, since another program may have left bold,
    // underline or reverse on. An empty first parameter is a reset.
    std::string full;
    if (to.blink) appendSgrParam(full, kSgrBlink);
    appendColour(full, fg, true);
    appendColour(full, bg, false);
    full.insert(0, 1, ';');
    if (!known) return full;
    std::string change;
    if (to.blink != from.blink) appendSgrParam(change, to.blink ? kSgrBlink : kSgrBlinkOff);
    if (to.fg != from.fg) appendColour(change, fg, true);
    if (to.bg != from.bg) appendColour(change, bg, false);
    return change.size() <= full.size() ? change : full;
}

std::size_t FrameWriter::sgrSize(Pen from, Pen to) const {
    if (from == to) return 0;
    for (const SgrCost& known : sgrCosts_) {
        if (known.from == from && known.to == to) return known.bytes;
    }
    std::size_t bytes = sgrBytes(from, to);
    if (sgrCosts_.size() < 32) sgrCosts_.push_back({from, to, bytes});
    return bytes;
}

std::size_t FrameWriter::sgrBytes(Pen from, Pen to) const {
    if (traits_.depth != ColourDepth::Ansi16) return sgrFor(from, true, to).size() + 3;
    auto params = [](std::initializer_list<int> values) {
        std::size_t bytes = 0;
        for (int v : values)
            bytes += (bytes > 0 ? 1u : 0u) + static_cast<std::size_t>(digitCount(v));
        return bytes;
    };
    int fg = kPalette[to.fg & 15].foreground, bg = kPalette[to.bg & 15].background;
    std::size_t full = 1 + (to.blink ? params({kSgrBlink, fg, bg}) : params({fg, bg}));
    std::size_t change = 0, count = 0;
    auto add = [&](int value) {
        change += static_cast<std::size_t>(digitCount(value));
        ++count;
    };
    if (to.blink != from.blink) add(to.blink ? kSgrBlink : kSgrBlinkOff);
    if (to.fg != from.fg) add(fg);
    if (to.bg != from.bg) add(bg);
    change += count - 1;
    return 3 + std::min(change, full);
}

void FrameWriter::setPen(Pen pen) {
    if (shown_.penKnown && pen == shown_.pen) return;
    out_ += "\033[";
    out_ += sgrFor(shown_.pen, shown_.penKnown, pen);
    out_ += 'm';
    shown_.pen = pen;
    shown_.penKnown = true;
}

}  // namespace

TerminalSize boundedSize(TerminalSize size) {
    return {std::clamp(size.rows, 0, kLargestTerminal.rows),
            std::clamp(size.columns, 0, kLargestTerminal.columns)};
}

Layout layoutFor(TerminalSize size) {
    Layout layout;
    size = boundedSize(size);
    if (size.columns < kSmallestTerminal.columns || size.rows < kSmallestTerminal.rows) {
        layout.fits = false;
        return layout;
    }
    layout.rows = std::min(size.rows, console::kRows);
    layout.top = (size.rows - layout.rows) / 2;
    layout.left = (size.columns - console::kColumns) / 2;
    return layout;
}

std::vector<std::string> tooSmallNotice(TerminalSize size) {
    // '~' binds a number to its unit, so no line ends between them.
    std::string text = "This tutorial needs a terminal of at least ";
    appendNumber(text, kSmallestTerminal.columns);
    text += "~columns and ";
    appendNumber(text, kSmallestTerminal.rows);
    text += "~rows. This one has ";
    appendNumber(text, std::max(size.columns, 0));
    text += "~columns and ";
    appendNumber(text, std::max(size.rows, 0));
    text += "~rows: please make it larger.";

    // Word-wrapped, since autowrap is off and a long line would be cut.
    std::size_t width = static_cast<std::size_t>(std::clamp(size.columns, 1, 1000));
    std::vector<std::string> lines;
    std::string line;
    auto flush = [&lines, &line] {
        std::replace(line.begin(), line.end(), '~', ' ');
        lines.push_back(line);
        line.clear();
    };
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = std::min(text.find(' ', at), text.size());
        std::string word = text.substr(at, end - at);
        at = end + 1;
        while (word.size() > width) {  // a word wider than the terminal is split
            if (!line.empty()) flush();
            line = word.substr(0, width);
            flush();
            word.erase(0, width);
        }
        if (!line.empty() && line.size() + 1 + word.size() > width) flush();
        if (!line.empty()) line += ' ';
        line += word;
    }
    if (!line.empty()) flush();
    return lines;
}

ColourDepth colourDepthOf(const char* colorterm) {
    if (colorterm == nullptr) return ColourDepth::Ansi16;
    std::string_view value = colorterm;
    return value == "truecolor" || value == "24bit" ? ColourDepth::TrueColour : ColourDepth::Ansi16;
}

CursorDialect cursorDialectOf(const char* term) {
    std::string_view name = term == nullptr ? "" : term;
    return name.starts_with("linux") ? CursorDialect::LinuxConsole : CursorDialect::Decscusr;
}

std::string_view cursorResetSequence(CursorDialect dialect) {
    return dialect == CursorDialect::LinuxConsole ? "\033[?0c" : "\033[0 q";
}

bool erasesInColourFor(const char* term, const char* sty, const char* tmux) {
    if (sty != nullptr && *sty != '\0') return false;
    std::string_view name = term == nullptr ? "" : term;
    bool inTmux = tmux != nullptr && *tmux != '\0';
    return !(name.starts_with("screen") && !inTmux);
}

Renderer::Renderer(TerminalTraits traits, Sink sink, TerminalSize size)
    : traits_(traits), sink_(std::move(sink)) {
    resize(size);
}

void Renderer::forgetContents() {
    for (TermCell& cell : shown_.cells) cell = TermCell{};
    for (auto& sides : shown_.border) sides.fill(-1);
    shown_.row = shown_.column = -1;
}

void Renderer::resize(TerminalSize size) {
    size_ = boundedSize(size);
    forgetContents();
    noticeShown_ = false;
}

void Renderer::invalidate() {
    resize(size_);
    shown_.penKnown = false;
    cursorShown_ = Known::Unknown;
    cursorStyle_ = -1;
}

void Renderer::drawNotice() {
    out_ += "\033[0m\033[2J";
    std::vector<std::string> lines = tooSmallNotice(size_);
    int row = 0;
    for (const std::string& line : lines) {
        if (row >= size_.rows) break;
        out_ += cup(row, 0);
        out_ += line;
        ++row;
    }
    // The notice is no part of the model: all of it counts as unknown.
    forgetContents();
    shown_.penKnown = false;
    leaveRow_ = row + 1;
    noticeShown_ = true;
}

// A clear in `bg`, in the colours of the first glyph drawn on that background, so
// that it needs no change.
Renderer::Pen Renderer::clearingPen(std::uint8_t bg) const {
    for (const TermCell& cell : wanted_.cells) {
        if (cell.pen.bg == bg && !isBlankGlyph(traits_.charset, cell.ch)) return cell.pen;
    }
    Pen pen = shown_.penKnown ? shown_.pen : Pen{};
    pen.bg = bg;
    return pen;
}

// The screen row (1-based) on which the shell may go on without writing over
// anything the program leaves standing: below the last row that shows a
// character, and at the model's cursor or lower (the exit screen leaves its
// cursor a row further down). Blank cells that only show a colour do not count.
int Renderer::rowBelowText(const console::Screen& screen, const Layout& layout) {
    int below = 1;
    for (int row = layout.rows; row >= 1 && below == 1; --row) {
        for (int column = 1; column <= console::kColumns; ++column) {
            char ch = screen.cellAt(row, column).ch;
            if (ch != ' ' && ch != '\0' && ch != '\xFF') {
                below = row + 1;
                break;
            }
        }
    }
    return std::max(below, std::clamp(screen.cursorRow(), 1, layout.rows));
}

void Renderer::placeCursor(const console::Screen& screen, const Layout& layout) {
    int row = std::clamp(screen.cursorRow(), 1, layout.rows) - 1 + layout.top;
    int column = std::clamp(screen.cursorColumn(), 1, console::kColumns) - 1 + layout.left;
    if (!screen.cursorVisible()) {
        if (cursorShown_ != Known::No) out_ += "\033[?25l";
        cursorShown_ = Known::No;
        return;
    }
    FrameWriter writer(traits_, size_, layout, wanted_, shown_, out_);
    writer.moveTo(row, column);
    int style = screen.cursorShape() == console::CursorShape::Block ? kBlockStyle : kUnderlineStyle;
    if (style != cursorStyle_) {
        if (traits_.cursorDialect == CursorDialect::LinuxConsole) {
            // The console's cursor sizes: 2 an underline, 4 the lower half, as the PC
            // shows its insert cursor.
            out_ += style == kBlockStyle ? "\033[?4c" : "\033[?2c";
        } else {
            out_ += "\033[";
            appendNumber(out_, style);
            out_ += " q";
        }
        cursorStyle_ = style;
    }
    if (cursorShown_ != Known::Yes) out_ += "\033[?25h";
    cursorShown_ = Known::Yes;
}

std::size_t Renderer::present(const console::Screen& screen) {
    out_.clear();
    Layout layout = layoutFor(size_);
    if (!layout.fits) {
        if (!noticeShown_) {
            drawNotice();
            if (cursorShown_ != Known::No) out_ += "\033[?25l";
            cursorShown_ = Known::No;
        }
        if (!out_.empty()) sink_(out_);
        return out_.size();
    }

    wanted_.border = static_cast<std::uint8_t>(screen.colours().border & 15);
    std::array<int, 8> blanks{};
    for (int row = 0; row < console::kRows; ++row) {
        for (int column = 0; column < console::kColumns; ++column) {
            const console::Cell& cell = screen.cellAt(row + 1, column + 1);
            Pen pen{static_cast<std::uint8_t>(cell.fg & 15), static_cast<std::uint8_t>(cell.bg & 7),
                    cell.blink};
            wanted_.cells[static_cast<std::size_t>(row * console::kColumns + column)] =
                TermCell{cell.ch, pen, true};
            if (row < layout.rows) ++blanks[pen.bg];
        }
    }

    // Where the cursor is to be shown, if it is.
    int cursorRow = std::clamp(screen.cursorRow(), 1, layout.rows) - 1 + layout.top;
    int cursorColumn = std::clamp(screen.cursorColumn(), 1, console::kColumns) - 1 + layout.left;
    int shownRow = screen.cursorVisible() ? cursorRow : -1;
    Pen leave =
        wanted_
            .cells[static_cast<std::size_t>(
                (std::clamp(screen.cursorRow(), 1, console::kRows) - 1) * console::kColumns +
                std::clamp(screen.cursorColumn(), 1, console::kColumns) - 1)]
            .pen;

    // The cells as they change, or all cleared first where that is shorter: in the
    // border's colour or the screen's commonest background.
    int cursorRowBefore = shown_.row;
    const int commonest =
        static_cast<int>(std::max_element(blanks.begin(), blanks.end()) - blanks.begin());
    // Each way is tried on a copy of what is shown; the shortest is kept. It is
    // nearly always the last tried, whose copy then stands; else it is done again.
    Shown trial;
    std::string body;
    bool tried = false;
    int bestClear = -1, lastClear = -1, bestAbove = -1;
    int firstRow = 0, lastRow = -1;
    // `clearIn` -1: no clear first; `above`: see writeChanges().
    auto attempt = [&](int clearIn, int above = -1) {
        trial = shown_;
        lastClear = clearIn;
        std::string bytes;
        FrameWriter writer(traits_, size_, layout, wanted_, trial, bytes);
        writer.writeChanges(clearIn, shownRow, cursorColumn, leave, above);
        if (tried && bytes.size() >= body.size()) {
            lastClear = -2;  // the copy is not the one kept
            return;
        }
        tried = true;
        body.swap(bytes);
        bestClear = clearIn;
        bestAbove = above;
        firstRow = writer.firstRowWritten();
        lastRow = writer.lastRowWritten();
    };
    // Where nothing is known every cell must be written: a clear first is shorter.
    bool nothingKnown = std::none_of(shown_.cells.begin(), shown_.cells.end(),
                                     [](const TermCell& cell) { return cell.known; });
    if (!(nothingKnown && traits_.erasesInColour)) attempt(-1);
    if (!tried || body.size() > kClearWorthTrying) {
        // After a clear every glyph is printed again: no shorter than their bytes,
        // or, with REP, a run of one glyph than the glyph and a REP.
        std::size_t glyphBytes = 3;
        for (int row = 0; row < layout.rows; ++row) {
            const TermCell* cells =
                &wanted_.cells[static_cast<std::size_t>(row * console::kColumns)];
            for (int column = 0; column < console::kColumns;) {
                int end = column + 1;
                while (end < console::kColumns && cells[end].ch == cells[column].ch &&
                       cells[end].pen == cells[column].pen) {
                    ++end;
                }
                if (!isBlankGlyph(traits_.charset, cells[column].ch)) {
                    std::size_t bytes = glyphOf(traits_.charset, cells[column].ch).size();
                    std::size_t each = bytes * static_cast<std::size_t>(end - column);
                    bool repeats = traits_.repeats == Repeats::All ||
                                   (traits_.repeats == Repeats::Ascii && bytes == 1);
                    glyphBytes += repeats ? std::min(each, bytes + 3) : each;
                }
                column = end;
            }
        }
        if (traits_.erasesInColour && (!tried || glyphBytes < body.size())) {
            attempt(wanted_.border);
            if (commonest != wanted_.border) attempt(commonest);
        }
    }
    if (!tried) attempt(-1);
    // Or the rows down to one cleared (ED 1), where their blanks cost more to write
    // than their glyphs do to print again. Only where the screen fills the terminal
    // from its top left corner, as nearly always.
    if (traits_.erasesInColour && !nothingKnown && layout.top == 0 && layout.left == 0 &&
        body.size() > kClearWorthTrying) {
        int above = rowsWorthClearing(commonest, layout);
        if (above > 0) attempt(commonest, above);
    }
    if (lastClear == bestClear) {
        shown_ = trial;
    } else {
        std::string again;
        FrameWriter writer(traits_, size_, layout, wanted_, shown_, again);
        writer.writeChanges(bestClear, shownRow, cursorColumn, leave, bestAbove);
    }

    // The cursor is hidden while cells change under it, so it never flickers
    // across the screen; a change on its own row only (a key's echo) leaves it be.
    bool onItsRow = screen.cursorVisible() && firstRow == lastRow && firstRow == cursorRowBefore &&
                    cursorRow == cursorRowBefore;
    if (!body.empty() && cursorShown_ != Known::No && !onItsRow) {
        out_ += "\033[?25l";
        cursorShown_ = Known::No;
    }
    out_ += body;
    placeCursor(screen, layout);
    leaveRow_ = layout.top + rowBelowText(screen, layout);
    if (!out_.empty()) sink_(out_);
    return out_.size();
}

// How many screen rows from the top are best cleared in background `bg` before the
// frame, as reckoned: each row's runs of changed blanks (up to five bytes each, an
// erase and a move) against the glyphs that would have to be printed again; 0 where
// that does not pay for the move and the clear.
int Renderer::rowsWorthClearing(int bg, const Layout& layout) const {
    constexpr long kClearAndMove = 8;
    long gain = 0, best = kClearAndMove;
    int rows = 0;
    for (int row = 0; row + 1 < layout.rows; ++row) {
        int changedBlanks = 0;
        for (int column = 0; column <= console::kColumns; ++column) {
            bool changedBlank = false;
            if (column < console::kColumns) {
                std::size_t i = static_cast<std::size_t>(row * console::kColumns + column);
                const TermCell& want = wanted_.cells[i];
                const TermCell& shown = shown_.cells[i];
                bool blank = isBlankGlyph(traits_.charset, want.ch);
                bool same = looksSame(traits_.charset, shown, want);
                changedBlank = blank && want.pen.bg == bg && !same;
                if (same && !(blank && want.pen.bg == bg)) {
                    gain -= static_cast<long>(blank ? 1 : glyphOf(traits_.charset, want.ch).size());
                }
            }
            if (changedBlank) {
                ++changedBlanks;
            } else {
                gain += std::min(changedBlanks, 5);
                changedBlanks = 0;
            }
        }
        if (gain > best) {
            best = gain;
            rows = row + 1;
        }
    }
    return rows;
}

Renderer::Sink writeTo(int fd) {
    return [fd](std::string_view bytes) { writeAll(fd, bytes.data(), bytes.size()); };
}

}  // namespace platform::posix
