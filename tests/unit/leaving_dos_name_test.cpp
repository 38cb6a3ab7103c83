// Full DOS names of program files: what a typed name becomes, and which names are
// refused before anything is opened.
#include <gtest/gtest.h>

#include <string>

#include "leaving/dos_name.hpp"
#include "tests/param_names.hpp"
#include "tests/unit/fake_device.hpp"

namespace {

using leaving::Report;
using testing_support::FakeDevice;

// Feeds tables of typed names to leaving::buildFullName and compares the outcome with the expected
// full name or refusal. The drive directories come from a FakeDevice that the fixture or the test
// fills before the call, so the results depend on those strings and not on the machine. One
// fixture serves the four tables of NameCase rows, and separate tests cover the length limit, the
// flag for the current directory and odd directory text. The wording test at the end pins the
// report texts by which refusals are compared.
struct NameCase {
    const char* typed;
    const char* fullName;  // nullptr when a report is expected
    // Read only when fullName is nullptr, so rows that expect the usual refusal leave it out.
    Report report = Report::BadFileName;
};

// GoogleTest finds this by argument-dependent lookup. Without it a failing row would be shown as
// the raw bytes of the struct, pointers included.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << '"' << c.typed << '"';
}

// GoogleTest wants parameter names that are unique within a suite and hold only letters, digits
// and underscores, so nameOf has to keep rows such as "a+b" and "a,b" apart.
std::string typedName(const ::testing::TestParamInfo<NameCase>& info) {
    return testing_support::nameOf(info.param.typed);
}

class FullNameOf : public ::testing::TestWithParam<NameCase> {
protected:
    FullNameOf() {
        // The directories differ in form on purpose: forward slashes, a bare root, an empty text
        // and a trailing backslash. Drive D is left out, which makes its directory unreadable, and
        // several rows below depend on that.
        device.directories = {{'C', "/TUTOR/DOS"}, {'A', "\\"}, {'B', ""}, {'E', "\\GAMES\\"}};
    }
    FakeDevice device;
};

TEST_P(FullNameOf, IsBuiltOrRefused) {
    const NameCase& c = GetParam();
    leaving::BuiltName built = leaving::buildFullName(c.typed, device);
    if (c.fullName != nullptr) {
        // The assertion stops the test here on a refusal, so the name is compared only when one
        // was built, and the failure message shows the report instead.
        ASSERT_TRUE(built.ok) << leaving::reportText(built.problem);
        EXPECT_EQ(std::string(built.name.view()), c.fullName);
    } else {
        ASSERT_FALSE(built.ok) << std::string(built.name.view());
        // Comparing the texts makes a failure readable. It tells two reports apart only while
        // their wordings differ.
        EXPECT_EQ(leaving::reportText(built.problem), leaving::reportText(c.report));
    }
    EXPECT_TRUE(device.events.empty()) << "building a name opens nothing";
}

// The extension .EXE is added only when the last part has no dot, so "tolvare." stays without one.
// The row of sixteen signs is refused for its length, and the next row shows that its first eight
// are accepted. Steps are worked off from left to right: "sub\..\..\prog" goes from \TUTOR\DOS to
// \TUTOR\DOS\SUB, back to \TUTOR\DOS and up to \TUTOR.
INSTANTIATE_TEST_SUITE_P(BuiltFromTheCurrentDirectory, FullNameOf,
                         ::testing::Values(NameCase{"TOLVARE", R"(C:\TUTOR\DOS\TOLVARE.EXE)"},
                                           NameCase{"tolvare", R"(C:\TUTOR\DOS\TOLVARE.EXE)"},
                                           NameCase{"TolVare.exe", R"(C:\TUTOR\DOS\TOLVARE.EXE)"},
                                           NameCase{"tolvare.com", R"(C:\TUTOR\DOS\TOLVARE.COM)"},
                                           NameCase{"tolvare.", R"(C:\TUTOR\DOS\TOLVARE)"},
                                           NameCase{"12345678.123", R"(C:\TUTOR\DOS\12345678.123)"},
                                           NameCase{"$~!#%&'()-@^_`{}", nullptr},
                                           NameCase{"$~!#%&'(", R"(C:\TUTOR\DOS\$~!#%&'(.EXE)"},
                                           NameCase{"sub\\prog", R"(C:\TUTOR\DOS\SUB\PROG.EXE)"},
                                           NameCase{"sub/prog", R"(C:\TUTOR\DOS\SUB\PROG.EXE)"},
                                           NameCase{"v1.0\\prog", R"(C:\TUTOR\DOS\V1.0\PROG.EXE)"},
                                           NameCase{".\\prog", R"(C:\TUTOR\DOS\PROG.EXE)"},
                                           NameCase{"..\\prog", R"(C:\TUTOR\PROG.EXE)"},
                                           NameCase{"sub\\..\\..\\prog", R"(C:\TUTOR\PROG.EXE)"},
                                           NameCase{"c:tolvare", R"(C:\TUTOR\DOS\TOLVARE.EXE)"}),
                         typedName);

