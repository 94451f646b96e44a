// The second core's gain: each job of an installation (tovrel-mkbench
// --realistic, or any folder holding a Tovrel.ini) run in this process writing
// PNG files, and PNG files with sheets, with every picture encoded on the
// job's own thread and with pictures encoded ahead on a second thread, one
// after the other, REPS times; the fastest of each is printed, as a Markdown
// table row per job and setting.
//
//   tovrel-twocores INSTALLATION [REPS]
//
// The output root is INSTALLATION/output-twocores/, emptied before each run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/configuration.h"
#include "app/objectlists.h"
#include "app/programstate.h"
#include "jobs/exportjobs.h"

namespace {

namespace fs = std::filesystem;

class QuietReporter final : public tovrel::JobReporter {
public:
    void SetCaption(const std::string& caption) override { last = caption; }
    std::string last;
};

enum class Job { SpriteArchive, BitmapArchive, MapObjects };

double RunSeconds(tovrel::ProgramState& state, Job job) {
    fs::remove_all(state.ExeFolder);
    fs::create_directories(state.ExeFolder);
    QuietReporter reporter;
    const auto start = std::chrono::steady_clock::now();
    switch (job) {
        case Job::SpriteArchive: tovrel::ExportSpriteLod(state, reporter, tovrel::WholeSpriteArchive); break;
        case Job::BitmapArchive: tovrel::ExportBitmapLod(state, reporter, tovrel::WholeBitmapArchive); break;
        case Job::MapObjects: tovrel::ExportMapObjects(state, reporter); break;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (reporter.last != "Tovrel - done !") {
        std::fprintf(stderr, "the job ended with \"%s\"\n", reporter.last.c_str());
        std::exit(1);
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tovrel-twocores INSTALLATION [REPS]\n");
        return 2;
    }
    const int reps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    fs::current_path(argv[1]);
    tovrel::ProgramState state;
    state.ExeFolder = (fs::current_path() / "output-twocores").string() + "/";
    tovrel::LoadConfiguration(state);
    if (!state.ConfigOk) {
        std::fprintf(stderr, "%s: no usable Tovrel.ini\n", argv[1]);
        return 1;
    }
    tovrel::LoadObjectsTypesList(state);
    tovrel::LoadObjectsList(state);
    state.Format = tovrel::OutputFormat::Png;
    std::printf("| job | one thread (s) | two (s) | gain |\n|---|---:|---:|---:|\n");
    const struct {
        Job job;
        const char* name;
    } jobs[] = {{Job::SpriteArchive, "sprite archive"}, {Job::BitmapArchive, "bitmap archive"}, {Job::MapObjects, "map objects"}};
    for (const bool sheets : {false, true}) {
        for (const auto& j : jobs) {
            if (sheets && j.job == Job::BitmapArchive) continue;  // images have no sheets
            state.Sheets = sheets;
            double one = 1e9;
            double two = 1e9;
            for (int r = 0; r < reps; ++r) {
                state.EncodeAhead = false;
                one = std::min(one, RunSeconds(state, j.job));
                state.EncodeAhead = true;
                two = std::min(two, RunSeconds(state, j.job));
            }
            std::printf("| %s, PNG%s | %.2f | %.2f | %.2f x |\n", j.name, sheets ? " + sheets" : "", one, two, one / two);
            std::fflush(stdout);
        }
    }
    fs::remove_all(state.ExeFolder);
    return 0;
}
