// The window's first start without Tovrel.ini, through a front end that
// answers the folder dialog as the test says: a folder taken (Tovrel.ini
// written as tovrel-cli --init writes it, and start-up goes on with it),
// Cancel (start-up exactly as before), folders that --init refuses (its
// message in the error box, then the dialog again) and a current folder where
// nothing can be written.
#include "app/firstrun.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/configuration.h"
#include "app/initconfig.h"
#include "app/uformtovrel.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "support/game_support.h"
#include "support/os_errors.h"
#include "support/test_support.h"

namespace tovrel {
namespace {

namespace fs = std::filesystem;
namespace tt = tovrel::testing;
using Strings = std::vector<std::string>;

constexpr const char* kConfigError = "Tovrel - config error!";

// Records every call in order as "call:argument". Without answers it asks
// nobody, as the command line does; with answers, each dialog takes the next
// one (none: Cancel), and Cancel once they are used up.
class FolderAnsweringFrontEnd : public FrontEnd {
public:
    explicit FolderAnsweringFrontEnd(std::optional<std::deque<std::optional<std::string>>> answers = std::nullopt)
        : answers_(std::move(answers)) {}

    void SetCaption(const std::string& caption) override {
        log.push_back("caption:" + caption);
        caption_ = caption;
    }
    std::string Caption() const override { return caption_; }
    void SetApplicationTitle(const std::string& title) override { log.push_back("title:" + title); }
    void AddEntry(const std::string& text) override { log.push_back("entry:" + text); }
    void ShowErrorBox(const std::string& text) override { log.push_back("errorbox:" + text); }
    CloseAnswer AskClose(const std::string&) override { return CloseAnswer::No; }
    void OpenWebAddress(const std::string& address) override { log.push_back("open:" + address); }
    void Report(const Diagnostic& d) override {
        static const char* const kLevels[] = {"note:", "warning:", "error:"};
        log.push_back(kLevels[static_cast<int>(d.Level)] + d.Text);
    }
    std::optional<std::string> AskForFolder(const std::string& title) override {
        if (!answers_) return FrontEnd::AskForFolder(title);
        log.push_back("ask:" + title);
        if (answers_->empty()) return std::nullopt;
        std::optional<std::string> answer = answers_->front();
        answers_->pop_front();
        return answer;
    }

    // The log without the lines that begin with prefix.
    Strings LogWithout(const std::string& prefix) const {
        Strings kept;
        for (const std::string& line : log)
            if (!line.starts_with(prefix)) kept.push_back(line);
        return kept;
    }
    Strings Lines(const std::string& prefix) const {
        Strings kept;
        for (const std::string& line : log)
            if (line.starts_with(prefix)) kept.push_back(line.substr(prefix.size()));
        return kept;
    }

    Strings log;

private:
    std::optional<std::deque<std::optional<std::string>>> answers_;
    std::string caption_ = "Tovrel";
};

using Answers = std::deque<std::optional<std::string>>;

// A scratch folder: the current folder "run/" (where start-up looks for
// Tovrel.ini), the program in "exe/", and a game folder with blanks and mixed
// case, "Games/My Game/Data/" with both archives.
class FirstRunTest : public ::testing::Test {
protected:
    FirstRunTest() {
        fs::create_directories(run);
        fs::create_directories(dir / "exe");
        tt::WriteGame(game, "Data", "GameSprites.LOD", "gameBITMAPS.lod");
    }

    // Start-up of the window in run/ with these answers; returns its log.
    Strings StartUp(FolderAnsweringFrontEnd& frontEnd) {
        tt::ScopedCurrentDir here(run);
        form.emplace(frontEnd, program);
        form->FormCreate();
        return frontEnd.log;
    }

