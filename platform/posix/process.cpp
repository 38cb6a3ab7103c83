#include "platform/posix/process.hpp"

#include <unistd.h>

#include <cstdlib>

namespace platform::posix {

namespace {
class PosixProcess final : public Process {
public:
    [[noreturn]] void exit(int code) override { std::exit(code); }
};
}  // namespace

Process& processServices() {
    static PosixProcess process;
    return process;
}

}  // namespace platform::posix
