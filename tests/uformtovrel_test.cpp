// The window's logic without a window: start-up, choosing an entry, Start's
// dispatch and the close prompt, seen through a front end that records every
// call.
#include "app/uformtovrel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <tuple>
#include <string>
#include <vector>

#include "app/dispatch.h"
#include "app/objectlists.h"
#include "common/exceptions.h"
#include "platform/files.h"
#include "common/memini.h"
#include "support/os_errors.h"
#include "support/test_support.h"
#include "writers/lodwriter.h"

namespace tovrel {
namespace {

namespace fs = std::filesystem;
namespace tt = tovrel::testing;
using Strings = std::vector<std::string>;

// Records every call as "call:argument", starting as the window does: the
// design caption "Tovrel" and the one entry "ChooseList".
class FakeFrontEnd : public FrontEnd {
public:
    // The caption changes after Call returns, so when fault throws, the log holds the attempt but
    // the window keeps its old caption.
    void SetCaption(const std::string& caption) override {
        Call("caption", caption);
        caption_ = caption;
    }
    std::string Caption() const override { return caption_; }
    void SetApplicationTitle(const std::string& title) override { Call("title", title); }
    void AddEntry(const std::string& text) override {
        Call("entry", text);
        // Reached when fault did not throw: an entry whose call failed is in the log but not among
        // the entries.
        entries.push_back(text);
    }
    // Goes round Call and so round fault: the box that reports an exception cannot itself be made
    // to throw.
    void ShowErrorBox(const std::string& text) override {
        log.push_back("errorbox:" + text);
        errorBoxes.push_back(text);
    }
    CloseAnswer AskClose(const std::string& text) override {
        Call("ask", text);
        return answer;
    }
    void OpenWebAddress(const std::string& address) override { Call("open", address); }

    // Log entries from position `from` on.
    Strings LogFrom(size_t from) const { return Strings(log.begin() + static_cast<std::ptrdiff_t>(from), log.end()); }

    Strings log;
    Strings entries{"ChooseList"};
    Strings errorBoxes;
    CloseAnswer answer = CloseAnswer::No;
    // Called before each call is carried out; may throw.
    std::function<void(const std::string& call, const std::string& argument)> fault;

private:
    void Call(const std::string& call, const std::string& argument) {
        // Logged before fault runs, so a call that fails still shows in the log.
        log.push_back(call + ":" + argument);
        if (fault) fault(call, argument);
    }
    std::string caption_ = "Tovrel";
};

// An installation in a scratch folder, also the current folder: Tovrel.ini,
// the lists and a game folder without archives; the program lives in "exe/"
// and its lists folder is "exe/lists/".
class FormTest : public ::testing::Test {
public:
    // The members are already built here, the form included, but FormCreate has not run. Each test
    // can therefore still add, change or remove files before it starts the form up.
    FormTest() {
        WriteIni("[options]\r\nh3path=game\r\nspritelod=h3sprite.lod\r\nbitmaplod=h3bitmap.lod\r\n"
                 "objectslist=objects.txt\r\nobjectstypeslist=types.txt\r\nlistsdir=lists\r\n");
        fs::create_directories(dir / "game/data");
        tt::WriteFileText(dir / "objects.txt", "1\r\nzzz.def 0 0 0 0 3 0\r\n");
        tt::WriteFileText(dir / "types.txt", "3\tTrees\r\n");
        fs::create_directories(dir / "exe/lists");
    }

    void WriteIni(const std::string& text) { tt::WriteFileText(dir / "Tovrel.ini", text); }
    void WriteList(const std::string& name) { tt::WriteFileText(dir / "exe/lists/" + name, "a.def\r\n"); }

    // The entry index of a list file's name.
    int EntryOf(const std::string& name) const {
        // The first match counts. A missing name is a non-fatal failure and gives 0, the index of
        // "ChooseList".
        for (size_t i = 0; i < frontEnd.entries.size(); ++i)
            if (frontEnd.entries[i] == name) return static_cast<int>(i);
        ADD_FAILURE() << "no entry " << name;
        return 0;
    }

