// Writes the model's screens for every key script, for runners written in other
// languages: `screen_scripts_dump OUTDIR` (the layout is in tests/scripts/README.md).
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "tests/scripts/screen_scripts.hpp"

namespace {

// A hidden cursor is written as "hidden" whatever its shape, so a runner has no shape to compare
// when there is nothing to see.
const char* shapeName(const scripts::Display& display) {
    if (!display.cursorShown) return "hidden";
    return display.cursorShape == console::CursorShape::Block ? "block" : "underline";
}

// Writes one display as four files that share `stem`: the 4000 raw cell bytes, the cursor, the
// border colour and the runs of varying cells. A cursor line reads, for example, "25 8 1
// underline": row, column, shown, shape.
bool writeDisplay(const std::string& stem, const scripts::Display& display,
                  const scripts::CellMask& varies) {
    auto bytes = display.videoMemory();
    std::ofstream image(stem + ".bin", std::ios::binary);
    image.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    std::ofstream cursor(stem + ".cursor");
    cursor << display.cursorRow << ' ' << display.cursorColumn << ' '
           << (display.cursorShown ? 1 : 0) << ' ' << shapeName(display) << '\n';
    std::ofstream border(stem + ".border");
    border << display.border << '\n';
    std::ofstream vary(stem + ".vary");
    // One line for each run, row and column counted from 1; an empty mask leaves an empty file.
    for (const scripts::CellRun& run : scripts::runsOf(varies)) {
        vary << run.row << ' ' << run.column << ' ' << run.length << '\n';
    }
    return image.good() && cursor.good() && border.good() && vary.good();
}

// Only a program that runs carries an exit code here, so choice-5-present gives "program 42".
std::string setupLine(const scripts::ScreenScript& script) {
    switch (script.sectionOne) {
        case scripts::SectionOne::Missing:
            return "missing";
        case scripts::SectionOne::Program:
            return "program " + std::to_string(script.programExitCode);
        case scripts::SectionOne::Directory:
            return "directory";
        case scripts::SectionOne::NotAProgram:
            return "not-a-program";
    }
    return "missing";
}

// A directory left by an earlier run counts as success, so the dump can be repeated into the same
// place. mkdir makes only the last part of the path: the parent must exist.
bool makeDirectory(const std::string& path) {
    return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

}  // namespace

int main(int argc, char** argv) {
    // An option would otherwise be taken for the directory to fill.
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: screen_scripts_dump OUTDIR\n");
        return 2;
    }
    std::string out = argv[1];
    if (!makeDirectory(out)) {
        std::fprintf(stderr, "screen_scripts_dump: %s: %s\n", out.c_str(), std::strerror(errno));
        return 1;
    }
    std::ofstream index(out + "/index.txt");
    // A failure clears this but does not stop the loop, so the remaining scripts are still written
    // and the exit code tells of it at the end.
    bool ok = true;
    for (const scripts::ScreenScript& script : scripts::screenScripts()) {
        std::string dir = out + "/" + std::string(script.name);
        // The call stands left of `&& ok` so that it still runs after an earlier failure.
        ok = makeDirectory(dir) && ok;
        index << script.name << '\n';
        scripts::ModelRun run = scripts::runOnModel(script);
        // The exit code stays -1 unless the run ended through the process services, so this also
        // catches a menu that simply returned.
        if (run.outOfKeys || run.exitCode < 0) {
            std::fprintf(stderr, "screen_scripts_dump: %s does not end the program\n",
                         std::string(script.name).c_str());
            ok = false;
        }
        std::ofstream keys(dir + "/keys.txt");
        for (platform::KeyEvent key : script.keys) keys << scripts::keyLine(key) << '\n';
        std::ofstream(dir + "/setup.txt") << setupLine(script) << '\n';
        std::ofstream(dir + "/exit.txt") << run.exitCode << '\n';
        for (std::size_t i = 0; i < run.waits.size(); ++i) {
            char stem[32];
            // Waits count from 1 and are padded to two digits: the first is "/wait-01", the
            // hundredth "/wait-100".
            std::snprintf(stem, sizeof stem, "/wait-%02zu", i + 1);
            ok = writeDisplay(dir + stem, run.waits[i], run.waitVaries[i]) && ok;
        }
        ok = writeDisplay(dir + "/last", run.last, run.lastVaries) && keys.good() && ok;
    }
    return ok && index.good() ? 0 : 1;
}
