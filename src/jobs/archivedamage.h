// What a run finds wrong with its archive's entries: entries that are not
// whole (data past the end of the file, compressed data that end early) and
// images that hold no picture. They are exported as always (zeros in place
// of what is missing); the first few are told one by one as they are found,
// and after the run one line sums them all up for the archive, so that a
// damaged archive says so once instead of once per entry.
#pragma once

#include <cstdint>
#include <string>

#include "common/reporter.h"

namespace tovrel {

class TLOD;

class ArchiveDamage {
public:
    // How many findings of a run are told one by one.
    static constexpr uint64_t kToldOneByOne = 5;

    // The entry just extracted: when it was not whole, counts it and warns
    // of it (while fewer than kToldOneByOne were told).
    void CheckEntry(const TLOD& lod, const std::string& entryName, JobReporter& reporter);
    // An image written as `file` that holds no picture (a side of 0 pixels).
    void EmptyImage(const TLOD& lod, const std::string& entryName, const std::string& file, int32_t width,
                    int32_t height, JobReporter& reporter);
    // After the run got through its entries: one line for the archive when
    // more than one thing was found (one alone was told already).
    void SumUp(const TLOD& lod, JobReporter& reporter) const;

private:
    // Whether the next finding is told one by one; counts it.
    bool Tell();

    uint64_t pastTheEnd_ = 0;  // entries whose data lie in part past the end of the file
    uint64_t endedEarly_ = 0;  // entries whose compressed data end early
    uint64_t emptyImages_ = 0;
    uint64_t found_ = 0;
};

}  // namespace tovrel
