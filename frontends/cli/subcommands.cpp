#include "subcommands.h"

#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <set>

#include "clifrontend.h"
#include "common/exceptions.h"
#include "common/kvsysutils.h"
#include "exitstatus.h"
#include "pack/unpacker.h"
#include "tovrel/archive.h"
#include "tovrel/pack.h"

namespace tovrel::cli {
namespace {

// What a subcommand's run returns for a usage error its parser cannot see.
constexpr int kWordsDoNotGoTogether = -1;
constexpr int kNoSuchEncoding = -2;

// The words of one subcommand's command line, sorted out.
struct Parsed {
    std::set<std::string> flags;                            // options without a value that were given
    std::map<std::string, std::vector<std::string>> values;  // options with a value, each time given
    std::vector<std::string> operands;                       // the other words, in order

    bool Has(const std::string& flag) const { return flags.contains(flag); }
    const std::vector<std::string>& All(const std::string& option) const {
        static const std::vector<std::string> none;
        const auto found = values.find(option);
        return found == values.end() ? none : found->second;
    }
};

struct Subcommand {
    std::string name;
    std::string usage;                  // after "tovrel-cli NAME "
    std::vector<std::string> flags;     // options without a value
    std::vector<std::string> valued;    // options that take a value (may repeat)
    size_t minOperands;
    size_t maxOperands;
    std::function<int(const Parsed&)> run;
};

void Note(const Parsed& args, const std::string& line) {
    if (!args.Has("--quiet")) std::cerr << "tovrel-cli: note: " << Visible(line) << '\n';
}

int Failed(const std::string& message) {
    std::cerr << "tovrel-cli: " << Visible(message) << '\n';
    return kExitFailed;
}

int Usage(const Subcommand& command, const std::string& message) {
    std::cerr << "tovrel-cli: " << command.name << ": " << Visible(message) << '\n';
    std::cerr << "Usage: tovrel-cli " << command.name << ' ' << command.usage << '\n';
    std::cerr << "Try 'tovrel-cli " << command.name << " --help'.\n";
    return kExitUsage;
}

// ------------------------------------------------------------ pack-lod

int PackLod(const Parsed& args) {
    ArchivePackOptions options;
    options.Store = args.Has("--store");
    const std::vector<std::string>& update = args.All("--update");
    if (update.empty()) {
        if (args.operands.size() != 2 || !args.All("--add").empty() || !args.All("--replace").empty() ||
            !args.All("--remove").empty())
            return kWordsDoNotGoTogether;
        for (const std::string& note : PackArchive(args.operands[0], args.operands[1], options).Notes) Note(args, note);
        return kExitOk;
    }
    if (update.size() != 1 || !args.operands.empty()) return kWordsDoNotGoTogether;
    const ArchiveUpdate changes{args.All("--add"), args.All("--replace"), args.All("--remove")};
    for (const std::string& note : UpdateArchive(update[0], changes, options).Notes) Note(args, note);
    return kExitOk;
}

// ------------------------------------------------------------ list, info

int List(const Parsed& args) {
    const Archive archive(args.operands[0]);
    std::cout << (args.Has("--json") ? archive.ListingJson() : archive.ListingText());
    return kExitOk;
}

int Info(const Parsed& args) {
    const bool json = args.Has("--json");
    std::cout << (args.operands.size() == 1 ? DescribeFile(args.operands[0], json)
                                            : DescribeEntry(args.operands[0], args.operands[1], json));
    return kExitOk;
}

// ------------------------------------------------------------ unpack-lod, extract

std::string UnpackSummary(const std::string& folder, const TUnpackResult& r) {
    return "wrote " + std::to_string(r.Files) + (r.Files == 1 ? " file" : " files") + " of " +
           std::to_string(r.Bytes) + " bytes into \"" + PathForMessage(folder.empty() ? "." : folder) + "\"";
}

int UnpackLodCommand(const Parsed& args) {
    const TUnpackResult r = UnpackLod(args.operands[0], args.operands[1], TUnpackOptions{args.Has("--force")});
    Note(args, UnpackSummary(args.operands[1], r));
    return kExitOk;
}

int ExtractCommand(const Parsed& args) {
    const std::vector<std::string>& to = args.All("--to");
    if (to.size() > 1) return kWordsDoNotGoTogether;
    const std::string folder = to.empty() ? std::string() : to[0];
    const std::vector<std::string> names(args.operands.begin() + 1, args.operands.end());
    const TUnpackResult r = ExtractEntries(args.operands[0], names, folder, TUnpackOptions{args.Has("--force")});
    Note(args, UnpackSummary(folder, r));
    return kExitOk;
}

// ------------------------------------------------------------ pack-image

int PackImageCommand(const Parsed& args) {
    for (const std::string& note : PackLodImage(args.operands[0], args.operands[1]).Notes) Note(args, note);
    return kExitOk;
}

// ------------------------------------------------------------ pack-def

int PackDefCommand(const Parsed& args) {
    SpritePackOptions options;
    options.Nearest = args.Has("--nearest");
    options.AnySize = args.Has("--any-size");
    const std::vector<std::string>& encoding = args.All("--encoding");
    if (!encoding.empty()) {
        const std::string& value = encoding.back();
        if (value.size() != 1 || value[0] < '0' || value[0] > '3') return kNoSuchEncoding;
        options.Encoding = value[0] - '0';
    }
    for (const std::string& note : PackSprite(args.operands[0], args.operands[1], options).Notes) Note(args, note);
    return kExitOk;
}

const std::vector<Subcommand>& Subcommands() {
    static const std::vector<Subcommand> table = {
        {"list", "[--json] ARCHIVE", {"--json"}, {}, 1, 1, List},
        {"info", "[--json] ARCHIVE ENTRY\n       tovrel-cli info [--json] FILE", {"--json"}, {}, 1, 2, Info},
        {"pack-def", "[--encoding N] [--nearest] [--any-size] SOURCE OUT.def", {"--nearest", "--any-size", "--quiet"},
         {"--encoding"}, 2, 2, PackDefCommand},
        {"pack-image", "SOURCE OUT", {"--quiet"}, {}, 2, 2, PackImageCommand},
        {"pack-lod",
         "[--store] FOLDER OUT.lod\n"
         "       tovrel-cli pack-lod [--store] --update ARCHIVE [--add FILE]... [--replace FILE]... [--remove NAME]...",
         {"--store", "--quiet"},
         {"--update", "--add", "--replace", "--remove"},
         0,
         2,
         PackLod},
        {"unpack-lod", "[--force] ARCHIVE FOLDER", {"--force", "--quiet"}, {}, 2, 2, UnpackLodCommand},
        {"extract", "[--force] [--to FOLDER] ARCHIVE NAME...", {"--force", "--quiet"}, {"--to"}, 2,
         std::numeric_limits<size_t>::max(), ExtractCommand},
    };
    return table;
}

const Subcommand* Find(const std::string& word) {
    for (const Subcommand& command : Subcommands())
        if (command.name == word) return &command;
    return nullptr;
}

bool Contains(const std::vector<std::string>& list, const std::string& word) {
    for (const std::string& w : list)
        if (w == word) return true;
    return false;
}

}  // namespace

bool IsSubcommand(const std::string& word) { return Find(word) != nullptr; }

std::string SubcommandUsage() {
    std::string text;
    for (const Subcommand& command : Subcommands()) text += "       tovrel-cli " + command.name + ' ' + command.usage + '\n';
    return text;
}

int RunSubcommand(const std::vector<std::string>& words) {
    const Subcommand& command = *Find(words.at(0));
    Parsed args;
    bool optionsEnded = false;
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (optionsEnded || w.size() < 2 || w[0] != '-') {
            args.operands.push_back(w);
        } else if (w == "--") {
            optionsEnded = true;
        } else if (w == "--help") {
            std::cout << "Usage: tovrel-cli " << command.name << ' ' << command.usage << '\n';
            return kExitOk;
        } else if (Contains(command.flags, w)) {
            args.flags.insert(w);
        } else if (const size_t eq = w.find('='); eq != std::string::npos && Contains(command.valued, w.substr(0, eq))) {
            args.values[w.substr(0, eq)].push_back(w.substr(eq + 1));
        } else if (Contains(command.valued, w)) {
            if (i + 1 == words.size()) return Usage(command, "option '" + w + "' needs a value");
            args.values[w].push_back(words[++i]);
        } else {
            return Usage(command, "unknown option '" + w + "'");
        }
    }
    if (args.operands.size() < command.minOperands) return Usage(command, "too few arguments");
    if (args.operands.size() > command.maxOperands) return Usage(command, "too many arguments");
    try {
        const int status = command.run(args);
        if (status == kNoSuchEncoding) return Usage(command, "option '--encoding' needs 0, 1, 2 or 3");
        if (status == kWordsDoNotGoTogether) return Usage(command, "these arguments do not go together");
        return status;
    } catch (...) {
        return Failed(CurrentExceptionMessage());
    }
}

}  // namespace tovrel::cli
