/*
 * Runs the subcommands of tovrel-cli. RunSubcommand sorts the words after the subcommand's name
 * into operands, flags and valued options by that command's table entry, checks the number of
 * operands, then calls the command's function. These functions hand the work to the library and
 * index the operands unchecked, so the table's minimum must cover what each one reads. A usage
 * mistake travels back as a special status or a UsageMistake, which RunSubcommand turns into a
 * message and an exit status.
 */
#include "subcommands.h"

#include <algorithm>
#include <iostream>

#include "clifrontend.h"
#include "common/exceptions.h"
#include "common/kvsysutils.h"
#include "exitstatus.h"
#include "pack/unpacker.h"
#include "tovrel/archive.h"
#include "tovrel/pack.h"

namespace tovrel::cli {
namespace {

// Goes to standard error, so standard output carries nothing but what was asked for, such as a
// listing.
void Note(const ParsedWords& args, const std::string& line) {
    if (!args.Has("--quiet")) std::cerr << "tovrel-cli: note: " << Visible(line) << '\n';
}

int Failed(const std::string& message) {
    std::cerr << "tovrel-cli: " << Visible(message) << '\n';
    return kExitFailed;
}

// Accepts null, so the result of a lookup can be passed straight in: an unknown option counts as
// one without a value.
bool Valued(const SubcommandOption* option) { return option && option->takesValue; }

int Usage(const Subcommand& command, const std::string& message, const std::string& explanation = {}) {
    std::cerr << "tovrel-cli: " << command.name << ": " << Visible(message) << '\n';
    if (!explanation.empty()) std::cerr << "tovrel-cli: " << command.name << ": " << Visible(explanation) << '\n';
    std::cerr << "Usage: tovrel-cli " << command.name << ' ' << command.usage << '\n';
    std::cerr << "Try 'tovrel-cli " << command.name << " --help'.\n";
    return kExitUsage;
}

std::string UnpackSummary(const std::string& folder, const TUnpackResult& r) {
    return "wrote " + std::to_string(r.Files) + (r.Files == 1 ? " file" : " files") + " of " +
           std::to_string(r.Bytes) + " bytes into \"" + PathForMessage(folder.empty() ? "." : folder) + "\"";
}

}  // namespace

// ------------------------------------------------------------ pack-lod

int PackLodCommand(const ParsedWords& args) {
    ArchivePackOptions options;
    options.Store = args.Has("--store");
    // --update selects the mode. Without it there must be two operands and no change options; with
    // it, given exactly once, no operands at all.
    const std::vector<std::string>& update = args.All("--update");
    if (update.empty()) {
        if (args.operands.size() != 2 || !args.All("--add").empty() || !args.All("--replace").empty() ||
            !args.All("--remove").empty())
            return kWordsDoNotGoTogether;
        // The notes appear after the packing has returned, so none are printed when it throws.
        for (const std::string& note : PackArchive(args.operands[0], args.operands[1], options).Notes) Note(args, note);
        return kExitOk;
    }
    if (update.size() != 1 || !args.operands.empty()) return kWordsDoNotGoTogether;
    const ArchiveUpdate changes{args.All("--add"), args.All("--replace"), args.All("--remove")};
    for (const std::string& note : UpdateArchive(update[0], changes, options).Notes) Note(args, note);
    return kExitOk;
}

// ------------------------------------------------------------ list, info

int ListCommand(const ParsedWords& args) {
    const Archive archive(args.operands[0]);
    std::cout << (args.Has("--json") ? archive.ListingJson() : archive.ListingText());
    return kExitOk;
}

int InfoCommand(const ParsedWords& args) {
    const bool json = args.Has("--json");
    std::cout << (args.operands.size() == 1 ? DescribeFile(args.operands[0], json)
                                            : DescribeEntry(args.operands[0], args.operands[1], json));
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
    // A repeated --to is refused, unlike --encoding, where the last one wins.
    if (to.size() > 1) return kWordsDoNotGoTogether;
    const std::string folder = to.empty() ? std::string() : to[0];
    const std::vector<std::string> names(args.operands.begin() + 1, args.operands.end());
    const TUnpackResult r = ExtractEntries(args.operands[0], names, folder, TUnpackOptions{args.Has("--force")});
    Note(args, UnpackSummary(folder, r));
    return kExitOk;
}

// ------------------------------------------------------------ pack-image

int PackImageCommand(const ParsedWords& args) {
    for (const std::string& note : PackLodImage(args.operands[0], args.operands[1]).Notes) Note(args, note);
    return kExitOk;
}

// ------------------------------------------------------------ pack-def

int PackDefCommand(const ParsedWords& args) {
    SpritePackOptions options;
    options.Nearest = args.Has("--nearest");
    options.AnySize = args.Has("--any-size");
    const std::vector<std::string>& encoding = args.All("--encoding");
    if (!encoding.empty()) {
        const std::string& value = encoding.back();
        // The value is compared as text with the table's words before std::stoi sees it, so "2x"
        // cannot pass as 2. Each word in the table must therefore begin with a number, or
        // std::stoi throws.
        const std::vector<std::string>& encodings = args.command->Option("--encoding")->words;
        if (std::find(encodings.begin(), encodings.end(), value) == encodings.end()) return kNoSuchEncoding;
        options.Encoding = std::stoi(value);
    }
    for (const std::string& note : PackSprite(args.operands[0], args.operands[1], options).Notes) Note(args, note);
    return kExitOk;
}

bool IsSubcommand(const std::string& word) { return FindSubcommand(word) != nullptr; }

// The first word must name a subcommand, since the lookup's result is dereferenced unchecked; main
// asks IsSubcommand first.
int RunSubcommand(const std::vector<std::string>& words) {
    const Subcommand& command = *FindSubcommand(words.at(0));
    ParsedWords args;
    args.command = &command;
    bool optionsEnded = false;
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        // A lone "-" and an empty word are operands, as is every word after "--".
        if (optionsEnded || w.size() < 2 || w[0] != '-') {
            args.operands.push_back(w);
        } else if (w == "--") {
            optionsEnded = true;
        } else if (w == "--help") {
            // Answers at once, before the operands are counted, so --help works without them.
            std::cout << SubcommandHelpText(command);
            return kExitOk;
        } else if (const SubcommandOption* flag = command.Option(w); flag && !flag->takesValue) {
            args.flags.insert(w);
        } else if (const size_t eq = w.find('=');
                   eq != std::string::npos && Valued(command.Option(w.substr(0, eq)))) {
            // Splits at the first "=": "--add=a=b" gives --add the value "a=b". A flag written
            // with "=" matches no branch and ends as an unknown option.
            args.values[w.substr(0, eq)].push_back(w.substr(eq + 1));
        } else if (Valued(command.Option(w))) {
            if (i + 1 == words.size()) return Usage(command, "option '" + w + "' needs a value");
            // Takes the next word whatever it looks like: "--to --force" makes "--force" the
            // folder and sets no flag.
            args.values[w].push_back(words[++i]);
        } else {
            return Usage(command, "unknown option '" + w + "'", DidYouMean(w, OptionNames(command)));
        }
    }
    if (args.operands.size() < command.minOperands) return Usage(command, "too few arguments");
    if (args.operands.size() > command.maxOperands) return Usage(command, "too many arguments");
    try {
        const int status = command.run(args);
        // The two special statuses are no exit statuses and must be translated here before the
        // return.
        if (status == kNoSuchEncoding)
            return Usage(command, "option '--encoding' needs " + OneOf(command.Option("--encoding")->words));
        if (status == kWordsDoNotGoTogether) return Usage(command, "these arguments do not go together");
        return status;
    } catch (const UsageMistake& mistake) {
        return Usage(command, mistake.what());
    } catch (...) {
        // Must stay inside the handler and after the UsageMistake one: the message comes from the
        // exception being handled.
        return Failed(CurrentExceptionMessage());
    }
}

}  // namespace tovrel::cli
