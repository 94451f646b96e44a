#include "app/dispatch.h"

#include "common/kvsysutils.h"
#include "jobs/exportjobs.h"
#include "platform/files.h"

namespace tovrel {
namespace {

constexpr uint16_t kMapObjectsEntry = 1;
constexpr uint16_t kWholeSpritesEntry = 2;
constexpr uint16_t kWholeBitmapsEntry = 3;

JobOutcome RunListJob(const ProgramState& state, FrontEnd& frontEnd, size_t listNumber) {
    // An entry past the names found has no list (a front end offers none such).
    if (listNumber >= state.ListFileNames.size()) return JobOutcome::Done;
    const std::string& name = state.ListFileNames[listNumber];
    // The list is looked for again at every Start: it may have gone, or come back.
    if (!platform::FileExists(state.ListsDir + name)) {
        frontEnd.SetCaption("Tovrel - file error!");
        const std::string path = state.ListsDir + name;
        if (platform::FolderExists(path))
            frontEnd.ExplainFailure("the list file \"" + PathForMessage(path) +
                                    "\" is a folder, not a file: lists must be files");
        else
            frontEnd.ExplainFailure("the list file \"" + PathForMessage(path) +
                                    "\" is gone since Tovrel started: put it back, or start again to see the lists "
                                    "there now");
        return JobOutcome::Failed;
    }
    // The scan limits the names so that every list number stays below the markers.
    const auto number = static_cast<uint16_t>(listNumber);
    switch (ListKindOf(name)) {
        case ListKind::Sprites:
            return ExportSpriteLod(state, frontEnd, number);
        case ListKind::Bitmaps:
            return ExportBitmapLod(state, frontEnd, number);
        case ListKind::None:
            break;  // the scan also finds other names ending in "ll", in any case
    }
    return JobOutcome::Done;
}

}  // namespace

ListKind ListKindOf(const std::string& listFileName) {
    const std::string ending = listFileName.size() < 3 ? listFileName : listFileName.substr(listFileName.size() - 3);
    if (ending == "sll") return ListKind::Sprites;
    if (ending == "bll") return ListKind::Bitmaps;
    return ListKind::None;
}

JobOutcome RunSelectedJob(const ProgramState& state, FrontEnd& frontEnd) {
    switch (state.SelectedItem) {
        case 0:
            return JobOutcome::Done;
        case kMapObjectsEntry:
            return ExportMapObjects(state, frontEnd);
        case kWholeSpritesEntry:
            return ExportSpriteLod(state, frontEnd, WholeSpriteArchive);
        case kWholeBitmapsEntry:
            return ExportBitmapLod(state, frontEnd, WholeBitmapArchive);
        default:
            return RunListJob(state, frontEnd, state.SelectedItem - kFirstListEntry);
    }
}

}  // namespace tovrel