    tt::TempDir dir;
    std::string run = dir / "run/";
    // The current folder as messages name it.
    std::string shown = tt::OsPath(dir / "run");
    std::string program = dir / "exe/tovrel";
    std::string game = dir / "Games/My Game";
    std::optional<UformTovrel> form;
};

// The start-up of today without Tovrel.ini: the configuration error, its
// explanation, no entry.
Strings ConfigErrorLog(const std::string& explanation) {
    return {"title:Tovrel", "caption:Tovrel", std::string("caption:") + kConfigError, "error:" + explanation};
}

std::string MissingIniExplanation(const std::string& currentFolder) {
    return "Tovrel.ini is missing from the current folder \"" + currentFolder +
           "\": start Tovrel from the folder that holds it, or write one there with tovrel-cli --init GAMEFOLDER";
}

TEST_F(FirstRunTest, FolderChosenWritesTovrelIniAsInitDoesAndStartsWithIt) {
    FolderAnsweringFrontEnd frontEnd(Answers{game});
    StartUp(frontEnd);

    EXPECT_EQ(frontEnd.Lines("ask:"), Strings{kGameFolderDialogTitle});
    EXPECT_EQ(frontEnd.Lines("errorbox:"), Strings{});
    // The same files as tovrel-cli --init with the same folder, in a folder of its own.
    tt::TempDir other;
    fs::create_directories(other / "run");
    fs::create_directories(other / "exe");
    InitResult init;
    {
        tt::ScopedCurrentDir there(other / "run/");
        init = InitConfiguration(game, other / "exe/tovrel");
    }
    ASSERT_EQ(init.Outcome, InitOutcome::Written) << init.Problem;
    EXPECT_EQ(tt::ReadText(run + "Tovrel.ini"), tt::ReadText(other / "run/Tovrel.ini"));
    EXPECT_EQ(tt::ListTree(run), tt::ListTree(other / "run/"));
    EXPECT_EQ(tt::ListTree(run), (Strings{"Tovrel.ini", "objects.txt", "objtypes.txt"}));
    EXPECT_TRUE(fs::is_directory(dir / "exe/lists"));
    // What --init said, as notes.
    const Strings notes = frontEnd.Lines("note:");
    ASSERT_EQ(notes.size(), init.Done.size());
    EXPECT_EQ(notes[0], "wrote " + tt::OsPath(run + "Tovrel.ini") + ": game folder " + game +
                            ", sprite archive GameSprites.LOD, bitmap archive gameBITMAPS.lod");

    // Then the start-up of a ready window.
    EXPECT_EQ(frontEnd.LogWithout("note:"),
              (Strings{"ask:" + std::string(kGameFolderDialogTitle), "title:Tovrel", "caption:Tovrel",
                       "entry:Mapobjects", "entry:WholeH3spritelod", "entry:WholeH3bitmaplod"}));
    EXPECT_EQ(form->Outcome(), RunOutcome::Done);
    EXPECT_TRUE(form->State().ConfigOk && form->State().ListsOk);
    EXPECT_EQ(form->State().H3Path, game + "\\");
    EXPECT_EQ(form->State().ListsDir, dir / "exe/lists\\");
    tt::ScopedCurrentDir here(run);
    form->CBlistsChange(2);
    form->BstartClick();
    EXPECT_EQ(frontEnd.Caption(), "Tovrel - done !");
    EXPECT_TRUE(tt::PathExists(dir / "exe/GameSprites/circle/circle0.bmp"));
}

// Cancel: exactly the start-up of a front end that asks nobody, which is the
// start-up of today; nothing is written.
TEST_F(FirstRunTest, CancelLeavesTheStartUpAsItWas) {
    FolderAnsweringFrontEnd asksNobody;
    const Strings before = StartUp(asksNobody);
    EXPECT_EQ(before, ConfigErrorLog(MissingIniExplanation(shown)));
    const ProgramState old = form->State();

    FolderAnsweringFrontEnd cancels(Answers{std::nullopt});
    StartUp(cancels);
    EXPECT_EQ(cancels.log.front(), "ask:" + std::string(kGameFolderDialogTitle));
    EXPECT_EQ(cancels.LogWithout("ask:"), before);
    EXPECT_EQ(cancels.Lines("ask:").size(), 1u);
    EXPECT_EQ(form->Outcome(), RunOutcome::ConfigError);
    EXPECT_EQ(form->State().ConfigProblem, old.ConfigProblem);
    EXPECT_FALSE(form->State().ConfigOk);
    EXPECT_EQ(tt::ListTree(run), Strings{});
    EXPECT_FALSE(tt::PathExists(dir / "exe/lists"));
    // Start does nothing.
    const size_t calls = cancels.log.size();
    form->BstartClick();
    EXPECT_EQ(cancels.log.size(), calls);
}

// Where start-up finds a configuration, or something --init would not write
// over, nobody is asked and start-up is as before.
struct ThereCase {
    const char* name;
    std::function<void(const std::string& run)> make;
    std::string caption;
};

class FirstRunNotNeeded : public FirstRunTest, public ::testing::WithParamInterface<ThereCase> {};

TEST_P(FirstRunNotNeeded, AsksNobody) {
    GetParam().make(run);
    FolderAnsweringFrontEnd asksNobody;
    const Strings before = StartUp(asksNobody);
    FolderAnsweringFrontEnd wouldAnswer(Answers{game});
    EXPECT_EQ(StartUp(wouldAnswer), before);
    EXPECT_EQ(wouldAnswer.Caption(), GetParam().caption);
    EXPECT_FALSE(tt::PathExists(run + "objtypes.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstRunNotNeeded,
    ::testing::Values(ThereCase{"TovrelIniThere",
                                [](const std::string& run) {
                                    tt::WriteFileText(run + "Tovrel.ini", "[options]\r\nobjectslist=objects.txt\r\n");
                                    tt::WriteFileText(run + "objects.txt", "0\r\n");
                                },
                                "Tovrel"},
                      ThereCase{"TovrelIniThereAndBroken",
                                [](const std::string& run) { tt::WriteFileText(run + "Tovrel.ini", "[other]\r\n"); },
                                kConfigError},
                      ThereCase{"TovrelIniInOtherLetterCase",
                                [](const std::string& run) {
                                    tt::WriteFileText(run + "TOVREL.INI", "[options]\r\nobjectslist=objects.txt\r\n");
                                    tt::WriteFileText(run + "objects.txt", "0\r\n");
                                },
                                "Tovrel"},
                      ThereCase{"FolderNamedTovrelIni",
                                [](const std::string& run) { fs::create_directories(run + "Tovrel.ini"); },
                                kConfigError}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder that --init refuses: its message in the error box, then the
// dialog again; Cancel then gives the start-up of today, and nothing is written.
struct RefusedCase {
    const char* name;
    std::function<std::string(const std::string& dir)> make;  // makes the folder, returns it
    std::function<std::string(const std::string& folder)> message;
};

class FirstRunRefused : public FirstRunTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(FirstRunRefused, ShowsInitsMessageAndAsksAgain) {
    const std::string folder = GetParam().make(dir / "");
    FolderAnsweringFrontEnd frontEnd(Answers{folder, std::nullopt});
    StartUp(frontEnd);
    const std::string ask = "ask:" + std::string(kGameFolderDialogTitle);
    Strings expected{ask, "errorbox:" + ErrorBoxText(GetParam().message(folder)), ask};
    for (const std::string& line : ConfigErrorLog(MissingIniExplanation(shown))) expected.push_back(line);
    EXPECT_EQ(frontEnd.log, expected);
    EXPECT_EQ(form->Outcome(), RunOutcome::ConfigError);
    EXPECT_EQ(tt::ListTree(run), Strings{});
    EXPECT_FALSE(tt::PathExists(dir / "exe/lists"));

    // The message is --init's own.
    tt::ScopedCurrentDir here(run);
    EXPECT_EQ(InitConfiguration(folder, program).Problem, GetParam().message(folder));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstRunRefused,
    ::testing::Values(
        RefusedCase{"DataFolderWithoutArchives",
                    [](const std::string& dir) {
                        fs::create_directories(dir + "Bare Game/data");
                        tt::WriteFileText(dir + "Bare Game/data/readme.txt", "x");
                        tt::WriteFileText(dir + "Bare Game/data/sprites.lod.bak", "x");
                        return dir + "Bare Game";
                    },
                    [](const std::string& folder) {
                        return "the data folder " + tt::OsPath(folder + "/data/") +
                               " holds no archive (no file ending in .lod)";
                    }},
        RefusedCase{"NoDataFolder",
                    [](const std::string& dir) {
                        fs::create_directories(dir + "Games/My Game/Data/sub");
                        return dir + "Games/My Game/Data";  // the data folder itself, a usual slip
                    },
                    [](const std::string& folder) {
                        return "the game folder " + tt::OsPath(folder + "/") +
                               " has no data folder; give the folder that holds it";
                    }},
        RefusedCase{"FolderThatIsNotThere",  // removed while the dialog was open
                    [](const std::string& dir) { return dir + "Gone"; },
                    [](const std::string& folder) { return "there is no folder " + tt::OsPath(folder + "/"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The second chance taken: a folder without archives, then the game folder.
TEST_F(FirstRunTest, AnotherFolderAfterARefusalIsTaken) {
    fs::create_directories(dir / "Empty/data");
    FolderAnsweringFrontEnd frontEnd(Answers{dir / "Empty", game});
    StartUp(frontEnd);
    EXPECT_EQ(frontEnd.Lines("ask:").size(), 2u);
    ASSERT_EQ(frontEnd.Lines("errorbox:").size(), 1u);
    EXPECT_TRUE(frontEnd.Lines("errorbox:")[0].ends_with(" holds no archive (no file ending in .lod)"));
    EXPECT_EQ(frontEnd.Lines("error:"), Strings{});
    EXPECT_EQ(frontEnd.Caption(), "Tovrel");
    EXPECT_EQ(frontEnd.Lines("entry:"), (Strings{"Mapobjects", "WholeH3spritelod", "WholeH3bitmaplod"}));
    EXPECT_TRUE(tt::ReadText(run + "Tovrel.ini").find("h3path=" + game + "\r\n") != std::string::npos);
}

// Nothing can be written where start-up looks: --init's message in the error
// box, no second dialog (no other folder would help), then the configuration
// error, explained with what to do.
struct NotWrittenCase {
    const char* name;
    platform::FaultPoint point;
    std::string problemStart;
};

class FirstRunNotWritten : public FirstRunTest, public ::testing::WithParamInterface<NotWrittenCase> {};

TEST_P(FirstRunNotWritten, SaysWhyOnceAndGivesTheConfigError) {
    FolderAnsweringFrontEnd frontEnd(Answers{game, game});
    {
        platform::ScopedFault fault({GetParam().point, 0, -1, tt::kAccessDenied});
        StartUp(frontEnd);
    }
    const Strings boxes = frontEnd.Lines("errorbox:");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].starts_with(GetParam().problemStart)) << boxes[0];
    EXPECT_EQ(frontEnd.Lines("ask:").size(), 1u);
    EXPECT_EQ(frontEnd.Caption(), kConfigError);
    EXPECT_EQ(form->Outcome(), RunOutcome::ConfigError);
    const std::string problem = boxes[0].substr(0, boxes[0].size() - 1);  // less the full stop
    EXPECT_EQ(frontEnd.Lines("error:"),
              Strings{"Tovrel.ini is missing from the current folder \"" + shown + "\" and could not be written there (" +
                      problem + "): start Tovrel from a folder you may write to, where it keeps Tovrel.ini and the object lists"});
    EXPECT_FALSE(tt::PathExists(run + "Tovrel.ini"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstRunNotWritten,
    ::testing::Values(NotWrittenCase{"ListsFolder", platform::FaultPoint::CreateFolder, "cannot create the lists folder "},
                      NotWrittenCase{"ObjectsList", platform::FaultPoint::Open, "cannot create objects.txt: "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovrel
