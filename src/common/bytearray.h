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
    explicit TByteDynArray(std::vector<uint8_t> bytes) {
        auto held = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
        bytes_ = std::span<const uint8_t>(*held);
        owner_ = std::move(held);
    }
    // Shares bytes that owner keeps alive; the owner must not change them
    // while any array shares them.
    TByteDynArray(std::shared_ptr<const void> owner, std::span<const uint8_t> bytes)
        : owner_(std::move(owner)), bytes_(bytes) {}

    std::span<const uint8_t> Span() const { return bytes_; }
    const uint8_t* Data() const { return bytes_.data(); }
    size_t Size() const { return bytes_.size(); }
    bool Empty() const { return Size() == 0; }
    // True when both share the very same bytes (not merely equal contents).
    bool SharesWith(const TByteDynArray& other) const {
        return owner_ == other.owner_ && bytes_.data() == other.bytes_.data() && bytes_.size() == other.bytes_.size();
    }

private:
    std::shared_ptr<const void> owner_;
    std::span<const uint8_t> bytes_;
};

}  // namespace tovrel
