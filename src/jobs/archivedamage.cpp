/*
 * Counts what was wrong with an archive's entries and words the warnings about it. Each finding
 * raises the counter of its sort and, through Tell, the common one, which decides whether it gets
 * a warning of its own. The closing line is built from the counters alone; they are never reset,
 * so one object serves one run and SumUp comes last.
 */
#include "jobs/archivedamage.h"

#include "common/kvsysutils.h"
#include "lod/lod.h"

namespace tovrel {
namespace {

std::string Counted(uint64_t count, const std::string& one, const std::string& more) {
    return std::to_string(count) + " " + (count == 1 ? one : more);
}

}  // namespace

// Compares the count before raising it: a found_ of 0 to 4 gives true, 5 or more gives false, and
// later findings are still counted.
bool ArchiveDamage::Tell() { return found_++ < kToldOneByOne; }

void ArchiveDamage::CheckEntry(const TLOD& lod, const std::string& entryName, JobReporter& reporter) {
    // This is the shortfall of the latest extraction, so the check must come before the next entry
    // is extracted.
    const TLOD::Shortfall& missing = lod.LastShortfall();
    if (missing.Missing == 0) return;
    ++(missing.StreamEnded ? endedEarly_ : pastTheEnd_);
    if (!Tell()) return;
    const std::string where = "archive \"" + PathForMessage(lod.FileName) + "\" entry \"" + entryName + "\": ";
    const std::string bytes = std::to_string(missing.Missing) + " of its bytes ";
    if (missing.StreamEnded)
        reporter.Warn(where + "its compressed data end early, so " + bytes +
                      "are missing and were exported as zeros: the archive is damaged; get a whole copy of it");
    else
        reporter.Warn(where + bytes + "lie past the end of the archive file and were exported as zeros: the "
                      "archive is cut short (a broken download or copy); get a whole copy of it");
}

void ArchiveDamage::EmptyImage(const TLOD& lod, const std::string& entryName, const std::string& file,
                               int32_t width, int32_t height, JobReporter& reporter) {
    ++emptyImages_;
    if (!Tell()) return;
    reporter.Warn("archive \"" + PathForMessage(lod.FileName) + "\" entry \"" + entryName + "\": the image is " +
                  std::to_string(width) + " x " + std::to_string(height) + " pixels, so \"" + PathForMessage(file) +
                  "\" holds no picture and many viewers refuse it: the entry is empty or damaged");
}

void ArchiveDamage::SumUp(const TLOD& lod, JobReporter& reporter) const {
    if (found_ < 2) return;
    // found_ is the sum of the three other counters, so at least one part below adds text. With 2
    // past the end, 1 ended early and 1 empty image, the line says 3 entries were not whole (2 lie
    // past the end, 1 has data that end early) and 1 image holds no picture.
    const uint64_t notWhole = pastTheEnd_ + endedEarly_;
    std::string text = "archive \"" + PathForMessage(lod.FileName) + "\": ";
    if (notWhole > 0) {
        text += Counted(notWhole, "entry was", "entries were") + " not whole (";
        if (pastTheEnd_ > 0)
            text += Counted(pastTheEnd_, "lies", "lie") + " past the end of the archive file, which is cut short";
        if (pastTheEnd_ > 0 && endedEarly_ > 0) text += "; ";
        if (endedEarly_ > 0)
            text += Counted(endedEarly_, "has", "have") + " compressed data that end early";
        text += ") and their missing bytes were exported as zeros";
    }
    if (emptyImages_ > 0) {
        if (notWhole > 0) text += ", and ";
        text += Counted(emptyImages_, "image holds", "images hold") + " no picture (0 pixels wide or high)";
    }
    // With 7 findings this points back to the first 5; with 5 or fewer, each had its own warning.
    if (found_ > kToldOneByOne) text += "; the first " + std::to_string(kToldOneByOne) + " are named above";
    text += notWhole > 0 ? ": the archive is damaged; get a whole copy of it"
                         : ": those entries are empty or damaged";
    reporter.Warn(text);
}

}  // namespace tovrel
