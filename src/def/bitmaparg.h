// The bitmap arguments of FrameToBitmap and ExtractFrame: each is nothing, a
// bitmap, or CompositeMarker (draw a 32-bit composite of image and mask);
// and the result: the bitmap drawn into, owned by the caller when it is new.
#pragma once

#include <cstddef>
#include <memory>
#include <variant>

#include "common/bitmap.h"

namespace tovrel {

struct TCompositeMarker {
    explicit constexpr TCompositeMarker() = default;
};
inline constexpr TCompositeMarker CompositeMarker{};

class TBitmapArg {
public:
    TBitmapArg() = default;  // nothing
    TBitmapArg(std::nullptr_t) {}
    TBitmapArg(TBitmap& bitmap) : value_(&bitmap) {}
    TBitmapArg(TBitmap* bitmap) {
        if (bitmap) value_ = bitmap;
    }
    TBitmapArg(TCompositeMarker marker) : value_(marker) {}

    bool IsNothing() const { return std::holds_alternative<std::monostate>(value_); }
    bool IsMarker() const { return std::holds_alternative<TCompositeMarker>(value_); }
    // The bitmap, or nullptr for nothing and for the marker.
    TBitmap* Bitmap() const {
        const auto* bitmap = std::get_if<TBitmap*>(&value_);
        return bitmap ? *bitmap : nullptr;
    }

private:
    std::variant<std::monostate, TBitmap*, TCompositeMarker> value_;
};

// What a frame was drawn into: the caller's bitmap (Created empty), or a new
// bitmap that Created hands over to the caller.
struct TFrameBitmap {
    TBitmap* Bitmap = nullptr;
    std::unique_ptr<TBitmap> Created;
};

}  // namespace tovrel