// A leading slash of either kind drops the current directory, while a drive letter alone takes
// that drive's own directory. The directories "\", "" and "\GAMES\" must still give exactly one
// backslash before the file name.
INSTANTIATE_TEST_SUITE_P(
    BuiltFromARootOrAnotherDrive, FullNameOf,
    ::testing::Values(NameCase{"\\tools\\prog", R"(C:\TOOLS\PROG.EXE)"},
                      NameCase{"/tools/prog.bin", R"(C:\TOOLS\PROG.BIN)"},
                      NameCase{"\\prog", R"(C:\PROG.EXE)"}, NameCase{"a:prog", R"(A:\PROG.EXE)"},
                      NameCase{"b:prog", R"(B:\PROG.EXE)"},
                      NameCase{"e:prog", R"(E:\GAMES\PROG.EXE)"},
                      NameCase{"A:\\games\\x", R"(A:\GAMES\X.EXE)"},
                      // A drive with no readable directory matters only when it is needed.
                      NameCase{"d:\\prog", R"(D:\PROG.EXE)"}),
    typedName);

// These rows break one rule or another of the typed name: an empty part, a name over eight
// characters or an extension over three, a second dot, a forbidden character, or an end that names
// no file, as in "sub\..".
INSTANTIATE_TEST_SUITE_P(
    Refused, FullNameOf,
    ::testing::Values(NameCase{"", nullptr}, NameCase{"c:", nullptr}, NameCase{"1:prog", nullptr},
                      NameCase{":prog", nullptr}, NameCase{"prog\\", nullptr},
                      NameCase{"\\", nullptr}, NameCase{"sub\\\\prog", nullptr},
                      NameCase{"sub\\..", nullptr}, NameCase{".", nullptr},
                      NameCase{"toolongname", nullptr}, NameCase{"prog.exee", nullptr},
                      NameCase{"a.b.c", nullptr}, NameCase{".exe", nullptr},
                      NameCase{"pro g", nullptr}, NameCase{"pro*", nullptr},
                      NameCase{"pro?", nullptr}, NameCase{"a+b", nullptr}, NameCase{"a,b", nullptr},
                      NameCase{"a;b", nullptr}, NameCase{"a=b", nullptr}, NameCase{"a<b", nullptr},
                      NameCase{"a>b", nullptr}, NameCase{"a|b", nullptr}, NameCase{"a[b]", nullptr},
                      NameCase{"a\"b", nullptr}, NameCase{"c:a:b", nullptr},
                      NameCase{"a\tb", nullptr}, NameCase{"toolongdir\\prog", nullptr},
                      // The name is judged before the drive's directory is asked for.
                      NameCase{"d:pro g", nullptr}),
    typedName);

// D and Z have no entry in the fixture's directories. From \TUTOR\DOS two steps up reach the root,
// so the third in "..\..\..\prog" has nowhere to go and is reported as a missing file, not as a
// bad name.
INSTANTIATE_TEST_SUITE_P(ReportedOtherwise, FullNameOf,
                         ::testing::Values(NameCase{"d:prog", nullptr, Report::DeviceUnavailable},
                                           NameCase{"z:prog", nullptr, Report::DeviceUnavailable},
                                           NameCase{"..\\..\\..\\prog", nullptr,
                                                    Report::FileNotFound}),
                         typedName);

// The full name holds at most as many characters as the system takes (128 on DOS,
// the path length here), the current directory included.
class FullNameLength : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FullNameLength, FitsUpToTheSystemsLimit) {
    FakeDevice device;
    constexpr std::size_t kLimit = leaving::kMaxFullName;
    // The parameters are written for a limit of 128 and shifted to the real one: with a limit of
    // 4096, 114 becomes 4082. Adding before subtracting keeps the unsigned sum from wrapping below
    // zero.
    std::size_t directoryLength = GetParam() + kLimit - 128;
    // The loop puts a backslash at index 9, 18 and so on, which gives parts of eight letters.
    std::string directory = "\\";
    while (directory.size() < directoryLength) directory += directory.size() % 9 == 0 ? '\\' : 'D';
    device.directories = {{'C', directory}};
    leaving::BuiltName built = leaving::buildFullName("TOLVARE", device);
    // At a limit of 128 a directory of 114 characters gives 2 + 114 + 12 = 128 and just fits,
    // while 115 gives 129 and is refused.
    std::size_t length = 2 + directory.size() + 12;  // "C:" and "\TOLVARE.EXE"
    if (length <= kLimit) {
        ASSERT_TRUE(built.ok) << length;
        EXPECT_EQ(built.name.size(), length);
    } else {
        ASSERT_FALSE(built.ok) << length;
        EXPECT_EQ(built.problem, Report::BadFileName);
    }
}

