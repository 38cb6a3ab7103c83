// The DOS program in DOSBox, headless: a drive C: of the test's own with the
// programs it needs, DOS commands to run, and what the runner (RUN.COM) saved.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"
#include "tests/scripts/screen_scripts.hpp"
#include "tests/temp_dir.hpp"

namespace dos_e2e {

// A screen the runner saved: video memory, and the state bytes after it.
struct SavedScreen {
    scripts::Display display;  // the cursor included
    std::uint8_t border = 0;   // the adapter's overscan register
    bool blink = false;
    std::uint8_t mode = 0;
    bool breakChecking = false;
    std::uint16_t cursorShape = 0;  // start line << 8 | end line
};

// What a run of RUN.COM left.
struct RunnerResult {
    std::vector<SavedScreen> waits;
    std::optional<SavedScreen> last;
    // RESULT.TXT's fields: "exit", "waits", "stuck", "answer", "stack", "above";
    // those of the machine's state as "before.int1B", "after.rows" and so on.
    std::map<std::string, std::string> fields;

    int exitCode() const;  // -1 when the program did not run
    std::string field(const std::string& name) const;
};

// The keys that type a text.
std::vector<platform::KeyEvent> typed(std::string_view text);

// The BIOS keyboard word for a key (scan code above character), as KEYS.BIN holds
// it; Ctrl-Break is FFFFh.
std::uint16_t biosWordOf(platform::KeyEvent key);

class DosBox {
public:
    DosBox();
    DosBox(const DosBox&) = delete;
    DosBox& operator=(const DosBox&) = delete;

    // The PC DOSBox plays (its `machine`): svga_s3 unless another is asked for,
    // such as ega, cga or hercules (a monochrome adapter).
    void machine(const std::string& name) { machine_ = name; }

    // Files on drive C:, in its root.
    void copy(const std::string& hostPath, const std::string& name);
    void write(const std::string& name, const std::string& bytes);
    void makeDirectory(const std::string& name);
    void keys(const std::vector<platform::KeyEvent>& keys);
    bool exists(const std::string& name) const;
    std::string read(const std::string& name) const;

    // Runs the DOS commands from C:\ and then leaves DOSBox. False (and a test
    // failure) when DOSBox has not ended by the deadline.
    bool run(const std::vector<std::string>& commands,
             std::chrono::seconds deadline = std::chrono::seconds(60));

    // What RUN.COM wrote in its last run.
    RunnerResult result() const;

    // SECTIII.COM, RUN.COM and TOLVARE.EXE put on C: (TOLVARE.EXE only if asked).
    void installPrograms(bool withSectionOne);

private:
    testing_support::TempDir root_;
    std::string drive_;
    std::string machine_ = "svga_s3";
};

// A script's name as a test's: "chapter-one" is "chapter_one", as on the other
// platforms.
std::string scriptTestName(std::string_view script);

// The figures of the DOS program's link (build/dos/layout.txt): bss_end,
// stack_reserve, deepest_calls, resident_end, code_end.
std::map<std::string, long> dosLayout();

}  // namespace dos_e2e
