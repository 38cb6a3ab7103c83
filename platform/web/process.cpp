#include "platform/web/process.hpp"

#include "platform/web/page.hpp"

namespace platform::web {

void PageProcess::exit(int code) {
    pageEnd(code);
}

DirectoryStatus PageProcess::currentDirectory(char drive, DirectoryText& path) {
    path = DirectoryText{};
    return drive == 'C' ? DirectoryStatus::Ok : DirectoryStatus::Unreadable;
}

FileError PageProcess::probeProgramFile(const ProgramFile&) {
    return FileError::NotFound;
}

// Not reached: no file is ever found to start.
StartFailure PageProcess::startProgram(const ProgramFile&) {
    return StartFailure::Other;
}

}  // namespace platform::web
