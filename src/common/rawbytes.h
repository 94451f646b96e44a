// RawBytes: a byte buffer whose bytes are not set when it is sized, for
// storage that is written in full right after (decoding buffers, bitmap
// pixels). Whoever sizes one writes every byte it later reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace tovrel {

class RawBytes {
public:
    RawBytes() = default;
    RawBytes(RawBytes&& other) noexcept
        : bytes_(std::move(other.bytes_)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    RawBytes& operator=(RawBytes&& other) noexcept {
        bytes_ = std::move(other.bytes_);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        return *this;
    }
    RawBytes(const RawBytes&) = delete;
    RawBytes& operator=(const RawBytes&) = delete;

    uint8_t* Data() { return bytes_.get(); }
    const uint8_t* Data() const { return bytes_.get(); }
    size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }

    // Sizes the buffer to `size` bytes, whose values are unset: the memory is
    // kept when it is large enough, and replaced (contents not kept) when not.
    // Even a buffer of 0 bytes has a real address. Raises std::bad_alloc.
    void Resize(size_t size) {
        if (!bytes_ || size > capacity_) {
            const size_t capacity = size < kSmallest ? kSmallest : size;
            bytes_ = std::make_unique_for_overwrite<uint8_t[]>(capacity);
            capacity_ = capacity;
        }
        size_ = size;
    }
    // No bytes; the memory goes.
    void Release() {
        bytes_.reset();
        size_ = capacity_ = 0;
    }

private:
    static constexpr size_t kSmallest = 4;
    std::unique_ptr<uint8_t[]> bytes_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace tovrel
