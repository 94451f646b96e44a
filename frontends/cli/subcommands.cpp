#include "subcommands.h"

#include <algorithm>
#include <iostream>

#include "clifrontend.h"
#include "common/exceptions.h"
#include "common/kvsysutils.h"
#include "def/spritemanifest.h"
#include "exitstatus.h"
#include "pack/defpacker.h"
#include "pack/imagepacker.h"
#include "pack/inventory.h"
#include "pack/lodpacker.h"
#include "pack/unpacker.h"

namespace tovrel::cli {
namespace {

void Note(const ParsedWords& args, const std::string& line) {
    if (!args.Has("--quiet")) std::cerr << "tovrel-cli: note: " << Visible(line) << '\n';
}

int Failed(const std::string& message) {
    std::cerr << "tovrel-cli: " << Visible(message) << '\n';
    return kExitFailed;
}

bool Valued(const SubcommandOption* option) { return option && option->takesValue; }

int Usage(const Subcommand& command, const std::string& message, const std::string& explanation = {}) {
    std::cerr << "tovrel-cli: " << command.name << ": " << Visible(message) << '\n';
    if (!explanation.empty()) std::cerr << "tovrel-cli: " << command.name << ": " << Visible(explanation) << '\n';
    std::cerr << "Usage: tovrel-cli " << command.name << ' ' << command.usage << '\n';
    std::cerr << "Try 'tovrel-cli " << command.name << " --help'.\n";
    return kExitUsage;
}

// The notes of pack-lod, unpack-lod and extract.
std::string PackSummary(const std::string& archive, const TLodPackResult& r) {
    std::string line = "wrote \"" + PathForMessage(archive) + "\": " + std::to_string(r.Entries) + " entries, " +
                       std::to_string(r.Bytes) + " bytes (" + std::to_string(r.Compressed) + " compressed, " +
                       std::to_string(r.Stored) + " stored";
    if (r.Copied > 0) line += ", " + std::to_string(r.Copied) + " copied as they stood";
    if (r.Removed > 0) line += ", " + std::to_string(r.Removed) + " removed";
    return line + ")";
}

std::string UnpackSummary(const std::string& folder, const TUnpackResult& r) {
    return "wrote " + std::to_string(r.Files) + (r.Files == 1 ? " file" : " files") + " of " +
           std::to_string(r.Bytes) + " bytes into \"" + PathForMessage(folder.empty() ? "." : folder) + "\"";
}

}  // namespace

// ------------------------------------------------------------ pack-lod

int PackLodCommand(const ParsedWords& args) {
    TLodPackOptions options;
    options.Store = args.Has("--store");
    const std::vector<std::string>& update = args.All("--update");
    if (update.empty()) {
        if (args.operands.size() != 2 || !args.All("--add").empty() || !args.All("--replace").empty() ||
            !args.All("--remove").empty())
            return kWordsDoNotGoTogether;
        const TLodPackResult result = PackLodFolder(args.operands[0], args.operands[1], options);
        Note(args, PackSummary(args.operands[1], result));
        return kExitOk;
    }
    if (update.size() != 1 || !args.operands.empty()) return kWordsDoNotGoTogether;
    TLodUpdate changes{args.All("--add"), args.All("--replace"), args.All("--remove")};
    const TLodPackResult result = UpdateLod(update[0], changes, options);
    Note(args, PackSummary(update[0], result));
    return kExitOk;
}

// ------------------------------------------------------------ list, info

int ListCommand(const ParsedWords& args) {
    const std::string& archive = args.operands[0];
    const std::vector<TArchiveListing> listing = ListArchive(archive);
    std::cout << (args.Has("--json") ? ListingJson(archive, listing) : ListingText(listing));
    return kExitOk;
}

int InfoCommand(const ParsedWords& args) {
    const bool json = args.Has("--json");
    std::cout << (args.operands.size() == 1 ? FileInfo(args.operands[0], json)
                                            : EntryInfo(args.operands[0], args.operands[1], json));
    return kExitOk;
}

// ------------------------------------------------------------ unpack-lod, extract

int UnpackLodCommand(const ParsedWords& args) {
    const TUnpackResult r = UnpackLod(args.operands[0], args.operands[1], TUnpackOptions{args.Has("--force")});
    Note(args, UnpackSummary(args.operands[1], r));
    return kExitOk;
}

int ExtractCommand(const ParsedWords& args) {
    const std::vector<std::string>& to = args.All("--to");
    if (to.size() > 1) return kWordsDoNotGoTogether;
    const std::string folder = to.empty() ? std::string() : to[0];
    const std::vector<std::string> names(args.operands.begin() + 1, args.operands.end());
    const TUnpackResult r = ExtractEntries(args.operands[0], names, folder, TUnpackOptions{args.Has("--force")});
    Note(args, UnpackSummary(folder, r));
    return kExitOk;
}

// ------------------------------------------------------------ pack-image

int PackImageCommand(const ParsedWords& args) {
    const TImagePackResult r = PackImage(args.operands[0], args.operands[1]);
    Note(args, "wrote \"" + PathForMessage(args.operands[1]) + "\": an image of " + std::to_string(r.Width) + " x " +
                   std::to_string(r.Height) + " pixels, " + std::to_string(r.Bits) + " bits");
    return kExitOk;
}

// ------------------------------------------------------------ pack-def

int PackDefCommand(const ParsedWords& args) {
    TDefPackOptions options;
    options.Nearest = args.Has("--nearest");
    options.AnySize = args.Has("--any-size");
    const std::vector<std::string>& encoding = args.All("--encoding");
    if (!encoding.empty()) {
        const std::string& value = encoding.back();
        const std::vector<std::string>& encodings = args.command->Option("--encoding")->words;
        if (std::find(encodings.begin(), encodings.end(), value) == encodings.end()) return kNoSuchEncoding;
        options.Encoding = std::stoi(value);
    }
    const TDefPackResult r = PackDef(args.operands[0], args.operands[1], options);
    for (const std::string& note : r.Notes) Note(args, note);
    if (r.NearestPixels > 0)
        Note(args, std::to_string(r.NearestPixels) + (r.NearestPixels == 1 ? " pixel" : " pixels") +
                       " took the nearest colour of the palette (--nearest)");
    std::string line = "wrote \"" + PathForMessage(args.operands[1]) + "\": " + std::to_string(r.Groups) +
                       (r.Groups == 1 ? " group, " : " groups, ") + std::to_string(r.Frames) +
                       (r.Frames == 1 ? " frame" : " frames");
    if (r.StoredFrames < r.Frames) line += " (" + std::to_string(r.Frames - r.StoredFrames) + " sharing an identical one)";
    line += ", " + std::to_string(r.Bytes) + " bytes";
    if (!r.Manifest) line += "; without a " + std::string(kSpriteManifestName) + ", as one group of every picture";
    Note(args, line);
    return kExitOk;
}

bool IsSubcommand(const std::string& word) { return FindSubcommand(word) != nullptr; }

int RunSubcommand(const std::vector<std::string>& words) {
    const Subcommand& command = *FindSubcommand(words.at(0));
    ParsedWords args;
    args.command = &command;
    bool optionsEnded = false;
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (optionsEnded || w.size() < 2 || w[0] != '-') {
            args.operands.push_back(w);
        } else if (w == "--") {
            optionsEnded = true;
        } else if (w == "--help") {
            std::cout << SubcommandHelpText(command);
            return kExitOk;
        } else if (const SubcommandOption* flag = command.Option(w); flag && !flag->takesValue) {
            args.flags.insert(w);
        } else if (const size_t eq = w.find('=');
                   eq != std::string::npos && Valued(command.Option(w.substr(0, eq)))) {
            args.values[w.substr(0, eq)].push_back(w.substr(eq + 1));
        } else if (Valued(command.Option(w))) {
            if (i + 1 == words.size()) return Usage(command, "option '" + w + "' needs a value");
            args.values[w].push_back(words[++i]);
        } else {
            return Usage(command, "unknown option '" + w + "'", DidYouMean(w, OptionNames(command)));
        }
    }
    if (args.operands.size() < command.minOperands) return Usage(command, "too few arguments");
    if (args.operands.size() > command.maxOperands) return Usage(command, "too many arguments");
    try {
        const int status = command.run(args);
        if (status == kNoSuchEncoding)
            return Usage(command, "option '--encoding' needs " + OneOf(command.Option("--encoding")->words));
        if (status == kWordsDoNotGoTogether) return Usage(command, "these arguments do not go together");
        return status;
    } catch (const UsageMistake& mistake) {
        return Usage(command, mistake.what());
    } catch (...) {
        return Failed(CurrentExceptionMessage());
    }
}

}  // namespace tovrel::cli
