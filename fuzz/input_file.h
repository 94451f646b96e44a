// Where the targets that read files put each input: a memory-backed folder
// where there is one (an input is written per execution), else the temporary
// folder. Each process has its own name, removed when the process ends.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace tovrel::fuzz {

class ScratchPath {
public:
    explicit ScratchPath(const std::string& name)
        : path_(Folder() / ("tovrel-fuzz-" + std::to_string(::getpid()) + "-" + name)) {}
    ~ScratchPath() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchPath(const ScratchPath&) = delete;
    ScratchPath& operator=(const ScratchPath&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    static std::filesystem::path Folder() {
        return ::access("/dev/shm", W_OK) == 0 ? std::filesystem::path("/dev/shm")
                                                : std::filesystem::temp_directory_path();
    }

    std::filesystem::path path_;
};

inline void WriteInput(const std::filesystem::path& path, const uint8_t* data, size_t size) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

}  // namespace tovrel::fuzz
