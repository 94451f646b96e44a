/*
 * Writes a new file under a random name in the target's folder and moves it over the target at the
 * end. The constructor looks up the target, claims it if it exists, clears old part files and
 * creates the new one; Append and WriteAt fill it, and Commit checks the target once more and
 * replaces it. Write errors go through Fail to Abandon, which removes the part file and throws.
 * The finished_ flag tells the destructor whether a part file is still there to delete.
 */
#include "pack/besidefile.h"

#include <random>

#include "common/kvsysutils.h"
#include "pack/packerror.h"

namespace tovrel {
namespace {

// How many random names beside the target are tried before giving up.
constexpr int kPartNames = 100;

std::string Quoted(const std::string& path) {
    std::string quoted(1, '"');
    quoted += PathForMessage(path);
    quoted += '"';
    return quoted;
}

// Every part file's name matches this pattern ("*.part").
std::string PartPattern() {
    std::string pattern(1, '*');
    pattern += kPartSuffix;
    return pattern;
}

}  // namespace

std::string LastOSErrorText() { return platform::OSErrorText(platform::LastOSError()); }

// Compares file identities, not spellings, so two different paths to one file are still caught. An
// input whose identity cannot be read is passed over here.
void RefuseOutputAmongInputs(const std::string& out, const std::vector<std::string>& inputs) {
    const std::optional<platform::OutputPlace> place = platform::PlaceOfOutput(out);
    if (!place || !place->existing) return;  // nothing there yet, or TFileBeside will say why
    for (const std::string& input : inputs) {
        const std::optional<platform::FileIdentity> id = platform::IdentityOf(input);
        if (id && platform::SameFile(*id, *place->existing))
            throw EPackError("the output " + Quoted(out) + " is the input " + Quoted(input) +
                             " (the same file): writing it would destroy what it is made of; nothing was written; "
                             "give another output file");
    }
}

// The refusals come first, while nothing has been created. The claim precedes the removal of
// leftovers, so a busy target stops the run before any part file is touched. CreatePart comes last
// because a constructor that throws never runs the destructor, which is what deletes the part
// file.
TFileBeside::TFileBeside(std::string target) : target_(std::move(target)) {
    const std::optional<platform::OutputPlace> place = platform::PlaceOfOutput(target_);
    if (!place) {
        const std::string why = LastOSErrorText();
        throw EPackError("cannot look up " + Quoted(target_) + " (" + why +
                         "): nothing was written; check the folder, and that a symbolic link of that name leads to "
                         "an existing file");
    }
    place_ = *place;
    if (place_.existing && place_.existing->folder)
        throw EPackError(Quoted(target_) + " is a folder: nothing was written; give the name of a file");
    if (place_.existing && place_.existing->links > 1)
        throw EPackError(Quoted(target_) + " is one of " + std::to_string(place_.existing->links) +
                         " names of one file (hard links): a new file in its place would part it from the others, "
                         "which would keep the old contents; nothing was written. Write to another name, or give it "
                         "a file of its own first (copy it, then move the copy over it)");
    if (place_.existing) Claim();
    RemoveLeftovers();
    CreatePart();
}

void TFileBeside::Claim() {
    switch (platform::ClaimFile(place_.path, claim_)) {
        case platform::ClaimStatus::Claimed: break;
        case platform::ClaimStatus::Busy:
            throw EPackError("another tovrel-cli (pack-lod, pack-def or pack-image) is writing " + Quoted(target_) +
                             " right now: nothing was written; run this again when it has finished");
        case platform::ClaimStatus::Failed: {
            const std::string why = LastOSErrorText();
            throw EPackError("cannot open " + Quoted(target_) + " (" + why +
                             "): nothing was written; check that it may be read");
        }
    }
    // Taken from the claimed handle rather than the path, so it describes the very file being
    // held. Commit takes the permissions from it and compares the target against it.
    claimed_ = platform::IdentityOf(claim_);
    if (!claimed_) {
        const std::string why = LastOSErrorText();
        throw EPackError("cannot read the state of " + Quoted(target_) + " (" + why + "): nothing was written");
    }
}

// The pattern finds the part files of every target in the folder; IsPartFileName narrows them to
// this target's. A file that cannot be removed does not stop the run: it is only remembered for
// LeftoversNote.
void TFileBeside::RemoveLeftovers() {
    const std::string folder = platform::FolderOfPath(place_.path);
    const std::string name = FileNamePart(place_.path);
    constexpr uint32_t kFilesOnly = platform::kAnyFileMask & ~platform::kAttrDirectory;
    for (const std::string& found : platform::ListFolder(folder, PartPattern(), kFilesOnly)) {
        if (!IsPartFileName(found, name)) continue;
        // A run still writing it holds it; one that was killed left it.
        if (platform::RemoveLeftover(folder + found) == platform::LeftoverStatus::Failed)
            leftovers_.push_back(folder + found);
    }
}

// Empty when nothing was left behind, so callers append it unconditionally; each entry opens with
// "; " to carry on their sentence.
std::string TFileBeside::LeftoversNote() const {
    std::string note;
    for (const std::string& leftover : leftovers_)
        note += "; " + Quoted(leftover) + " is left from an interrupted run and could not be removed: remove it";
    return note;
}

// Tries new names until a file is created, a failure has some cause other than a taken name, or
// kPartNames attempts are used up. After a failure part_ and code still hold the last name tried
// and its error, which the message reports.
void TFileBeside::CreatePart() {
    std::mt19937 random(std::random_device{}());
    const bool privately = place_.existing.has_value();  // its permissions are set when whole
    int code = 0;
    for (int n = 0; n < kPartNames; ++n) {
        part_ = RandomPartName(place_.path, random);
        // A new name only: a file already there may be someone's.
        file_ = platform::CreateGuardedPartFile(part_, privately, guard_);
        if (file_.Valid()) break;
        code = platform::LastOSError();  // before any other call
        if (!platform::FileExists(part_)) break;  // not a name taken: the reason is the folder's
    }
    if (!file_.Valid())
        throw EPackError("cannot create " + Quoted(part_) + " beside " + Quoted(target_) + " (" +
                         platform::OSErrorText(code) +
                         "): nothing was written; check that the folder exists and may be written" + LeftoversNote());
    partIdentity_ = platform::IdentityOf(file_);
}

// The part file stays registered until it is gone: an interruption before
// that removes it all the same.
TFileBeside::~TFileBeside() {
    if (finished_) return;
    // The order Abandon and Commit keep too: tell the guard, close the handle, delete or move the
    // file, and only then release the guard.
    if (guard_) guard_->HandleClosing();
    file_.Close();
    platform::DeleteFileExactly(part_);
    guard_.reset();
}

// Tests the target both as first looked up and as claimed, then the part file. A path whose
// identity cannot be read, such as one that does not exist, is not its own.
bool TFileBeside::IsOwnFile(const std::string& path) const {
    const std::optional<platform::FileIdentity> id = platform::IdentityOf(path);
    if (!id) return false;
    return (claimed_ && platform::SameFile(*id, *claimed_)) ||
           (place_.existing && platform::SameFile(*id, *place_.existing)) ||
           (partIdentity_ && platform::SameFile(*id, *partIdentity_));
}

// Cleans up before throwing, so the part file is already gone when the caller sees the error, and
// the destructor does not delete it a second time.
void TFileBeside::Abandon(const std::string& message) {
    if (guard_) guard_->HandleClosing();
    file_.Close();
    platform::DeleteFileExactly(part_);
    guard_.reset();
    finished_ = true;  // nothing left to remove
    throw EPackError(message);
}

void TFileBeside::Fail(const std::string& what) {
    // Read before Abandon, whose closing and deleting could replace the error code.
    const int code = platform::LastOSError();
    Abandon("cannot " + what + " " + Quoted(part_) + " (" + platform::OSErrorText(code) + "): " + Quoted(target_) +
            " is left as it was; free some space or choose another folder" + LeftoversNote());
}

void TFileBeside::Append(std::span<const uint8_t> bytes) {
    if (finished_) Fail("write");
    // Seeks only when WriteAt has left the file position elsewhere. After 100 bytes appended and
    // WriteAt(0, 12 bytes), position_ is 12 and size_ 100, so the next Append first goes back to
    // 100.
    if (position_ != size_ && !file_.Seek(size_)) Fail("write");
    position_ = size_;
    const auto count = static_cast<int64_t>(bytes.size());
    // An empty span makes no write call, and a short write counts as a failure.
    if (count > 0 && file_.Write(bytes.data(), count) != count) Fail("write");
    size_ += count;
    position_ = size_;
}

// Leaves size_ alone, so the bytes must lie within what Append has already written. Recording
// where the write ended lets the next Append know whether to seek.
void TFileBeside::WriteAt(int64_t position, std::span<const uint8_t> bytes) {
    if (finished_) Fail("write");
    const auto count = static_cast<int64_t>(bytes.size());
    if (!file_.Seek(position) || (count > 0 && file_.Write(bytes.data(), count) != count)) Fail("write");
    position_ = position + count;
}

// Permissions are set while the handle is open, and the file is closed before it is moved. For a
// target absent at the start claimed_ is empty, so the permission and change steps are skipped.
void TFileBeside::Commit() {
    if (finished_) Fail("write");
    if (claimed_ && !platform::SetPermissions(file_, claimed_->permissions)) Fail("set the permissions of");
    if (guard_) guard_->HandleClosing();
    if (!file_.Close()) Fail("finish writing");
    if (claimed_) {
        // The claim keeps other runs of this program out; another program may
        // still have changed the target meanwhile.
        const std::optional<platform::OutputPlace> now = platform::PlaceOfOutput(target_);
        // The path is compared as well as the file: a symbolic link redirected meanwhile now leads
        // to another path, and the file found at the start is no longer the one the user's name
        // means.
        if (!now || !now->existing || now->path != place_.path || !platform::Unchanged(*now->existing, *claimed_))
            Abandon(Quoted(target_) + " was changed by another program while its new contents were written: it is "
                    "left as that program left it, and nothing was written; run this again");
        // Given up only after the check, right before the move, so the target stays claimed as
        // long as the platform permits.
        if (platform::kReplaceNeedsTargetClosed) claim_.Close();
    }
    if (!platform::ReplaceFileExactly(part_, place_.path)) {
        const int code = platform::LastOSError();
        Abandon("cannot move " + Quoted(part_) + " over " + Quoted(target_) + " (" + platform::OSErrorText(code) +
                "): " + Quoted(target_) + " is left as it was; check that it is not read-only, open elsewhere, or a "
                "folder");
    }
    // Set only once the move has succeeded; from here the destructor has nothing to delete.
    finished_ = true;
    guard_.reset();
}

}  // namespace tovrel