// Lengths as on DOS, moved up by however much more the system takes.
INSTANTIATE_TEST_SUITE_P(Lengths, FullNameLength, ::testing::Values(113, 114, 115, 127, 128, 200),
                         [](const auto& test) { return "Directory" + std::to_string(test.param); });

TEST(FullNameLength, ADeepLinuxDirectoryIsNoBadFileName) {
    FakeDevice device;
    // Fourteen pieces of 22 characters make 308, well past the 128 of DOS. Their parts are also
    // longer than the eight characters allowed in a typed name, which must not matter for the
    // current directory.
    std::string directory;
    while (directory.size() < 300) directory += "\\a-long-directory-name";
    device.directories = {{'C', directory}};
    leaving::BuiltName built = leaving::buildFullName("TOLVARE", device);
    ASSERT_TRUE(built.ok);
    EXPECT_TRUE(built.name.view().ends_with("\\TOLVARE.EXE"));
}

// Whether the name stands for the current directory itself, which a platform with
// names of its own looks in directly.
struct WhereCase {
    const char* typed;
    bool inCurrentDirectory;
};

class CurrentDirectoryOf : public ::testing::TestWithParam<WhereCase> {};

TEST_P(CurrentDirectoryOf, IsToldApartFromEveryOtherPlace) {
    FakeDevice device;
    device.directories = {{'C', "/TUTOR/DOS"}, {'A', "\\"}};
    leaving::BuiltName built = leaving::buildFullName(GetParam().typed, device);
    // Only names that can be built belong in this table, since a refusal ends the test here.
    ASSERT_TRUE(built.ok) << leaving::reportText(built.problem);
    EXPECT_EQ(built.inCurrentDirectory, GetParam().inCurrentDirectory)
        << std::string(built.name.view());
}

// The flag follows the way the name was typed, not the text that results. "..\dos\tolvare" and
// "\tutor\dos\tolvare" lead to the same full name as "TOLVARE" and still give false, while
// "sub\..\tolvare" steps back to where it began and gives true.
INSTANTIATE_TEST_SUITE_P(
    Names, CurrentDirectoryOf,
    ::testing::Values(WhereCase{"TOLVARE", true}, WhereCase{"c:tolvare", true},
                      WhereCase{".\\tolvare", true}, WhereCase{"sub\\..\\tolvare", true},
                      WhereCase{"sub\\tolvare", false}, WhereCase{"..\\dos\\tolvare", false},
                      WhereCase{"\\tutor\\dos\\tolvare", false}, WhereCase{"a:tolvare", false}),
    [](const auto& test) { return testing_support::nameOf(test.param.typed); });

// The system names the current directory itself: its parts are copied, never taken
// as steps up or along, whatever they hold.
TEST(FullNameOf, TheCurrentDirectoryIsTakenAsTheSystemGivesIt) {
    // A plain TEST does not use the fixture class of the same name, so it needs a device of its
    // own.
    FakeDevice device;
    device.directories = {{'C', "/home/x\\..\\..\\etc//a\\."}};
    leaving::BuiltName built = leaving::buildFullName("TOLVARE", device);
    ASSERT_TRUE(built.ok);
    // Letters are raised, slashes turned and the doubled slash made single, but the dots stay
    // where they were.
    EXPECT_EQ(std::string(built.name.view()), R"(C:\HOME\X\..\..\ETC\A\.\TOLVARE.EXE)");
    EXPECT_TRUE(built.inCurrentDirectory);
}

TEST(ReportText, IsTheSystemsWording) {
    EXPECT_EQ(leaving::reportText(Report::FileNotFound), "File not found");
    EXPECT_EQ(leaving::reportText(Report::PathFileAccessError), "Path/File access error");
    EXPECT_EQ(leaving::reportText(Report::TooManyFiles), "Too many files");
    EXPECT_EQ(leaving::reportText(Report::DeviceUnavailable), "Device unavailable");
    EXPECT_EQ(leaving::reportText(Report::BadFileName), "Bad file name");
}

}  // namespace
