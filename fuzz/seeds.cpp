// Writes a small seed corpus for each fuzz target with the project's writers.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "writers/lodwriter.h"

namespace {

void Put(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string root = argc > 1 ? argv[1] : "fuzz-seeds";
    using tovrel::writers::BuildLod;
    const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
    Put(root + "/lod", "empty.lod", BuildLod({}));
    Put(root + "/lod", "mixed.lod", BuildLod({{"a.def", text, false}, {"B.PCX", text, true}, {"c.txt", {}, true}}));
    return 0;
}
