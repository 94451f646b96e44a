#include "app/dispatch.h"

#include "jobs/exportjobs.h"
#include "platform/files.h"

namespace tovrel {
namespace {

constexpr uint16_t kMapObjectsEntry = 1;
constexpr uint16_t kWholeSpritesEntry = 2;
constexpr uint16_t kWholeBitmapsEntry = 3;

void RunListJob(const ProgramState& state, FrontEnd& frontEnd, size_t listNumber) {
    // An entry past the names found has no list (a front end offers none such).
    if (listNumber >= state.ListFileNames.size()) return;
    const std::string& name = state.ListFileNames[listNumber];
    // The list is looked for again at every Start: it may have gone, or come back.
    if (!platform::FileExists(state.ListsDir + name)) {
        frontEnd.SetCaption("Tovrel - file error!");
        return;
    }
    // The scan limits the names so that every list number stays below the markers.
    const auto number = static_cast<uint16_t>(listNumber);
    switch (ListKindOf(name)) {
        case ListKind::Sprites:
            ExportSpriteLod(state, frontEnd, number);
            break;
        case ListKind::Bitmaps:
            ExportBitmapLod(state, frontEnd, number);
            break;
        case ListKind::None:
            break;  // the scan also finds other names ending in "ll", in any case
    }
}

}  // namespace

ListKind ListKindOf(const std::string& listFileName) {
    const std::string ending = listFileName.size() < 3 ? listFileName : listFileName.substr(listFileName.size() - 3);
    if (ending == "sll") return ListKind::Sprites;
    if (ending == "bll") return ListKind::Bitmaps;
    return ListKind::None;
}

void RunSelectedJob(const ProgramState& state, FrontEnd& frontEnd) {
    switch (state.SelectedItem) {
        case 0:
            break;
        case kMapObjectsEntry:
            ExportMapObjects(state, frontEnd);
            break;
        case kWholeSpritesEntry:
            ExportSpriteLod(state, frontEnd, WholeSpriteArchive);
            break;
        case kWholeBitmapsEntry:
            ExportBitmapLod(state, frontEnd, WholeBitmapArchive);
            break;
        default:
            RunListJob(state, frontEnd, state.SelectedItem - kFirstListEntry);
            break;
    }
}

}  // namespace tovrel