    // Chooses the entry, presses Start and returns what the front end was told.
    Strings ChooseAndStart(int entry) {
        form.CBlistsChange(entry);
        // Taken after the choice, which sets the caption itself, so that the result holds just
        // what Start caused.
        const size_t before = frontEnd.log.size();
        form.BstartClick();
        return frontEnd.LogFrom(before);
    }

    // The order of these members matters. They are destroyed from the last to the first: the form
    // goes before the front end it calls, and the current folder is put back before the scratch
    // folder is removed, as Windows does not delete a folder that is in use as the current one.
    tt::TempDir dir;
    tt::ScopedCurrentDir here{dir.Path()};
    FakeFrontEnd frontEnd;
    // No file "exe/tovrel" is made; the tests use the path for its folder part.
    UformTovrel form{frontEnd, dir / "exe/tovrel"};
};

// ---------------------------------------------------------------- start-up

TEST_F(FormTest, StartUpOffersTheJobsAndTheListsInScanOrder) {
    WriteList("s.sll");
    WriteList("i.bll");
    form.FormCreate();
    Strings expected{"title:Tovrel", "caption:Tovrel", "entry:Mapobjects", "entry:WholeH3spritelod",
                     "entry:WholeH3bitmaplod"};
    // The names come from the form's own state because a folder scan may give them in either
    // order; the count is checked apart, since an empty list would otherwise satisfy this
    // comparison.
    for (const std::string& name : form.State().ListFileNames) expected.push_back("entry:" + name);
    EXPECT_EQ(frontEnd.log, expected);
    EXPECT_EQ(form.State().ListFileNames.size(), 2u);
    EXPECT_EQ(form.State().ExeFolder, dir / "exe/");
    EXPECT_TRUE(form.State().ConfigOk);
    EXPECT_TRUE(form.State().ListsOk);
    EXPECT_EQ(form.State().TypeNames[3], "Trees");
    // types.txt names type 3 alone; with the list there, a type it leaves out is named by its
    // number.
    EXPECT_EQ(form.State().TypeNames[4], "4");
    EXPECT_EQ(form.State().ObjectsCount, 1);
    EXPECT_EQ(form.State().SelectedItem, 0);
}

struct StartUpCase {
    const char* name;
    // Spoils the fixture's complete installation before FormCreate runs; it gets the fixture from
    // outside the class, so FormTest's members have to be public.
    std::function<void(FormTest&)> setup;
};

class StartUpConfigError : public FormTest, public ::testing::WithParamInterface<StartUpCase> {};

TEST_P(StartUpConfigError, ShowsTheConfigErrorAndNoEntries) {
    // With a list file present, the missing entries must come from the config error and not from
    // an empty lists folder.
    WriteList("s.sll");
    GetParam().setup(*this);
    form.FormCreate();
    EXPECT_EQ(frontEnd.log, (Strings{"title:Tovrel", "caption:Tovrel", "caption:Tovrel - config error!"}));
    EXPECT_EQ(frontEnd.entries, Strings{"ChooseList"});
    // Passes when either flag is false, so one test body serves failures of the ini and of the
    // objects list alike.
    EXPECT_FALSE(form.State().ConfigOk && form.State().ListsOk);
    const size_t before = frontEnd.log.size();
    form.BstartClick();  // Start does nothing
    EXPECT_EQ(frontEnd.LogFrom(before), Strings{});
}

// Each case spoils one thing. Moving the ini into "exe/" shows that it is looked for in the
// current folder and not beside the program, and types.txt stays in place throughout, so its
// presence does not make up for a missing objects list.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpConfigError,
    ::testing::Values(
        StartUpCase{"NoIni", [](FormTest& t) { fs::remove(t.dir / "Tovrel.ini"); }},
        StartUpCase{"IniIsAFolder",
                    [](FormTest& t) {
                        fs::remove(t.dir / "Tovrel.ini");
                        fs::create_directory(t.dir / "Tovrel.ini");
                    }},
        StartUpCase{"IniOnlyInTheProgramsFolder",
                    [](FormTest& t) { fs::rename(t.dir / "Tovrel.ini", t.dir / "exe/Tovrel.ini"); }},
        StartUpCase{"IniCannotBeLoaded",
                    [](FormTest& t) {
                        // Grows the file to one byte past the limit: it is there, but loading it
                        // is refused.
                        fs::resize_file(t.dir / "Tovrel.ini", TMemIniFile::kMaxFileSize + 1);
                    }},
        StartUpCase{"NoOptionsSection", [](FormTest& t) { t.WriteIni("[other]\r\nobjectslist=objects.txt\r\n"); }},
        StartUpCase{"EmptyOptionsSection", [](FormTest& t) { t.WriteIni("[options]\r\n;objectslist=objects.txt\r\n"); }},
        StartUpCase{"NoObjectsListTypesListThere", [](FormTest& t) { fs::remove(t.dir / "objects.txt"); }},
        StartUpCase{"ObjectsListIsAFolder",
                    [](FormTest& t) {
                        fs::remove(t.dir / "objects.txt");
                        fs::create_directory(t.dir / "objects.txt");
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormTest, MissingTypesListIsNoErrorAndNamesNoTypes) {
    fs::remove(dir / "types.txt");
    form.FormCreate();
    EXPECT_EQ(frontEnd.Caption(), "Tovrel");
    // "ChooseList" and the three jobs, as this test writes no list file.
    EXPECT_EQ(frontEnd.entries.size(), 4u);
    // Without the list the names stay empty; they do not fall back to the type's number as they do
    // when the list exists but leaves a type out.
    for (const std::string& name : form.State().TypeNames) EXPECT_EQ(name, "");
}

// A list that exists but cannot be opened: the open error ends the start-up
// where it stands; the window keeps its design caption and "ChooseList" alone.
TEST_F(FormTest, UnreadableListEndsStartUpInTheErrorBox) {
    for (const char* list : {"objects.txt", "types.txt"}) {
        SCOPED_TRACE(list);
        // Each turn gets a fresh folder, so the file spoiled in the first turn is whole in the
        // second. The inner folder change ends before this folder is removed.
        tt::TempDir other;
        tt::ScopedCurrentDir there(other.Path());
        tt::WriteFileText(other / "Tovrel.ini", "[options]\r\nobjectslist=objects.txt\r\nobjectstypeslist=types.txt\r\n");
        tt::WriteFileText(other / "objects.txt", "1\r\na.def\r\n");
        tt::WriteFileText(other / "types.txt", "1\tx\r\n");
        // A size over the limit fails the same way for every user, whereas taking away read
        // permission would not stop root.
        fs::resize_file(other / list, kMaxObjectListFileSize + 1);
        FakeFrontEnd box;
        UformTovrel window(box, other / "exe/tovrel");
        window.FormCreate();
        const std::string message =
            "Cannot open file \"" + platform::FullPath(other / list) + "\". " + tt::ErrorText(tt::kFileTooLarge);
        // The box is the whole log: the lists are read before the title or a caption is set, so
        // the failure comes ahead of both.
        EXPECT_EQ(box.log, Strings{"errorbox:" + ErrorBoxText(message)});
        EXPECT_EQ(box.Caption(), "Tovrel");
        EXPECT_EQ(box.entries, Strings{"ChooseList"});
        EXPECT_EQ(window.State().ObjectsCount, 0);  // the types list is read first
    }
}

TEST_F(FormTest, ExeFolderIsTheFolderPartCutTo255) {
    // This folder part is 302 characters long. Cut to 255 it is "/" and 254 times "f", so the
    // stored folder then has no "/" at its end.
    const std::string longFolder = "/" + std::string(300, 'f') + "/";
    for (const auto& [program, folder] :
         std::vector<std::pair<std::string, std::string>>{{"/opt/tovrel/bin/tovrel", "/opt/tovrel/bin/"},
                                                          {"/root/given/", "/root/given/"},
                                                          {longFolder + "tovrel", longFolder.substr(0, 255)}}) {
        FakeFrontEnd other;
        UformTovrel window(other, program);
        window.FormCreate();
        EXPECT_EQ(window.State().ExeFolder, folder);
    }
}

// ------------------------------------------------- exceptions at the boundary

struct FaultCase {
    const char* name;
    // Throws the exception under test; box is the text expected for it, full stop included.
    std::function<void()> raise;
    std::string box;
};

class ForeignFaults : public FormTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ForeignFaults, BecomeTheErrorBoxAtStartUpAndAtStart) {
    fs::create_directory(dir / "exe/lists/d.sll");  // a list that is a folder: Start shows the file error
    // Throws at two points: while start-up adds its third job, and when Start sets the file error
    // caption. GetParam is static, so the lambda needs no capture.
    frontEnd.fault = [](const std::string& call, const std::string& argument) {
        if ((call == "entry" && argument == "WholeH3bitmaplod") || argument == "Tovrel - file error!")
            GetParam().raise();
    };
    form.FormCreate();
    EXPECT_EQ(frontEnd.errorBoxes, Strings{GetParam().box});
    // The call for "WholeH3bitmaplod" threw, so the entries end with the one before it.
    EXPECT_EQ(frontEnd.entries, (Strings{"ChooseList", "Mapobjects", "WholeH3spritelod"}));
    // Start-up broke off before the list entries were added, but the list names were already in
    // the state, so 4 still means list 0, the folder "d.sll".
    form.CBlistsChange(4);
    form.BstartClick();
    EXPECT_EQ(frontEnd.errorBoxes, (Strings{GetParam().box, GetParam().box}));
}

// The four ways an exception can arrive: bad_alloc with a text of its own, a standard exception
// and one of the program's with their messages, and a thrown int, which carries no message at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignFaults,
    ::testing::Values(FaultCase{"OutOfMemory", [] { throw std::bad_alloc(); }, "Out of memory."},
                      FaultCase{"StandardException", [] { throw std::runtime_error("went wrong"); }, "went wrong."},
                      FaultCase{"ProgramException", [] { throw EFOpenError("/x", "Permission denied"); },
                                "Cannot open file \"/x\". Permission denied."},
                      FaultCase{"AnythingElse", [] { throw 42; }, "Unknown exception."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ErrorBoxText, FullStopWhenTheLastCharacterSortsAfterIt) {
    // The last character is compared with the full stop, 0x2E, as an unsigned byte. ")" is 0x29
    // and "-" is 0x2D, so nothing is added; "/" is 0x2F and "0" is 0x30, so a stop follows. The
    // byte 0xE9 counts as 233, where a signed char would be negative and get none.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", ""},
        {"Def file is invalid", "Def file is invalid."},
        {"ends.", "ends."},
        {"List index out of bounds (7)", "List index out of bounds (7)"},
        {"dash-", "dash-"},
        {"slash/", "slash/."},
        {"digit 0", "digit 0."},
        {"line\r\n", "line\r\n"},
        {"high \xe9", "high \xe9."},
        {"System Error.  Code: 5.\r\nAccess is denied", "System Error.  Code: 5.\r\nAccess is denied."}};
    for (const auto& [message, box] : cases) EXPECT_EQ(ErrorBoxText(message), box) << message;
}

// ---------------------------------------------------------- choosing an entry

TEST_F(FormTest, ChoosingSetsSelectedItemIn16BitsAndTheCaptionBack) {
    // Without the ini the caption becomes the config error, which gives the first choice something
    // to set back.
    fs::remove(dir / "Tovrel.ini");
    form.FormCreate();
    ASSERT_EQ(frontEnd.Caption(), "Tovrel - config error!");
    // The index is kept modulo 65536: 70000 - 65536 = 4464, and -1 becomes 65535.
    for (const auto& [index, selected] : std::vector<std::pair<int, uint16_t>>{{0, 0}, {3, 3}, {70000, 4464}, {-1, 65535}}) {
        const size_t before = frontEnd.log.size();
        form.CBlistsChange(index);
        EXPECT_EQ(form.State().SelectedItem, selected);
        EXPECT_EQ(frontEnd.LogFrom(before), Strings{"caption:Tovrel"});
    }
}

// ------------------------------------------------------------------- Start

TEST(ListKindOf, ByTheLastThreeCharactersLetterCaseSignificant) {
    // No dot is needed, so "sll" alone is a sprite list. Names under three characters have no
    // kind, and a space at the end shifts the last three to "ll ".
    const std::vector<std::pair<std::string, ListKind>> cases{
        {"towns.sll", ListKind::Sprites}, {"towns.bll", ListKind::Bitmaps}, {"sll", ListKind::Sprites},
        {"bll", ListKind::Bitmaps},       {".sll", ListKind::Sprites},      {"a.SLL", ListKind::None},
        {"a.Sll", ListKind::None},        {"a.slL", ListKind::None},        {"a.BLL", ListKind::None},
        {"a.xll", ListKind::None},        {"a.ll", ListKind::None},         {"ll", ListKind::None},
        {"l", ListKind::None},            {"", ListKind::None},             {"a.sll ", ListKind::None}};
    for (const auto& [name, kind] : cases) EXPECT_EQ(ListKindOf(name), kind) << "'" << name << "'";
}

TEST_F(FormTest, StartBeforeAnyChoiceAndOnChooseListDoesNothing) {
    WriteList("s.sll");
    form.FormCreate();
    const size_t before = frontEnd.log.size();
    form.BstartClick();
    EXPECT_EQ(frontEnd.LogFrom(before), Strings{});
    EXPECT_EQ(ChooseAndStart(0), Strings{});
    // An empty log could also come from a job that ran without telling the front end, so the
    // output folder is checked too.
    EXPECT_FALSE(tt::PathExists(dir / "exe/h3sprite"));
}

// Without archives each job shows its own "cannot open" caption, which tells
// which job Start ran.
TEST_F(FormTest, StartRunsTheJobOfTheEntry) {
    WriteList("s.sll");
    WriteList("i.bll");
    WriteList("u.SLL");
    WriteList("x.ll");
    form.FormCreate();
    // The captions differ by the dash: sprite jobs give "Tovrel LOD error", bitmap jobs "Tovrel -
    // LOD error". A whole archive and a list of the same kind give the same one.
    EXPECT_EQ(ChooseAndStart(2), Strings{"caption:Tovrel LOD error"});
    EXPECT_EQ(ChooseAndStart(3), Strings{"caption:Tovrel - LOD error"});
    EXPECT_EQ(ChooseAndStart(EntryOf("s.sll")), Strings{"caption:Tovrel LOD error"});
    EXPECT_EQ(ChooseAndStart(EntryOf("i.bll")), Strings{"caption:Tovrel - LOD error"});
    EXPECT_EQ(ChooseAndStart(EntryOf("u.SLL")), Strings{});  // offered, but runs nothing
    EXPECT_EQ(ChooseAndStart(EntryOf("x.ll")), Strings{});
    // The number of entries is one past the last index.
    EXPECT_EQ(ChooseAndStart(static_cast<int>(frontEnd.entries.size())), Strings{});  // no such entry
    EXPECT_FALSE(tt::PathExists(dir / "exe/h3sprite"));
    EXPECT_FALSE(tt::PathExists(dir / "exe/s"));
}

TEST_F(FormTest, MapObjectsExceptionGoesToTheErrorBoxAndStartWorksAgain) {
    // An archive without entries does open, so the job gets past the LOD error and fails later,
    // while working on the objects.
    writers::WriteLod(dir / "game/data/h3sprite.lod", {});
    form.FormCreate();
    // The second run shows that the exception left nothing behind that keeps Start from working.
    for (int run = 0; run < 2; ++run) {
        const Strings told = ChooseAndStart(1);
        ASSERT_EQ(told.size(), 1u);
        // rfind from position 0 tests for a prefix; the index in the brackets is left open.
        EXPECT_EQ(told[0].rfind("errorbox:List index out of bounds (", 0), 0u) << told[0];
        EXPECT_EQ(frontEnd.Caption(), "Tovrel");
    }
    EXPECT_EQ(ChooseAndStart(3), Strings{"caption:Tovrel - LOD error"});
}

TEST_F(FormTest, VanishedListIsAFileErrorUntilItComesBack) {
    WriteList("s.sll");
    form.FormCreate();
    // Entry 0 is "ChooseList" and 1 to 3 are the jobs, so the lists begin at 4.
    ASSERT_EQ(EntryOf("s.sll"), 4);  // list 0 is entry 4
    fs::remove(dir / "exe/lists/s.sll");
    EXPECT_EQ(ChooseAndStart(4), Strings{"caption:Tovrel - file error!"});
    WriteList("s.sll");
    // With the list readable again Start gets as far as the missing archive. The file is thus read
    // at each Start, not kept from start-up.
    EXPECT_EQ(ChooseAndStart(4), Strings{"caption:Tovrel LOD error"});
}

TEST_F(FormTest, ListThatIsAFolderIsAFileError) {
    // The scan goes by name and offers a folder as well; the error comes when Start tries to read
    // it.
    fs::create_directory(dir / "exe/lists/d.sll");
    form.FormCreate();
    EXPECT_EQ(ChooseAndStart(EntryOf("d.sll")), Strings{"caption:Tovrel - file error!"});
}

// ------------------------------------------------------------ close prompt

TEST(ClosePrompt, TwoLinesSeparatedByOneCr) {
    const std::string text = ClosePromptText();
    EXPECT_EQ(text, std::string("Tovrel v0.1.1.00, ") + TOVREL_AUTHOR_CREDIT + "\rWish to visit " +
                        TOVREL_WEB_ADDRESS + " and get info or updates? ");
    // Holds the credit and the address to contain no line break of their own, which the comparison
    // above would let through.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 1);
    EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST(ClosePrompt, TheThreeAnswers) {
    const std::string ask = "ask:" + ClosePromptText();
    const std::string open = std::string("open:") + TOVREL_WEB_ADDRESS;
    // Yes opens the address and closes, No just closes, and Cancel keeps the window. The log also
    // fixes the order, the question before the address.
    for (const auto& [answer, closes, log] : std::vector<std::tuple<CloseAnswer, bool, Strings>>{
             {CloseAnswer::Yes, true, {ask, open}}, {CloseAnswer::No, true, {ask}}, {CloseAnswer::Cancel, false, {ask}}}) {
        FakeFrontEnd frontEnd;
        frontEnd.answer = answer;
        // FormCreate is not called: the close prompt does not depend on start-up.
        UformTovrel form(frontEnd, "/opt/tovrel/tovrel");
        EXPECT_EQ(form.FormClose(), closes);
        EXPECT_EQ(frontEnd.log, log);
    }
}

TEST(ClosePrompt, BrowserFailureIsNotExamined) {
    FakeFrontEnd frontEnd;
    frontEnd.answer = CloseAnswer::Yes;
    // Throws for "open" alone, so the question is still answered with Yes. The window must then
    // close with no error box, unlike exceptions at start-up and at Start, which end in one.
    frontEnd.fault = [](const std::string& call, const std::string&) {
        if (call == "open") throw std::runtime_error("no browser");
    };
    UformTovrel form(frontEnd, "/opt/tovrel/tovrel");
    EXPECT_TRUE(form.FormClose());
    EXPECT_EQ(frontEnd.errorBoxes, Strings{});
}

}  // namespace
}  // namespace tovrel
