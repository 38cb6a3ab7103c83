#include "platform/posix/render/cursor_moves.hpp"

namespace platform::posix::render {

void appendSteps(std::string& out, const Way& way) {
    for (const Step& step : way.steps) step.appendTo(out);
}

}  // namespace platform::posix::render
