// Process and file services in a web page. The page has no disk: drive C: stands
// at its root and holds no files, so no program can be handed the process.
#pragma once

#include "platform/process.hpp"
#include "platform/web/page_device.hpp"

namespace platform::web {

class PageProcess final : public Process {
public:
    // Plain output goes over what `console` shows.
    constexpr explicit PageProcess(PageDevice& console) : console_(console) {}

    [[noreturn]] void exit(int code) override;
    char currentDrive() override { return 'C'; }
    DirectoryStatus currentDirectory(char drive, DirectoryText& path) override;
    FileError probeProgramFile(const ProgramFile& file) override;
    StartFailure startProgram(const ProgramFile& file) override;
    void writeOutput(std::string_view text) override { console_.writePlain(text); }
    // Output and keys are the page's own: never redirected.
    Redirection redirection() override { return {}; }
    void closeAllFiles() override {}

private:
    PageDevice& console_;
};

}  // namespace platform::web
