/*
 * Builds the tables of the job options and of the subcommands, and makes from them the help texts,
 * the usage lines and the suggestions for mistyped options. JobOptions() and Subcommands() each
 * build their table on first use and then hand out the same constant one, so pointers into a table
 * stay good. The subcommand table depends on the job table, because export copies its options from
 * there; the job table must not look back at the subcommands. TableDisagreements() compares the
 * hand-written usages, words and examples with the rows they belong to.
 */
#include "commandtable.h"

#include <algorithm>
#include <limits>

#include "common/nearestname.h"
#include "output/outputformat.h"
#include "platform/asciicase.h"
#include "subcommands.h"

namespace tovrel::cli {
namespace {

// The help text's options: each name (and value) in a column of this width,
// its text beside it, or after two blanks when the name is wider.
constexpr size_t kHelpColumn = 14;

// The seven blanks are as wide as "Usage: ", so the further usage lines stand under the first. The
// usages of info and pack-lod hold the same blanks after their line break for their second form.
constexpr const char* kInitSynopsis = "       tovrel-cli [--root DIR] --init GAMEFOLDER\n";
constexpr const char* kVersionSynopsis = "       tovrel-cli --help | --version\n";
constexpr const char* kAbout =
    "\n"
    "Reads Tovrel.ini from the current folder, like the Tovrel window.\n"
    "Without ENTRY: lists the entries of the drop-down list (INDEX<TAB>TEXT),\n"
    "then the caption. With ENTRY (an entry's index or its exact text): runs\n"
    "that entry's job as Start would, then prints the caption.\n"
    "\n";
constexpr const char* kExitStatuses =
    "\n"
    "Exit status: 0 done, 1 an error caption, an error box or outputs not\n"
    "written, 2 a usage error, 3 the configuration error. --init: 0 written,\n"
    "1 a file or folder could not be written, 2 nothing written (a Tovrel.ini\n"
    "is there already, or no game folder, data folder or archive).\n"
    "\n"
    "A subcommand is the first word only: tovrel-cli SUBCOMMAND --help tells\n"
    "more. An entry named like a subcommand is reached with -- before it.\n";

// Setting the member pointer is what makes this a flag: TakesValue() tests it for null. needs and
// take stay empty functions here, and calling an empty std::function throws, so a parser has to
// ask TakesValue() first.
JobOption Flag(std::string name, bool JobArguments::*field, std::vector<std::string> help) {
    JobOption option;
    option.name = std::move(name);
    option.flag = field;
    option.help = std::move(help);
    return option;
}

// An option whose value names a folder; an empty one is refused.
JobOption FolderOption(std::string name, std::string needs, std::optional<std::string> JobArguments::*field) {
    // The caller still has to set value: with neither value nor words, WithValue() would end in a
    // bare blank. The lambdas hold copies of name and needs because they outlive this call.
    JobOption option;
    option.name = name;
    option.needs = [needs] { return needs; };
    option.take = [name, needs, field](JobArguments& args, const std::string& value) -> std::string {
        // A returned text is the refusal and an empty one means the value was taken. For --root
        // with an empty value it is "option '--root' needs a folder", and the field stays as it
        // was.
        if (value.empty()) return "option '" + name + "' needs " + needs;
        args.*field = value;
        return {};
    };
    option.completion = ValueCompletion::Folders;
    return option;
}

// The order of the returned list is the order of the help text and of the completion. Rows with
// inSynopsis false are left out of the first usage line, since the fixed synopsis lines name them.
std::vector<JobOption> MakeJobOptions() {
    JobOption root = FolderOption("--root", "a folder", &JobArguments::root);
    root.value = "DIR";
    root.help = {"output root and base of the lists folder, instead of the", "program's folder"};

    JobOption quiet = Flag("--quiet", &JobArguments::quiet, {"errors only: no progress line, warnings or notes"});
    JobOption strict =
        Flag("--strict", &JobArguments::strict, {"every warning is an error: exit status 1 when any was given"});

    JobOption format;
    format.name = "--format";
    format.needs = [] { return OutputFormatChoices(); };
    // In any letter case, as the key "format" of Tovrel.ini takes it.
    format.take = [](JobArguments& args, const std::string& value) -> std::string {
        // The result is stored before it is tested, so a word that names no format also clears a
        // format taken earlier on the same command line.
        args.format = ParseOutputFormat(value, LetterCase::Any);
        if (!args.format) return "option '--format' needs " + OutputFormatChoices() + ", not '" + value + "'";
        return {};
    };
    format.words = {"bmp", "png"};  // the formats' names (tovrel-mkcompletion checks them against the formats)
    format.completion = ValueCompletion::Words;
    format.help = {"the files written, instead of Tovrel.ini's format"};

    JobOption init = FolderOption("--init", "a game folder", &JobArguments::init);
    init.value = "GAMEFOLDER";
    init.help = {"writes Tovrel.ini into the current folder for that",
                 "game folder, and the lists folder and object lists it names",
                 "when missing; never replaces a Tovrel.ini"};
    init.restMayFollow = true;
    init.inSynopsis = false;
    // With no help lines --help and --version get no line among the options; HelpText() tests for
    // that, because OptionLines() reads the first help line unconditionally.
    JobOption help = Flag("--help", &JobArguments::help, {});
    help.inSynopsis = false;
    JobOption version = Flag("--version", &JobArguments::version, {});
    version.inSynopsis = false;

    return {root,
            quiet,
            strict,
            format,
            Flag("--sheets", &JobArguments::sheets, {"a sprite sheet (PNG and JSON) beside each sprite's frames"}),
            Flag("--manifest", &JobArguments::manifest, {"a sprite.json in each sprite's folder, for pack-def"}),
            Flag("--previews", &JobArguments::previews, {"an animated PNG of each group beside each sprite's frames"}),
            Flag("--gallery", &JobArguments::gallery, {"a gallery page, index.html, in the output root"}),
            init,
            help,
            version};
}

// The option of the jobs of that name.
const JobOption& JobOptionNamed(const std::string& name) {
    for (const JobOption& option : JobOptions())
        if (option.name == name) return option;
    // A name misspelt in Export() ends here, on the first call of Subcommands() and not at compile
    // time.
    throw std::logic_error("no option " + name + " in the table of the jobs");
}

SubcommandOption Shown(std::string name, std::vector<std::string> help) {
    SubcommandOption option;
    option.name = std::move(name);
    option.help = std::move(help);
    return option;
}
// Words are offered by the completion only when completion is Words, so the two arguments go
// together, as for --encoding. With a value name given, the usage shows that name and not the
// words: "--encoding N", not "--encoding 0|1|2|3".
SubcommandOption Valued(std::string name, std::string value, std::vector<std::string> help,
                        ValueCompletion completion = ValueCompletion::Files, std::vector<std::string> words = {}) {
    SubcommandOption option;
    option.name = std::move(name);
    option.takesValue = true;
    option.completion = completion;
    option.words = std::move(words);
    option.value = std::move(value);
    option.help = std::move(help);
    return option;
}
// --quiet keeps a subcommand's notes back; it is not told in the usage.
SubcommandOption Quiet() {
    SubcommandOption option;
    option.name = "--quiet";
    option.offered = false;
    return option;
}
// Shared by the rows of the table, which copy it. It is initialised at program start, so
// Subcommands() must not be called from the initialiser of a global in another source file, which
// might run earlier.
const SubcommandOption kQuiet = Quiet();

// An option of the jobs as an option of export, which writes as they do.
SubcommandOption AsExportOption(const std::string& name, std::vector<std::string> help = {}) {
    // Only what the usage, the help and the completion need is copied. flag and take stay behind,
    // since they fill JobArguments, while a subcommand gets its options as ParsedWords. A help
    // text passed in replaces that of the jobs, for options whose default differs in export.
    const JobOption& job = JobOptionNamed(name);
    SubcommandOption option;
    option.name = job.name;
    option.takesValue = job.TakesValue();
    option.completion = job.completion;
    option.words = job.words;
    option.value = job.value;
    option.help = help.empty() ? job.help : std::move(help);
    return option;
}

Subcommand Export() {
    Subcommand command;
    command.name = "export";
    command.options = {AsExportOption("--root", {"the output root, instead of the current folder"}),
                       AsExportOption("--format", {"the files written, BMP (the default) or PNG"}),
                       AsExportOption("--sheets"),
                       AsExportOption("--manifest"),
                       AsExportOption("--previews"),
                       AsExportOption("--gallery"),
                       kQuiet};
    // The usage is made from the options just listed, so the list must be complete before this
    // loop. It gives "[--root DIR] [--format bmp|png] [--sheets] " and so on, without --quiet,
    // which is not offered.
    for (const SubcommandOption& option : command.options)
        if (option.offered) command.usage += "[" + option.WithValue() + "] ";
    command.usage += "ARCHIVE NAME...";
    // The archive and at least one name; there is no upper limit to the names.
    command.minOperands = 2;
    command.maxOperands = std::numeric_limits<size_t>::max();
    command.run = ExportCommand;
    command.about = {"Exports the sprites, or the images, NAME... of ARCHIVE (in any letter case)",
                     "as the sprite archive's or bitmap archive's job exports them: the same files",
                     "in the same folder below the output root, the one named after the archive.",
                     "It reads no Tovrel.ini and needs no list."};
    command.example = "tovrel-cli export --root output --format png game/data/gamesprites.lod circle.def";
    return command;
}

// The rows are filled by position: name, usage, options, least and most operands, function, about,
// example. The two counts have the same type, so swapping them would still compile. In pack-lod
// the range 0 to 2 covers both forms: FOLDER and OUT.lod are two operands, while with --update the
// archive is the option's value and no operand is left. The range alone does not tell the forms
// apart.
std::vector<Subcommand> MakeSubcommands() {
    const SubcommandOption json = Shown("--json", {"the same as JSON, for scripts"});
    return {
        {"list",
         "[--json] ARCHIVE",
         {json},
         1,
         1,
         ListCommand,
         {"Lists every entry of ARCHIVE, one a line: its name, kind, size, stored size", "and whether it is compressed."},
         "tovrel-cli list game/data/gamesprites.lod"},
        {"info",
         "[--json] ARCHIVE ENTRY\n       tovrel-cli info [--json] FILE",
         {json},
         1,
         2,
         InfoCommand,
         {"Tells what one entry of ARCHIVE holds (a sprite's groups and frames, an", "image's size and depth), or what a loose DEF sprite or LOD image FILE holds."},
         "tovrel-cli info game/data/gamesprites.lod circle.def"},
        {"pack-def",
         "[--encoding N] [--nearest] [--any-size] SOURCE OUT.def",
         {Valued("--encoding", "N", {"every frame in encoding N, instead of the manifest's or", "the smallest"},
                 ValueCompletion::Words, {"0", "1", "2", "3"}),
          Shown("--nearest", {"a colour not in the palette takes the nearest one there,", "instead of an error"}),
          Shown("--any-size", {"a frame not of the full size is kept at its size, with a", "note, instead of an error"}),
          kQuiet},
         2,
         2,
         PackDefCommand,
         {"Packs the frames of one sprite (its folder SOURCE, BMP or PNG, as an export", "wrote it, with or without its sprite.json) back into a DEF sprite."},
         "tovrel-cli pack-def output/gamesprites/circle circle.def"},
        {"pack-image",
         "SOURCE OUT",
         {kQuiet},
         2,
         2,
         PackImageCommand,
         {"Packs a BMP or PNG picture into an image of the bitmap archive: 8 bits with", "its palette, or 24 bits."},
         "tovrel-cli pack-image output/gamebitmaps/title.bmp title.pcx"},
        {"pack-lod",
         "[--store] FOLDER OUT.lod\n"
         "       tovrel-cli pack-lod [--store] --update ARCHIVE [--add FILE]... [--replace FILE]... [--remove NAME]...",
         {Shown("--store", {"new entries stored as they are, not compressed"}),
          Valued("--update", "ARCHIVE", {"changes ARCHIVE: the new one is moved over it only when", "whole"}),
          Valued("--add", "FILE", {"with --update: adds FILE as an entry of its name"}),
          Valued("--replace", "FILE", {"with --update: replaces the entry of FILE's name"}),
          Valued("--remove", "NAME", {"with --update: removes the entry NAME"}, ValueCompletion::Nothing), kQuiet},
         0,
         2,
         PackLodCommand,
         {"Makes an archive OUT.lod of every file in FOLDER, or changes an archive."},
         "tovrel-cli pack-lod --update game/data/gamesprites.lod --replace circle.def"},
        {"unpack-lod",
         "[--force] ARCHIVE FOLDER",
         {Shown("--force", {"into a folder that is not empty, replacing files of the", "entries' names"}), kQuiet},
         2,
         2,
         UnpackLodCommand,
         {"Writes every entry of ARCHIVE into FOLDER, empty or new, as a file of its", "name as it is stored, so that pack-lod of FOLDER gives the same entries."},
         "tovrel-cli unpack-lod game/data/gamesprites.lod unpacked"},
        {"extract",
         "[--force] [--to FOLDER] ARCHIVE NAME...",
         {Shown("--force", {"replaces files of the entries' names"}),
          Valued("--to", "FOLDER", {"into FOLDER, which must exist, instead of the current", "folder"},
                 ValueCompletion::Folders),
          kQuiet},
         2,
         std::numeric_limits<size_t>::max(),
         ExtractCommand,
         {"Writes the entries NAME... of ARCHIVE (in any letter case) as files of their", "names, as they are stored, into the current folder."},
         "tovrel-cli extract --to files game/data/gamesprites.lod circle.def"},
        Export(),
    };
}

// The lines of one option in a help text: its name (and value) in a column
// of `column` characters, its text beside it, or after two blanks when the
// name is wider.
std::string OptionLines(const std::string& withValue, const std::vector<std::string>& help, size_t column) {
    // help must hold at least one line, as front() of an empty vector is undefined.
    std::string head = "  " + withValue;
    // At least two blanks follow the name. In a column of 14, "--root DIR" with its indent takes
    // 12 characters and is filled up to 14; "--init GAMEFOLDER" takes 19 and its text starts at
    // 21, while its further lines still start at 14.
    head.resize(std::max(head.size() + 2, column), ' ');
    std::string text = head + help.front() + '\n';
    for (size_t i = 1; i < help.size(); ++i) text += std::string(column, ' ') + help[i] + '\n';
    return text;
}

}  // namespace

// An empty value name means that the words themselves are shown: --format, with the words bmp and
// png, becomes "--format bmp|png".
std::string JobOption::WithValue() const {
    if (!TakesValue()) return name;
    return name + ' ' + (value.empty() ? Joined(words, "|") : value);
}

// Works as for the jobs' options, but here takesValue is a field of its own. The result has to
// stand letter for letter in the subcommand's usage, which TableDisagreements() searches for it.
std::string SubcommandOption::WithValue() const {
    if (!takesValue) return name;
    return name + ' ' + (value.empty() ? Joined(words, "|") : value);
}

const std::vector<JobOption>& JobOptions() {
    static const std::vector<JobOption> table = MakeJobOptions();
    return table;
}

// An option that was not given yields a shared empty list, so a caller can loop over the result
// without asking first. Otherwise the reference points into values and lives no longer than this
// object.
const std::vector<std::string>& ParsedWords::All(const std::string& option) const {
    static const std::vector<std::string> none;
    const auto found = values.find(option);
    return found == values.end() ? none : found->second;
}

// Finds options that are not offered too, such as --quiet. --help is in no row, so it gives
// nullptr and has to be handled apart from the table.
const SubcommandOption* Subcommand::Option(const std::string& option) const {
    for (const SubcommandOption& o : options)
        if (o.name == option) return &o;
    return nullptr;
}

const std::vector<Subcommand>& Subcommands() {
    static const std::vector<Subcommand> table = MakeSubcommands();
    return table;
}

// The comparison is exact, letter case included: "List" is no subcommand.
const Subcommand* FindSubcommand(const std::string& word) {
    for (const Subcommand& command : Subcommands())
        if (command.name == word) return &command;
    return nullptr;
}

// The usage lines come first, the jobs' line before --init, the subcommands and --help, then the
// options with their texts. Options without help lines are skipped, which also keeps OptionLines()
// from reading an empty list.
std::string HelpText() {
    std::string text = "Usage: tovrel-cli";
    for (const JobOption& option : JobOptions())
        if (option.inSynopsis) text += " [" + option.WithValue() + "]";
    text += " [ENTRY]\n";
    text += kInitSynopsis;
    for (const Subcommand& command : Subcommands()) text += "       tovrel-cli " + command.name + ' ' + command.usage + '\n';
    text += kVersionSynopsis;
    text += kAbout;
    for (const JobOption& option : JobOptions())
        if (!option.help.empty()) text += OptionLines(option.WithValue(), option.help, kHelpColumn);
    text += kExitStatuses;
    return text;
}

std::string SubcommandHelpText(const Subcommand& command) {
    std::string text = "Usage: tovrel-cli " + command.name + ' ' + command.usage + "\n\n";
    for (const std::string& line : command.about) text += line + '\n';
    // One column for all the options, wide enough for the widest.
    size_t column = kHelpColumn;
    // The 4 is the two blanks before the name and the two after it. For pack-lod the widest is
    // "--update ARCHIVE" with 16 characters, so the column is 20; for list, "--json" needs only 10
    // and the column stays at 14.
    for (const SubcommandOption& option : command.options)
        if (option.offered) column = std::max(column, option.WithValue().size() + 4);
    bool first = true;
    for (const SubcommandOption& option : command.options) {
        if (!option.offered) continue;
        // The blank line comes before the first offered option only. A subcommand that has none,
        // such as pack-image, gets no empty block between its description and the example.
        text += first ? "\n" : "";
        first = false;
        text += OptionLines(option.WithValue(), option.help, column);
    }
    text += "\nExample: " + command.example + '\n';
    return text;
}

// A difference in letter case alone is looked for first, and the nearest name only when there is
// none. "--Format=png" is cut to "--Format" and leads to "did you mean '--format'?".
std::string DidYouMean(const std::string& word, const std::vector<std::string>& options) {
    const std::string given = word.substr(0, word.find('='));
    std::vector<std::string_view> known(options.begin(), options.end());
    std::string near;
    for (const std::string& option : options)
        if (SameIgnoringCase(option, given) && option != given) near = option;  // NearestName passes these by
    if (near.empty()) near = NearestName(given, known);
    return near.empty() ? std::string() : "did you mean '" + near + "'?";
}

std::vector<std::string> JobOptionNames() {
    std::vector<std::string> names;
    for (const JobOption& option : JobOptions()) names.push_back(option.name);
    return names;
}

// Unlike the help and the completion, this list also holds the options that are not offered.
// --help is added by hand because no row has it.
std::vector<std::string> OptionNames(const Subcommand& command) {
    std::vector<std::string> names;
    for (const SubcommandOption& option : command.options) names.push_back(option.name);
    names.push_back("--help");
    return names;
}

std::vector<std::string> TableDisagreements() {
    std::vector<std::string> problems;
    for (const JobOption& option : JobOptions()) {
        if (option.name == "--format") {
            for (const std::string& word : option.words)
                if (!ParseOutputFormat(word, LetterCase::Exact))
                    problems.push_back("--format offers '" + word + "', which names no output format");
            // The whole phrase is compared, so the words must be the same as the formats and also
            // in the same order.
            if (OneOf(option.words) != OutputFormatChoices())
                problems.push_back("--format offers " + OneOf(option.words) + ", the formats are " +
                                   OutputFormatChoices());
        }
        // For an option with a value, completing words and having words must both be true or both
        // be false. --format has both and --root neither; one without the other is reported.
        if (option.TakesValue() && (option.completion == ValueCompletion::Words) == option.words.empty())
            problems.push_back(option.name + " completes words, but has none, or has words it does not complete");
    }
    for (const Subcommand& command : Subcommands()) {
        for (const SubcommandOption& option : command.options) {
            if (!option.offered) continue;
            // This is a plain text search, so renaming an option or its value name in a row
            // without changing the hand-written usage is reported here.
            if (command.usage.find(option.WithValue()) == std::string::npos)
                problems.push_back(command.name + " offers " + option.WithValue() + ", which its usage does not name");
            if (option.help.empty()) problems.push_back(command.name + " offers " + option.name + ", which its help does not tell");
        }
        if (command.about.empty()) problems.push_back(command.name + "'s help does not say what it does");
        if (!command.example.starts_with("tovrel-cli " + command.name + ' '))
            problems.push_back(command.name + "'s example is no command line of it");
    }
    return problems;
}

// The separator is left out while the line is still empty, so empty words at the front leave no
// trace: "" and "a" give "a".
std::string Joined(const std::vector<std::string>& words, const std::string& separator) {
    std::string line;
    for (const std::string& w : words) line += (line.empty() ? "" : separator) + w;
    return line;
}

// The test for the first word comes before the one for the last, so a single word stands alone
// without " or ". Two words give "bmp or png", and an empty list gives an empty text.
std::string OneOf(const std::vector<std::string>& words) {
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    return text;
}

}  // namespace tovrel::cli
