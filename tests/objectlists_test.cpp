/*
 * Feeds the two list parsers byte strings in memory, then runs the loaders that read such lists
 * from disk into a ProgramState. The parser tables pin a lenient reading, byte by byte, in which
 * no case is refused: odd bytes count as digits, numbers wrap, and a CR swallows the byte after
 * it. The loader tests add what only a file has: path lookup, LF and byte order mark handling, the
 * size limit and open errors. They work in a temporary folder, against which the relative paths in
 * the state are resolved.
 */
#include "app/objectlists.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/exceptions.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "support/test_support.h"
#include "support/os_errors.h"

namespace tovrel {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The span only views the string's memory, so the text must outlive it. Its length comes from
// size(), so a zero byte would not end the input.
std::span<const uint8_t> Bytes(const std::string& text) {
    return std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// ---- Objects types list ----

struct TypesCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* name;
    std::string text;
    std::map<int, std::string> named;  // every other type is named by its number
};

class TypesListRules : public ::testing::TestWithParam<TypesCase> {};

TEST_P(TypesListRules, Parsed) {
    const TypesCase& c = GetParam();
    const auto names = ParseObjectsTypesList(Bytes(c.text));
    // Goes through all 256 types, so a name stored under a wrong number fails both at the type it
    // missed and at the one it hit.
    for (int n = 0; n < 256; ++n) {
        const auto it = c.named.find(n);
        EXPECT_EQ(names[n], it != c.named.end() ? it->second : std::to_string(n)) << "type " << n;
    }
}

// A number grows as value * 10 + (byte - 48) modulo 256, with no check for digits. So 300 gives
// 44, A gives 65 - 48 = 17, and a blank before 1 gives (32 - 48) * 10 + 1 = -159, which is 97. The
// first tab ends the number. A CR ends the line and takes the next byte with it: in
// CrSkipsTheNextByteUnseen the 2 is lost, so "two" goes to type 0. Names of one number are joined
// up to 255 bytes, so 250 stored bytes leave room for 5 more.
INSTANTIATE_TEST_SUITE_P(
    Table, TypesListRules,
    ::testing::Values(
        TypesCase{"CrLfLines", "1\tone\r\n12\ttwelve\r\n", {{1, "one"}, {12, "twelve"}}},
        TypesCase{"AnyOrder", "9\tnine\r\n3\tthree\r\n", {{9, "nine"}, {3, "three"}}},
        TypesCase{"FinalCrEndsLineAndFile", "7\tseven\r", {{7, "seven"}}},
        TypesCase{"NoFinalLineEnd", "7\tseven", {{7, "seven"}}},
        TypesCase{"NumberWrapsModulo256", "300\tx\r\n", {{44, "x"}}},
        TypesCase{"SameNumberAppends", "5\tab\r\n5\tcd\r\n", {{5, "abcd"}}},
        TypesCase{"LoneLfRunsLinesTogether", "1\tone\n2\ttwo\r\n", {{1, "one\n2two"}}},
        TypesCase{"CrSkipsTheNextByteUnseen", "1\tone\r2\ttwo\r\n", {{1, "one"}, {0, "two"}}},
        TypesCase{"CrSkipsATabToo", "1\tone\r\tx\r\n", {{1, "one"}}},  // "x" is taken as a digit
        TypesCase{"LineWithoutTabHasNoEffect", "9 nine\r\n", {}},
        TypesCase{"LettersAreDigitsWithoutCheck", "A\tx\r\n", {{17, "x"}}},
        TypesCase{"LeadingBlankIsADigit", " 1\tx\r\n", {{97, "x"}}},
        TypesCase{"NoNumberIsTypeZero", "\tzero\r\n", {{0, "zero"}}},
        TypesCase{"FurtherTabsNotStored", "3\t\ta\tb\r\n", {{3, "ab"}}},
        TypesCase{"EmptyNameGetsNumber", "6\t\r\n", {}},
        TypesCase{"AnyByteInNames", "8\t\xff\x80 -!\r\n", {{8, "\xff\x80 -!"}}},
        TypesCase{"NameCappedAt255", "4\t" + std::string(300, 'n') + "\r\n", {{4, std::string(255, 'n')}}},
        TypesCase{"AppendingStopsAt255", "4\t" + std::string(250, 'n') + "\r\n4\tabcdefgh\r\n",
                  {{4, std::string(250, 'n') + "abcde"}}},
        TypesCase{"EmptyFile", "", {}}),
    [](const ::testing::TestParamInfo<TypesCase>& info) { return std::string(info.param.name); });

// ---- Objects list ----

// A record as "Name|FieldNo|TypeNo|Field6Value", so failures read well.
std::string Show(const TMapObject& r) {
    return r.Name + "|" + std::to_string(r.FieldNo) + "|" + std::to_string(r.TypeNo) + "|" +
           std::to_string(r.Field6Value);
}

// What Show gives for a record that no line has filled; it has to follow any change to Show's
// format.
const std::string kEmpty = "|0|0|0";

struct ObjectsCase {
    const char* name;
    std::string text;
    uint16_t count;
    std::vector<std::string> records;  // records 1 to count, as Show writes them
};

class ObjectsListRules : public ::testing::TestWithParam<ObjectsCase> {};

TEST_P(ObjectsListRules, Parsed) {
    const ObjectsCase& c = GetParam();
    const ObjectsListContents list = ParseObjectsList(Bytes(c.text));
    EXPECT_EQ(list.ObjectsCount, c.count);
    ASSERT_EQ(list.MapObjects.size(), list.ObjectsCount);
    std::vector<std::string> shown;
    for (const TMapObject& r : list.MapObjects) shown.push_back(Show(r));
    EXPECT_EQ(shown, c.records);
}

// FieldNo counts the blanks of a line: field 0 is the name, field 5 the type, and field 6 goes to
// Field6Value. A leading blank thus leaves the name empty and moves the 9 into the type. After 256
// blanks FieldNo is 0 again, so the b joins the name. Digits are unchecked here too: 1a is 10 + 49
// = 59, and a count of 2 with a trailing blank is 20 - 16 = 4. The count "1" with a lone LF is 10
// - 38 = -28, which is 65508 modulo 65536.
INSTANTIATE_TEST_SUITE_P(
    Table, ObjectsListRules,
    ::testing::Values(
        ObjectsCase{"TwoObjects",
                    "2\r\navlwood1.def 1 2 3 4 17 3\r\nb.def 0 0 0 0 5 9 more 7\r\n",
                    2,
                    {"avlwood1.def|6|17|3", "b.def|8|5|9"}},
        ObjectsCase{"EmptyFile", "", 0, {}},
        ObjectsCase{"CountWithoutLineEnd", "3", 3, {kEmpty, kEmpty, kEmpty}},
        ObjectsCase{"FinalCrOpensNoRecord", "1\r\na.def\r", 1, {"a.def|0|0|0"}},
        ObjectsCase{"CrSkipsTheNextByteUnseen", "1\rXa.def\r", 1, {"a.def|0|0|0"}},
        ObjectsCase{"TrailingBlankOnCountLine", "2 \r\n", 4, {kEmpty, kEmpty, kEmpty, kEmpty}},
        ObjectsCase{"CountWrapsModulo65536", "65537\r\nx.def\r\n", 1, {"x.def|0|0|0"}},
        ObjectsCase{"CountLettersAreDigits", "0A\r\n", 17, std::vector<std::string>(17, kEmpty)},
        ObjectsCase{"LeadingBlankShiftsFields", "1\r\n a.def 1 2 3 9 5 6\r\n", 1, {"|7|9|5"}},
        ObjectsCase{"TwoBlanksMakeAnEmptyField", "1\r\na.def  1 2 3 4 5\r\n", 1, {"a.def|6|4|5"}},
        ObjectsCase{"NameDropsBytesOutside46To122", "1\r\nav-wm!r{d}~.def\t#$%&()+,\r\n", 1, {"avwmrd.def|0|0|0"}},
        ObjectsCase{"NameKeepsBytes46To122", "1\r\n./09:;<=>?@AZ[\\]^_`az\x7f\x80\xff\r\n", 1,
                    {"./09:;<=>?@AZ[\\]^_`az|0|0|0"}},
        ObjectsCase{"NameCappedAt255", "1\r\n" + std::string(300, 'n') + " 0 0 0 0 1 2\r\n", 1,
                    {std::string(255, 'n') + "|6|1|2"}},
        ObjectsCase{"TypeAndField6WrapModulo256", "1\r\nx.def 0 0 0 0 256 257\r\n", 1, {"x.def|6|0|1"}},
        ObjectsCase{"TypeDigitsWithoutCheck", "1\r\nx.def 0 0 0 0 1a\r\n", 1, {"x.def|5|59|0"}},
        ObjectsCase{"FieldNoWrapsModulo256", "1\r\na" + std::string(256, ' ') + "b\r\n", 1, {"ab|0|0|0"}},
        ObjectsCase{"EmptyLineTakesARecordNumber",
                    "3\r\na.def 0 0 0 0 1 1\r\n\r\nb.def 0 0 0 0 2 2\r\n",
                    3,
                    {"a.def|6|1|1", kEmpty, "b.def|6|2|2"}},
        ObjectsCase{"CountAboveLinesLeavesRecordsEmpty", "3\r\na.def\r\n", 3, {"a.def|0|0|0", kEmpty, kEmpty}},
        ObjectsCase{"LinesBeyondTheCountIgnored", "1\r\na.def 0 0 0 0 1 1\r\nb.def 0 0 0 0 2 2\r\n", 1,
                    {"a.def|6|1|1"}},
        ObjectsCase{"EmptyLinePushesTheLastObjectOut", "2\r\na.def\r\n\r\nb.def\r\n", 2, {"a.def|0|0|0", kEmpty}},
        ObjectsCase{"LoneLfIsNoLineEnd", "2\r\na.def 0 0 0 0 1\nb.def\r\n", 2, {"a.def|5|104|0", kEmpty}},
        ObjectsCase{"LoneLfOnTheCountLineIsADigit", "1\n", 65508, std::vector<std::string>(65508, kEmpty)}),
    [](const ::testing::TestParamInfo<ObjectsCase>& info) { return std::string(info.param.name); });

// ---- Reading the files ----

class ObjectListFiles : public ::testing::Test {
protected:
    // cwd_ is built from dir_, so dir_ must stay declared first; destruction runs the other way,
    // and cwd_ goes before the folder does.
    ObjectListFiles() : cwd_(dir_.Path()) {}
    testing::TempDir dir_;
    testing::ScopedCurrentDir cwd_;
};

TEST_F(ObjectListFiles, LoadsBothListsByTheirPaths) {
    testing::WriteFileText(dir_ / "lists/types.txt", "3\tartifact\r\n");
    testing::WriteFileText(dir_ / "lists/objects.txt", "1\r\navwmon1.def 0 0 0 0 3 0\r\n");
    ProgramState state;
    state.ObjectsTypesList = "lists\\types.txt";
    state.ObjectsList = "LISTS\\Objects.txt";  // found without regard to case
    LoadObjectsTypesList(state);
    LoadObjectsList(state);
    EXPECT_EQ(state.TypeNames[3], "artifact");
    EXPECT_EQ(state.TypeNames[4], "4");
    ASSERT_EQ(state.ObjectsCount, 1);
    ASSERT_EQ(state.MapObjects.size(), 1u);
    EXPECT_EQ(state.MapObjects[0].Name, "avwmon1.def");
    EXPECT_EQ(state.MapObjects[0].TypeNo, 3);
}

// Files as editors save them: LF line ends alone read as the CR LF file they
// stand for, a byte order mark skipped; a file with any CR is read as it is.
struct SavedAs {
    const char* name;
    std::string types;
    std::string objects;
    std::string typeThree;   // what type 3 is called
    std::string firstObject;
    // Expected of both lists, as is bom, so the two texts of a case must be saved in the same
    // style.
    bool lfOnly;
    bool bom;
};

// The fixture already derives from ::testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would add a second Test base.
class ObjectListFilesSavedAs : public ObjectListFiles, public ::testing::WithParamInterface<SavedAs> {};

TEST_P(ObjectListFilesSavedAs, ReadAsTheyStandFor) {
    const SavedAs& c = GetParam();
    testing::WriteFileText(dir_ / "types.txt", c.types);
    testing::WriteFileText(dir_ / "objects.txt", c.objects);
    ProgramState state;
    state.ObjectsTypesList = "types.txt";
    state.ObjectsList = "objects.txt";
    LoadObjectsTypesList(state);
    LoadObjectsList(state);
    EXPECT_EQ(state.TypeNames[3], c.typeThree);
    ASSERT_FALSE(state.MapObjects.empty());
    EXPECT_EQ(state.MapObjects[0].Name, c.firstObject);
    EXPECT_EQ(state.ListsFacts.TypesListLfOnly, c.lfOnly);
    EXPECT_EQ(state.ListsFacts.ObjectsListLfOnly, c.lfOnly);
    EXPECT_EQ(state.ListsFacts.TypesListBom, c.bom);
    EXPECT_EQ(state.ListsFacts.ObjectsListBom, c.bom);
}

// The byte order mark is a literal of its own because a hex escape takes in every hex digit after
// it, and the 3 or 1 that follows would become part of the last byte. In MixedLineEnds the final
// LF stays in the text as part of the last name or field, which this test does not compare.
INSTANTIATE_TEST_SUITE_P(
    Cases, ObjectListFilesSavedAs,
    ::testing::Values(
        SavedAs{"CrLf", "3\ttrees\r\n4\trocks\r\n", "2\r\nelm.def 0 0 0 0 3 0\r\n", "trees", "elm.def", false, false},
        SavedAs{"LfAlone", "3\ttrees\n4\trocks\n", "2\nelm.def 0 0 0 0 3 0\n", "trees", "elm.def", true, false},
        SavedAs{"ByteOrderMark", "\xEF\xBB\xBF" "3\ttrees\r\n", "\xEF\xBB\xBF" "1\r\nelm.def 0 0 0 0 3 0\r\n", "trees",
                "elm.def", false, true},
        SavedAs{"ByteOrderMarkAndLfAlone", "\xEF\xBB\xBF" "3\ttrees\n", "\xEF\xBB\xBF" "1\nelm.def 0 0 0 0 3 0\n",
                "trees", "elm.def", true, true},
        // One CR anywhere: the CR LF rules, where a lone LF ends no line.
        SavedAs{"MixedLineEnds", "3\ttrees\r\n4\trocks\n", "1\r\nelm.def 0 0 0 0 3 0\n", "trees", "elm.def", false,
                false}),
    [](const auto& info) { return std::string(info.param.name); });

// A list that cannot be opened raises the open error with the full path and
// the system's reason.
void ExpectOpenError(void (*load)(ProgramState&), const std::string& path, const std::string& reason) {
    ProgramState state;
    // Both paths name the same file, so either loader can be passed in.
    state.ObjectsList = path;
    state.ObjectsTypesList = path;
    try {
        load(state);
        ADD_FAILURE() << "no exception";
    } catch (const EFOpenError& e) {
        // The state holds a relative path but the message a full one, so FullPath must run while
        // the current folder is the one the loader saw.
        EXPECT_EQ(e.Message(), "Cannot open file \"" + platform::FullPath(path) + "\". " + reason);
    }
}

TEST_F(ObjectListFiles, ListOverTheSizeLimitIsAnOpenError) {
    testing::WriteFileText(dir_ / "big.txt", "1\r\n");
    // One byte over the limit is enough. The file still starts with a valid count line, so its
    // size is the only ground for refusal.
    fs::resize_file(dir_ / "big.txt", kMaxObjectListFileSize + 1);  // sparse
    ExpectOpenError(LoadObjectsList, "big.txt", testing::ErrorText(testing::kFileTooLarge));
    ExpectOpenError(LoadObjectsTypesList, "big.txt", testing::ErrorText(testing::kFileTooLarge));
}

TEST_F(ObjectListFiles, ListAtTheSizeLimitIsRead) {
    testing::WriteFileText(dir_ / "big.txt", "1\r\na.def\r\n");
    // The limit itself is allowed. The zero bytes added by the resize come after the last CR LF,
    // in a line beyond the count of 1, so they make no record.
    fs::resize_file(dir_ / "big.txt", kMaxObjectListFileSize);
    ProgramState state;
    state.ObjectsList = "big.txt";
    LoadObjectsList(state);
    ASSERT_EQ(state.MapObjects.size(), 1u);
    EXPECT_EQ(state.MapObjects[0].Name, "a.def");
}

TEST_F(ObjectListFiles, MissingListIsAnOpenError) {
    ExpectOpenError(LoadObjectsList, "missing.txt", testing::ErrorText(testing::kNoSuchFile));
}

// The OS's code for a file this user may not open.
#ifdef _WIN32
constexpr int kAccessDenied = 5;  // ERROR_ACCESS_DENIED
#else
// Used both as the injected code and to build the expected reason, so it must be in the system's
// own numbering.
constexpr int kAccessDenied = EACCES;
#endif

// A list the OS refuses to open: the refusal is injected at the open, so that
// it happens to every user, root too, and on every system.
TEST_F(ObjectListFiles, UnreadableListIsAnOpenError) {
    testing::WriteFileText(dir_ / "locked.txt", "1\r\n");
    for (void (*load)(ProgramState&) : {LoadObjectsList, LoadObjectsTypesList}) {
        // Made anew for each loader and alive during its load, so the count below belongs to that
        // loader alone.
        platform::ScopedFault denied({platform::FaultPoint::Open, 0, 1, kAccessDenied});
        ExpectOpenError(load, "locked.txt", testing::ErrorText(kAccessDenied));
        EXPECT_EQ(denied.Injected(), 1);
    }
}

// The same refusal from the OS itself, where the file's permissions stop this user.
TEST_F(ObjectListFiles, ListWithoutReadPermissionIsAnOpenError) {
    testing::WriteFileText(dir_ / "locked.txt", "1\r\n");
    // The OS refuses the open as for a file the user may not read (which a
    // root user, as CI runs, always may).
    for (auto load : {LoadObjectsList, LoadObjectsTypesList}) {
        // The qualified name is needed to get the constant of tovrel::testing; without it the one
        // defined above in this file is found.
        platform::ScopedFault refused({platform::FaultPoint::Open, 0, 1, testing::kAccessDenied});
        ExpectOpenError(load, "locked.txt", testing::ErrorText(testing::kAccessDenied));
        EXPECT_EQ(refused.Injected(), 1);
    }
}

}  // namespace
}  // namespace tovrel
