// Process and file services: ending the process, plain output for reports, and
// what handing the process to another program needs.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

class Process {
  public:
    // Ends the process with `code`. Everything the caller wanted put back has been
    // put back by then.
    [[noreturn]] virtual void exit(int code) = 0;

  protected:
    ~Process() = default;
};

void setProcess(Process* process);
Process& process();

}  // namespace platform
