// A LOD image written as the bitmap archive's job writes it: drawn, then
// handed to the output writer of the format (folders made, a read-only file
// replaced).
#pragma once

#include <memory>
#include <string>

#include "common/bitmap.h"
#include "jobs/jobport.h"
#include "output/outputwriter.h"
#include "lod/lod.h"
#include "lod/lodimage.h"
#include "platform/files.h"

namespace tovrel::testing {

inline void ExportLodImage(const TLOD& lod, const std::string& path, OutputFormat format = OutputFormat::Bmp) {
    JobSettings settings;
    settings.Format = format;
    const std::unique_ptr<OutputWriter> writer = OutputWriter::For(settings);
    TBitmap image;
    ImageToBitmap(lod.Buffer, image);
    platform::PathCache paths;
    writer->WriteImage(path, image, paths);
    writer->Settle();
}

}  // namespace tovrel::testing
