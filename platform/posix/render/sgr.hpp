// SGR: the colours and blink of the cells written next, and what setting them
// costs, remembered for the pens a frame has.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/posix/render/cells.hpp"
#include "platform/posix/terminal_traits.hpp"

namespace platform::posix::render {

class SgrCoder {
public:
    explicit SgrCoder(ColourDepth depth) : depth_(depth) {}

    // The bytes of the SGR from a known `from` to `to`; 0 when they are the same.
    std::size_t size(Pen from, Pen to) const;
    // The SGR from `from` (`known` false: from whatever another program left) to
    // `to`: only what differs, or a reset and all of it, whichever is shorter.
    void appendTo(std::string& out, Pen from, bool known, Pen to) const;

private:
    // The parameters between CSI and 'm' of both forms, counted or written by the
    // same rules.
    template <typename Params>
    void full(Params& params, Pen to) const;
    template <typename Params>
    void change(Params& params, Pen from, Pen to) const;
    template <typename Params>
    void colour(Params& params, std::uint8_t pc, bool foreground) const;
    // Whether the change is no longer than the full form.
    bool changeIsShorter(Pen from, Pen to, std::size_t& bytes) const;

    ColourDepth depth_;
    // Sizes found, by a hash of the pair of pens: a frame has few pens.
    struct Cost {
        std::uint32_t key = 0;  // the pair's key plus one; 0 empty
        std::uint32_t bytes = 0;
    };
    mutable std::array<Cost, 64> costs_{};
};

}  // namespace platform::posix::render
