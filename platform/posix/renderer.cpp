// present() conducts a frame in five phases, each a part of its own in render/:
//
// 1. layout: where the screen stands on the terminal, or the notice where it is
//    too small (layout.hpp);
// 2. cells: the model's cells as the terminal should show them, against what it
//    shows (cells.hpp);
// 3. erase plan: the clears worth trying first (erase_plan.hpp);
// 4. frame: for each, on a copy of what is shown, the runs of changes
//    (change_runs.hpp) in the cheapest order found (run_order.hpp), written with the
//    cheapest moves (cursor_moves.hpp) and pens (sgr.hpp) by the frame writer
//    (frame_writer.hpp); the shortest is kept;
// 5. cursor: hidden while cells change under it, then placed, shaped and shown.
//
// All of it goes to the sink in one call.
#include "platform/posix/renderer.hpp"

#include <utility>

#include "platform/posix/render/erase_plan.hpp"
#include "platform/posix/render/frame_writer.hpp"
#include "platform/posix/render/sequences.hpp"
#include "platform/posix/render/sgr.hpp"
#include "platform/posix/write_all.hpp"

namespace platform::posix {

namespace {

using render::Cells;
using render::Clear;
using render::CursorCell;
using render::FrameWriter;

// DECSCUSR styles: the PC cursor blinks, as an underline or, in insert mode, a block.
constexpr int kUnderlineStyle = 3;
constexpr int kBlockStyle = 1;

}  // namespace

Renderer::Renderer(TerminalTraits traits, Sink sink, TerminalSize size)
    : traits_(traits), sink_(std::move(sink)) {
    resize(size);
}

void Renderer::resize(TerminalSize size) {
    size_ = boundedSize(size);
    shown_.forgetContents();
    noticeShown_ = false;
}

void Renderer::invalidate() {
    resize(size_);
    shown_.penKnown = false;
    cursorShown_ = Known::Unknown;
    cursorStyle_.reset();
}

void Renderer::drawNotice() {
    int rows = render::appendNotice(out_, size_);
    // The notice is no part of the model: all of it counts as unknown.
    shown_.forgetContents();
    shown_.penKnown = false;
    leaveRow_ = rows + 1;
    noticeShown_ = true;
}

void Renderer::hideCursor() {
    if (cursorShown_ != Known::No) out_ += render::kHideCursor;
    cursorShown_ = Known::No;
}

void Renderer::placeCursor(const console::Screen& screen, const Layout& layout) {
    if (!screen.cursorVisible()) return hideCursor();
    CursorCell at = render::cursorCellOf(screen, layout);
    Cells cells(traits_.charset, size_, layout, wanted_, shown_);
    render::SgrCoder sgr(traits_.depth);
    FrameWriter(traits_, cells, sgr, out_).moveTo(at.row, at.column);
    int style = screen.cursorShape() == console::CursorShape::Block ? kBlockStyle : kUnderlineStyle;
    if (style != cursorStyle_) {
        if (traits_.cursorDialect == CursorDialect::LinuxConsole) {
            // The console's cursor sizes: 2 an underline, 4 the lower half, as the PC
            // shows its insert cursor.
            out_ += style == kBlockStyle ? "\033[?4c" : "\033[?2c";
        } else {
            out_ += "\033[";
            render::appendNumber(out_, style);
            out_ += " q";
        }
        cursorStyle_ = style;
    }
    if (cursorShown_ != Known::Yes) out_ += render::kShowCursor;
    cursorShown_ = Known::Yes;
}

std::size_t Renderer::present(const console::Screen& screen) {
    out_.clear();
    // 1. Layout.
    Layout layout = layoutFor(size_);
    if (!layout.fits) {
        if (!noticeShown_) {
            drawNotice();
            hideCursor();
        }
        if (!out_.empty()) sink_(out_);
        return out_.size();
    }

    // 2. The cells wanted, and where the cursor is to be shown, if it is.
    std::array<int, 8> backgrounds = wanted_.take(screen, layout.rows);
    CursorCell cursor = render::cursorCellOf(screen, layout);
    std::optional<CursorCell> shownCursor;
    if (screen.cursorVisible()) shownCursor = cursor;
    render::Pen leave = render::Wanted::penOfNextWrite(screen);
    std::optional<int> cursorRowBefore = shown_.cursor.row;

    // 3 and 4. Each way is tried on a copy of what is shown; the shortest is kept.
    // It is nearly always the last tried, whose copy then stands; else it is done
    // again.
    render::SgrCoder sgr(traits_.depth);
    render::Shown trial;
    std::string body;
    bool tried = false, trialIsBest = false;
    std::optional<Clear> bestClear;
    int firstRow = 0, lastRow = -1;
    auto attempt = [&](std::optional<Clear> clear) {
        trial = shown_;
        std::string bytes;
        Cells cells(traits_.charset, size_, layout, wanted_, trial);
        FrameWriter writer(traits_, cells, sgr, bytes);
        writer.writeFrame(clear, shownCursor, leave);
        trialIsBest = !tried || bytes.size() < body.size();
        if (!trialIsBest) return;
        tried = true;
        body.swap(bytes);
        bestClear = clear;
        firstRow = writer.firstRowWritten();
        lastRow = writer.lastRowWritten();
    };
    render::ClearPlan plan(traits_, layout, wanted_, shown_, backgrounds);
    if (plan.withoutClear()) attempt(std::nullopt);
    for (const Clear& clear : plan.wholeClears(tried ? std::optional(body.size()) : std::nullopt)) {
        attempt(clear);
    }
    if (!tried) attempt(std::nullopt);
    if (std::optional<Clear> clear = plan.clearAbove(body.size())) attempt(*clear);
    if (trialIsBest) {
        shown_ = trial;
    } else {
        std::string again;
        Cells cells(traits_.charset, size_, layout, wanted_, shown_);
        FrameWriter(traits_, cells, sgr, again).writeFrame(bestClear, shownCursor, leave);
    }

    // 5. The cursor is hidden while cells change under it, so it never flickers
    // across the screen; a change on its own row only (a key's echo) leaves it be.
    bool onItsRow = screen.cursorVisible() && firstRow == lastRow && cursorRowBefore == firstRow &&
                    cursorRowBefore == cursor.row;
    if (!body.empty() && !onItsRow) hideCursor();
    out_ += body;
    placeCursor(screen, layout);
    leaveRow_ = layout.top + render::rowBelowText(screen, layout);
    if (!out_.empty()) sink_(out_);
    return out_.size();
}

Renderer::Sink writeTo(int fd) {
    return [fd](std::string_view bytes) { writeAll(fd, bytes.data(), bytes.size()); };
}

}  // namespace platform::posix
