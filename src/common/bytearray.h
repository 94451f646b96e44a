// TByteDynArray: one whole file's bytes, shared on copy, never changed once filled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tovrel {

class TByteDynArray {
public:
    TByteDynArray() = default;
    explicit TByteDynArray(std::vector<uint8_t> bytes)
        : bytes_(std::make_shared<const std::vector<uint8_t>>(std::move(bytes))) {}

    std::span<const uint8_t> Span() const { return bytes_ ? std::span<const uint8_t>(*bytes_) : std::span<const uint8_t>(); }
    const uint8_t* Data() const { return bytes_ ? bytes_->data() : nullptr; }
    size_t Size() const { return bytes_ ? bytes_->size() : 0; }
    bool Empty() const { return Size() == 0; }
    // True when both share the very same bytes (not merely equal contents).
    bool SharesWith(const TByteDynArray& other) const { return bytes_ == other.bytes_; }

private:
    std::shared_ptr<const std::vector<uint8_t>> bytes_;
};

}  // namespace tovrel
