// A run's outputs as a job sees them: the job walks its entries and hands
// each sprite or image here; everything about writing (the format, the
// outputs the settings chose, the order files reach the disk, which files a
// run shares, what it learnt of the output folders) stays behind this.
// Messages given through Reporter() come in the order of the files, as if
// one thread did it all.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "common/bitmap.h"
#include "common/reporter.h"
#include "output/outputpaths.h"
#include "output/outputsettings.h"
#include "output/spriteoutput.h"
#include "output/unmadefolder.h"
#include "platform/files.h"

namespace tovrel {

class OutputWriter;
class TKvDefWrapper;

// The entry a job is at: a number and a text of its own choosing.
struct EntryMark {
    uint64_t Number = 0;
    std::string Where;
};

class OutputRun {
public:
    OutputRun(const OutputSettings& settings, JobReporter& reporter);
    ~OutputRun();
    OutputRun(const OutputRun&) = delete;
    OutputRun& operator=(const OutputRun&) = delete;

    const OutputPaths& Paths() const;
    // The job's reporter, its messages given after the files before them.
    JobReporter& Reporter();

    // The outputs given from now on belong to `mark`.
    void BeginEntry(EntryMark mark);
    // The entry whose files were written last: the one a failure to write names.
    const EntryMark& EntryWritten() const { return written_; }

    // Every frame of the sprite and what else the settings ask for
    // (WriteSprite), drawn into the run's one bitmap.
    OutputCount WriteSprite(TKvDefWrapper& sprite, int64_t heldBytes, const std::string& name,
                            const SpriteTarget& target, UnmadeFolder policy);
    // The folder of the run's images, made once; false when it cannot be
    // made (explained, as one output not written).
    bool ImageFolder(const std::string& folder);
    // The file of an image of the bitmap archive named `name`, in folder.
    std::string ImageFile(const std::string& folder, std::string_view name) const;
    // The image as that file; its gallery card, when there is a gallery.
    void WriteImage(std::string_view name, const std::string& folder, const std::string& file, const TBitmap& image);

    // Every file given so far written; raises what writing one raised.
    void WriteAll();
    // At the end of a run that got through its entries: every file written,
    // then the gallery page. Raises when one cannot be written.
    void Finish();
    // In a job's error path, before it reports `error`: the error of a file
    // still being written when writing it fails (that came first), else `error`.
    std::exception_ptr FirstError(std::exception_ptr error) noexcept;

private:
    const OutputSettings& settings_;
    std::unique_ptr<OutputWriter> writer_;
    std::unique_ptr<JobReporter> reporter_;  // in the files' order
    platform::PathCache paths_;              // what the run learnt of the output folders
    TBitmap bitmap_;                         // one bitmap serves every frame of the run
    std::string imageFolder_;                // made already
    EntryMark written_;
};

}  // namespace tovrel
