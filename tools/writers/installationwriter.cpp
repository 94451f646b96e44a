/*
 * Writes the archive, then the two text files, each step making its own folders; a throw leaves
 * earlier files in place.
 */
#include "writers/installationwriter.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace tovrel::writers {

void WriteTextFile(const std::string& path, const std::string& text) {
    const std::filesystem::path file(path);
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    // Binary mode keeps CRLF as given; Windows text mode would write CR CR LF.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // A failed open also ends here, since the stream sets a flag instead of throwing.
    if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteSpriteArchiveInstallation(const std::string& dir, const std::string& archive,
                                    std::vector<LodWriterEntry> entries) {
    const std::string crlf = "\r\n";
    WriteLod(dir + "/game/data/" + archive, std::move(entries));
    WriteTextFile(dir + "/objects.txt", "0" + crlf);
    // The archive is named without its game/data folder.
    WriteTextFile(dir + "/Tovrel.ini", "[options]" + crlf + "h3path=game" + crlf + "spritelod=" + archive + crlf +
                                           "objectslist=objects.txt" + crlf);
}

}  // namespace tovrel::writers
