/*
 * Gives tests a scratch folder and a change of current folder that both undo themselves at the end
 * of their scope, and plain file access around them. The constructors and the reading and writing
 * functions throw when the file system refuses, which ends the test with a message; the
 * destructors pass an error_code and ignore it, since they may run while another exception is
 * under way.
 */
#include "support/test_support.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace tovrel::testing {

TempDir::TempDir() {
    // A random name, taken only when create_directory made the folder (it
    // reports a name already taken): the same on POSIX and on Windows.
    std::random_device random;
    // A taken name makes create_directory return false and leads to another try; other errors
    // throw at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path folder = fs::temp_directory_path() / ("tovrel-test-" + std::to_string(random()));
        if (fs::create_directory(folder)) {
            path_ = folder.string() + "/";
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // Make read-only leftovers removable first.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

// previous_ is filled before the body changes the folder, so it holds the one to go back to.
ScopedCurrentDir::ScopedCurrentDir(const std::string& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
}

ScopedCurrentDir::~ScopedCurrentDir() {
    std::error_code ec;
    fs::current_path(previous_, ec);
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Missing parent folders are made first, so callers can write "game/data/x" straight into an empty
// folder.
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteFileText(const std::string& path, const std::string& text) {
    WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

bool PathExists(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone still counts as there.
    return fs::exists(fs::symlink_status(path, ec));
}

std::vector<std::string> ListTree(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files.push_back(fs::relative(e.path(), folder).generic_string());
    // Folder iteration has no fixed order; sorting makes the list comparable.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace tovrel::testing
