// PNG files encoded on a second thread give what one thread gives: the same
// files with the same bytes, and the same captions, progress, warnings and
// errors in the same order, for every job and output setting, over the demo
// (and, on request, the realistic benchmark installation), and when writing
// fails at any file or folder, or a sprite in the middle is damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/configuration.h"
#include "app/objectlists.h"
#include "app/programstate.h"
#include "common/exceptions.h"
#include "jobs/exportjobs.h"
#include "platform/faults.h"
#include "support/jobs_support.h"
#include "support/process.h"
#include "support/test_support.h"
#include "writers/defwriter.h"
#include "writers/lodwriter.h"

#if defined(TOVREL_MKDEMO_PATH)

namespace tovrel {
namespace {

namespace fs = std::filesystem;
namespace tt = tovrel::testing;

// Everything a job shows, in order.
class EventLog final : public JobReporter {
public:
    void SetCaption(const std::string& caption) override { events.push_back("caption: " + caption); }
    void ShowProgress(const std::string& line) override { events.push_back("progress: " + line); }
    void Report(const Diagnostic& d) override {
        const char* level = d.Level == DiagnosticLevel::Error ? "error: " : d.Level == DiagnosticLevel::Warning ? "warning: " : "note: ";
        events.push_back(level + d.Text + " x" + std::to_string(d.Count) + " " + d.Unit);
    }
    std::vector<std::string> events;
};

// The output root's files (bytes) and folders (empty), but the lists.
using Tree = std::map<std::string, std::vector<uint8_t>>;
Tree Snapshot(const std::string& root) {
    Tree tree;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(e.path(), root).generic_string();
        if (rel == "lists" || rel.starts_with("lists/")) continue;
        tree[rel + (e.is_directory() ? "/" : "")] = e.is_directory() ? std::vector<uint8_t>{} : tt::ReadFileBytes(e.path().string());
    }
    return tree;
}
void ClearOutputs(const std::string& root) {
    for (const auto& e : fs::directory_iterator(root))
        if (e.path().filename() != "lists") fs::remove_all(e.path());
}

// A job of an installation: its entry's work, by list number.
enum class Job { SpriteArchive, SpriteList, BitmapArchive, BitmapList, MapObjects };
const char* JobName(Job job) {
    switch (job) {
        case Job::SpriteArchive: return "sprite archive";
        case Job::SpriteList: return "sprite list";
        case Job::BitmapArchive: return "bitmap archive";
        case Job::BitmapList: return "bitmap list";
        case Job::MapObjects: return "map objects";
    }
    return "";
}

struct Outcome {
    JobOutcome outcome = JobOutcome::Done;
    std::vector<std::string> events;
    Tree tree;
    int64_t injected = 0;
};

// An installation in `folder` (Tovrel.ini, game, object lists, lists in
// output/lists) and the settings read from it, output root output/.
class Installed {
public:
    explicit Installed(const std::string& folder) : folder_(folder) {
        tt::ScopedCurrentDir here(folder_);
        state_.ExeFolder = folder_ + "output/";
        LoadConfiguration(state_);
        ScanListsDir(state_);
        LoadObjectsTypesList(state_);
        LoadObjectsList(state_);
    }
    ProgramState& State() { return state_; }

    // Runs the job into an emptied root; a fault, when given, is installed
    // for it; a blocked file, when given, is a folder of that name (relative
    // to the root), so that the file cannot be created.
    Outcome Run(Job job, bool ahead, const platform::Fault* fault = nullptr, const std::string& blocked = {}) {
        tt::ScopedCurrentDir here(folder_);
        ClearOutputs(state_.ExeFolder);
        if (!blocked.empty()) fs::create_directories(state_.ExeFolder + blocked);
        state_.EncodeAhead = ahead;
        EventLog log;
        Outcome result;
        {
            std::optional<platform::ScopedFault> injected;
            if (fault) injected.emplace(*fault);
            try {
                result.outcome = RunJob(job, log);
            } catch (const Exception& e) {  // the map objects job passes its errors on
                log.events.push_back("raised: " + e.Message());
                result.outcome = JobOutcome::Failed;
            }
            if (injected) result.injected = injected->Injected();
        }
        result.events = std::move(log.events);
        result.tree = Snapshot(state_.ExeFolder);
        return result;
    }

