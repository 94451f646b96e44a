// Where the targets that read files put each input: a memory-backed folder
// where there is one (an input is written per execution), else the temporary
// folder. Each process has its own name, removed when the process ends; a
// process killed by a finding or a timeout cannot remove its own, so the next
// one removes the names of processes that no longer run.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace tovrel::fuzz {

class ScratchPath {
public:
    explicit ScratchPath(const std::string& name)
        : path_(Folder() / (kPrefix + std::to_string(::getpid()) + "-" + name)) {
        RemoveLeftovers();
    }
    ~ScratchPath() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchPath(const ScratchPath&) = delete;
    ScratchPath& operator=(const ScratchPath&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    static constexpr const char* kPrefix = "tovrel-fuzz-";

    static std::filesystem::path Folder() {
        return ::access("/dev/shm", W_OK) == 0 ? std::filesystem::path("/dev/shm")
                                                : std::filesystem::temp_directory_path();
    }

    // Removes every "tovrel-fuzz-PID-..." of a PID that names no process.
    void RemoveLeftovers() const {
        std::error_code error;
        const std::string prefix = kPrefix;
        for (const auto& entry : std::filesystem::directory_iterator(path_.parent_path(), error)) {
            const std::string leaf = entry.path().filename().string();
            if (leaf.rfind(prefix, 0) != 0) continue;
            const size_t digits = leaf.find_first_not_of("0123456789", prefix.size());
            if (digits == prefix.size() || digits == std::string::npos || leaf[digits] != '-') continue;
            const long pid = std::strtol(leaf.c_str() + prefix.size(), nullptr, 10);
            if (pid <= 0 || pid > INT32_MAX) continue;
            if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
                std::error_code ignored;
                std::filesystem::remove_all(entry.path(), ignored);
            }
        }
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
