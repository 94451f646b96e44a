// The one bounds-checked reader every parser reads through: a read that would
// leave the data raises the parser's own error instead.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <span>

namespace tovrel {

class ByteReader {
public:
    // Called when a read would leave the data; must throw.
    using OverrunHandler = void (*)();

    ByteReader(std::span<const uint8_t> data, OverrunHandler onOverrun) : data_(data), onOverrun_(onOverrun) {}

    int64_t Size() const { return static_cast<int64_t>(data_.size()); }

    // Whether [offset, offset + count) lies inside the data (no overflow possible).
    bool Holds(int64_t offset, int64_t count) const {
        return offset >= 0 && count >= 0 && offset <= Size() && count <= Size() - offset;
    }

    std::span<const uint8_t> Bytes(int64_t offset, int64_t count) const {
        Require(offset, count);
        return data_.subspan(static_cast<size_t>(offset), static_cast<size_t>(count));
    }
    uint8_t U8(int64_t offset) const {
        Require(offset, 1);
        return data_[static_cast<size_t>(offset)];
    }
    uint16_t U16(int64_t offset) const {
        Require(offset, 2);
        const uint8_t* p = data_.data() + offset;
        return static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
    int32_t I32(int64_t offset) const {
        Require(offset, 4);
        const uint8_t* p = data_.data() + offset;
        return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                    (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
    }

private:
    void Require(int64_t offset, int64_t count) const {
        if (!Holds(offset, count)) {
            onOverrun_();
            std::abort();  // a handler that returns would let the read leave the data
        }
    }

    std::span<const uint8_t> data_;
    OverrunHandler onOverrun_;
};

}  // namespace tovrel
