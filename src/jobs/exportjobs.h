// The three export jobs. Each runs to its end, reports through the reporter
// and returns how it ended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jobs/jobport.h"

namespace tovrel {

// Every frame of the map objects' sprites, one folder per type and object.
// Exceptions pass on to the caller (the error box).
JobOutcome ExportMapObjects(const JobSettings& settings, JobReporter& reporter);

// The sprite archive, whole (WholeSpriteArchive) or from list ListNumber.
// Never raises; the outcome is the caption.
JobOutcome ExportSpriteLod(const JobSettings& settings, JobReporter& reporter, uint16_t ListNumber) noexcept;

// The bitmap archive, whole (WholeBitmapArchive) or from list ListNumber.
// Never raises; the outcome is the caption.
JobOutcome ExportBitmapLod(const JobSettings& settings, JobReporter& reporter, uint16_t ListNumber) noexcept;

// The sprites, or the images, named (in any letter case) of the archive file
// archivePath, whatever Tovrel.ini says: the files the whole-archive job
// writes for them, into the folder named after the archive's file name (see
// RunArchiveExportOfNames). Never raises; the outcome is the caption.
JobOutcome ExportSpriteEntries(const JobSettings& settings, JobReporter& reporter, const std::string& archivePath,
                               const std::vector<std::string>& names) noexcept;
JobOutcome ExportBitmapEntries(const JobSettings& settings, JobReporter& reporter, const std::string& archivePath,
                               const std::vector<std::string>& names) noexcept;

}  // namespace tovrel
