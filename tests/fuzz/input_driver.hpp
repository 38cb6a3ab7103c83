// Terminal bytes through the key decoder and into the menu's line editor, as the
// program takes them at its prompt: shared by the fuzz target and the random-key
// stress test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/line_editor.hpp"
#include "console/screen.hpp"
#include "platform/posix/key_decoder.hpp"

namespace fuzzing {

class InputDriver {
public:
    InputDriver() { startPrompt(); }

    // One input byte, `elapsed` milliseconds after the previous one.
    void feed(std::uint8_t byte, int elapsed) {
        now_ += platform::posix::Millis(elapsed);
        if (auto key = decoder_.expire(now_)) deliver(*key);
        auto result = decoder_.feed(byte, now_);
        if (result.status == platform::posix::KeyDecoder::Status::Key) {
            deliver(result.key);
            if (result.then.kind != platform::KeyEvent::Kind::None) deliver(result.then);
        }
        check();
    }

    const console::Screen& screen() const { return screen_; }
    std::size_t entries() const { return entries_; }

private:
    void startPrompt() {
        for (char ch : {'?', ' '}) screen_.putChar(ch);
        editor_.emplace(screen_);
    }

    void deliver(platform::KeyEvent key) {
        switch (editor_->feed(key)) {
            case console::LineEditor::Outcome::Enter: {
                console::TakenEntry taken = console::takeEntry(editor_->line().view());
                if (taken.entry.size() > editor_->line().size()) __builtin_trap();
                ++entries_;
                if (taken.redo) {
                    screen_.lineBreak();
                    screen_.printText("Redo from start");
                    screen_.lineBreak();
                }
                startPrompt();
                break;
            }
            case console::LineEditor::Outcome::Break:
                // The program would end here; start afresh instead.
                screen_.clearScreen();
                startPrompt();
                break;
            case console::LineEditor::Outcome::Bell:
            case console::LineEditor::Outcome::Editing:
                break;
        }
    }

    // What must hold after every byte, whatever came in.
    void check() const {
        int row = screen_.cursorRow(), column = screen_.cursorColumn();
        if (row < 1 || row > console::kViewportRows || column < 1 || column > 81) __builtin_trap();
        if (editor_->line().size() > console::kMaxLine) __builtin_trap();
        if (editor_->cursorIndex() > editor_->line().size()) __builtin_trap();
    }

    console::Screen screen_;
    std::optional<console::LineEditor> editor_;
    platform::posix::KeyDecoder decoder_;
    platform::posix::Millis now_{0};
    std::size_t entries_ = 0;
};

}  // namespace fuzzing