    // Whether the installation has what the job needs (a list of its kind).
    bool Offers(Job job) const {
        return (job != Job::SpriteList || ListOf(".sll")) && (job != Job::BitmapList || ListOf(".bll"));
    }

private:
    std::optional<uint16_t> ListOf(const char* suffix) const {
        for (size_t i = 0; i < state_.ListFileNames.size(); ++i)
            if (state_.ListFileNames[i].ends_with(suffix)) return static_cast<uint16_t>(i);
        return std::nullopt;
    }
    JobOutcome RunJob(Job job, JobReporter& log) {
        switch (job) {
            case Job::SpriteArchive: return ExportSpriteLod(state_, log, WholeSpriteArchive);
            case Job::SpriteList: return ExportSpriteLod(state_, log, *ListOf(".sll"));
            case Job::BitmapArchive: return ExportBitmapLod(state_, log, WholeBitmapArchive);
            case Job::BitmapList: return ExportBitmapLod(state_, log, *ListOf(".bll"));
            case Job::MapObjects: return ExportMapObjects(state_, log);
        }
        return JobOutcome::Failed;
    }

    std::string folder_;
    ProgramState state_;
};

void ExpectSame(const Outcome& one, const Outcome& ahead) {
    EXPECT_EQ(one.outcome, ahead.outcome);
    EXPECT_EQ(one.events, ahead.events);
    EXPECT_EQ(one.injected, ahead.injected);
    ASSERT_EQ(one.tree.size(), ahead.tree.size());
    for (auto a = one.tree.begin(), b = ahead.tree.begin(); a != one.tree.end(); ++a, ++b) {
        EXPECT_EQ(a->first, b->first);
        EXPECT_TRUE(a->second == b->second) << a->first;
    }
}

// The output settings compared: PNG alone, and with every extra file.
struct Extras {
    const char* name;
    bool all;
};

void Configure(ProgramState& state, bool all) {
    state.Format = OutputFormat::Png;
    state.Sheets = state.Previews = state.Manifest = state.Gallery = all;
}

struct Installation {
    const char* name;
    const char* program;  // writes it into the folder given last
    std::vector<std::string> args;
    const char* optIn;    // an environment variable that must be set to run it, or nullptr
    friend void PrintTo(const Installation& in, std::ostream* os) { *os << in.name; }
};

class EncodeAheadInstallations : public ::testing::TestWithParam<Installation> {};

TEST_P(EncodeAheadInstallations, GiveTheFilesAndMessagesOfOneThread) {
    const Installation& in = GetParam();
    if (in.optIn && !std::getenv(in.optIn)) GTEST_SKIP() << "set " << in.optIn << "=1 to run it";
    tt::TempDir dir;
    fs::create_directories(dir / "scratch");
    std::vector<std::string> args = in.args;
    args.push_back("inst");
    const tt::ProgramRun made = tt::RunProgram(dir.Path(), in.program, args, dir / "scratch/");
    ASSERT_EQ(made.status, 0) << made.err;
    fs::create_directories(dir / "inst/output/lists");
    Installed inst(dir / "inst/");
    for (bool all : {false, true}) {
        Configure(inst.State(), all);
        for (Job job : {Job::SpriteArchive, Job::SpriteList, Job::BitmapArchive, Job::BitmapList, Job::MapObjects}) {
            if (!inst.Offers(job)) continue;  // the realistic installation has no lists
            SCOPED_TRACE(std::string(JobName(job)) + (all ? ", every extra file" : ", PNG alone"));
            const Outcome one = inst.Run(job, false);
            ExpectSame(one, inst.Run(job, true));
            EXPECT_NE(one.outcome, JobOutcome::Failed);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Installations, EncodeAheadInstallations,
    ::testing::Values(Installation{"Demo", TOVREL_MKDEMO_PATH, {}, nullptr}
#ifdef TOVREL_MKBENCH_PATH
                      ,
                      Installation{"Realistic", TOVREL_MKBENCH_PATH, {"--realistic"}, "TOVREL_ENCODEAHEAD_REALISTIC"}
#endif
                      ),
    [](const ::testing::TestParamInfo<Installation>& info) { return std::string(info.param.name); });

// Writing fails at the n-th write or folder made (n from the first to past
// the last), a file cannot be created (a folder in its place), or a damaged
// sprite lies between whole ones: the run stops, or skips, at the same file,
// with the same messages. (Opens and closes are not counted: the archive is
// read ahead of the files written, so their calls interleave differently.)
TEST(EncodeAheadFailures, StopWhereOneThreadStops) {
    tt::TempDir dir;
    fs::create_directories(dir / "scratch");
    const tt::ProgramRun made = tt::RunProgram(dir.Path(), TOVREL_MKDEMO_PATH, {"inst"}, dir / "scratch/");
    ASSERT_EQ(made.status, 0) << made.err;
    fs::create_directories(dir / "inst/output/lists");
    Installed inst(dir / "inst/");
    for (bool all : {false, true}) {
        Configure(inst.State(), all);
        for (Job job : {Job::SpriteArchive, Job::BitmapArchive, Job::MapObjects}) {
            for (platform::FaultPoint point : {platform::FaultPoint::Write, platform::FaultPoint::CreateFolder}) {
                for (int64_t skip = 0;; skip = skip < 8 ? skip + 1 : skip * 3 / 2) {
                    SCOPED_TRACE(std::string(JobName(job)) + (all ? ", every extra file" : ", PNG alone") +
                                 ", fault point " + std::to_string(static_cast<int>(point)) + ", skip " +
                                 std::to_string(skip));
                    const platform::Fault fault{point, skip, 1, 0};
                    const Outcome one = inst.Run(job, false, &fault);
                    ExpectSame(one, inst.Run(job, true, &fault));
                    if (one.injected == 0) break;  // past the last call
                }
            }
            // Some of the files of a whole run, each in turn unable to be created.
            const Outcome whole = inst.Run(job, false);
            std::vector<std::string> files;
            for (const auto& [path, bytes] : whole.tree)
                if (!path.ends_with("/")) files.push_back(path);
            const size_t step = std::max<size_t>(1, files.size() / 12);
            for (size_t i = 0; i < files.size(); i += i + step < files.size() || i + 1 == files.size() ? step : files.size() - 1 - i) {
                SCOPED_TRACE(std::string(JobName(job)) + (all ? ", every extra file" : ", PNG alone") + ", blocked " +
                             files[i]);
                const Outcome one = inst.Run(job, false, nullptr, files[i]);
                EXPECT_EQ(one.outcome, JobOutcome::Failed);
                ExpectSame(one, inst.Run(job, true, nullptr, files[i]));
            }
        }
    }

    // A sprite whose second frame cannot be read, between two whole ones: the
    // archive job stops at it, after its first frame.
    writers::DefSprite sprite;
    sprite.Palette = writers::TestPalette();
    sprite.Groups.push_back({0, {}});
    for (int f = 0; f < 3; ++f) {
        writers::DefFrame frame;
        frame.Name = "frame" + std::to_string(f) + ".pcx";
        frame.Encoding = f % 4;
        frame.FullWidth = frame.Width = 24;
        frame.FullHeight = frame.Height = 16;
        frame.Pixels = tt::TestPicture(24, 16, f);
        sprite.Groups[0].Frames.push_back(frame);
    }
    const std::vector<uint8_t> whole = writers::WriteDef(sprite);
    sprite.Groups[0].Frames[1].RawBytes = {1, 2, 3};  // too short for a frame's header
    const std::vector<uint8_t> damaged = writers::WriteDef(sprite);
    const std::string archive = dir / ("inst/game/data/" + inst.State().SpriteLod);
    tt::WriteFileBytes(archive, writers::BuildLod({{"aaaa1.def", whole}, {"bbbb2.def", damaged}, {"cccc3.def", whole}}));
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "every extra file" : "PNG alone");
        Configure(inst.State(), all);
        const Outcome one = inst.Run(Job::SpriteArchive, false);
        EXPECT_EQ(one.outcome, JobOutcome::Failed);
        ExpectSame(one, inst.Run(Job::SpriteArchive, true));
    }
}

}  // namespace
}  // namespace tovrel

#endif
