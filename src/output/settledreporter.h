// A job's reporter while the output writer encodes files on a second thread:
// each message waits until the files before it are written (and is not given
// when writing one of them fails), and progress is shown once the files
// before it are written, so that files and messages come in the order of one
// thread.
#pragma once

#include <string>

#include "common/reporter.h"
#include "output/outputwriter.h"

namespace tovrel {

class SettledReporter final : public JobReporter {
public:
    SettledReporter(JobReporter& reporter, OutputWriter& writer) : reporter_(reporter), writer_(writer) {}

    void SetCaption(const std::string& caption) override {
        writer_.Settle();
        reporter_.SetCaption(caption);
    }
    void ShowProgress(const std::string& line) override {
        // Put off, it may be shown after this reporter is gone (when the job
        // settles in its error path): it holds the job's own reporter.
        writer_.After([&reporter = reporter_, line] { reporter.ShowProgress(line); });
    }
    void Report(const Diagnostic& diagnostic) override {
        writer_.Settle();
        reporter_.Report(diagnostic);
    }

private:
    JobReporter& reporter_;
    OutputWriter& writer_;
};

}  // namespace tovrel
