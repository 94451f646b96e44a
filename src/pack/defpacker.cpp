#include "pack/defpacker.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "common/bytewriter.h"
#include "common/kvsysutils.h"
#include "def/defformat.h"
#include "def/spritemanifest.h"
#include "pack/besidefile.h"
#include "pack/frameencoder.h"
#include "pack/packerror.h"
#include "pack/packinput.h"
#include "pack/palettemap.h"
#include "pack/picture.h"
#include "platform/asciicase.h"
#include "platform/files.h"

namespace tovrel {
namespace {

namespace df = defformat;

constexpr int64_t kMaxDefBytes = std::numeric_limits<int32_t>::max();
constexpr uint8_t kLastSpecial = 7;

struct Rect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    bool Empty() const { return Width == 0 || Height == 0; }
    int64_t Right() const { return int64_t{Left} + Width; }
    int64_t Bottom() const { return int64_t{Top} + Height; }
};

// The sprite to build: its structure (from the manifest, or made up from the
// folder's pictures) and where its pictures are.
struct SpriteSource {
    std::string Folder;  // ends in a separator
    std::string ManifestPath;
    bool Recorded = false;  // the frames' encodings and rectangles come from a manifest
    TSpriteManifest Sprite;
};

std::string WithSeparator(std::string folder) {
    if (folder.empty() || folder.find_last_of(platform::kFolderPartEnds) + 1 != folder.size())
        folder += platform::kPathSeparator;
    return folder;
}

bool EndsInPicture(const std::string& name) {
    return EndsWithIgnoringCase(name, ".bmp") || EndsWithIgnoringCase(name, ".png");
}

TSpriteManifest ReadManifest(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadPackInput(path, kMaxManifestBytes, {"manifest", "", ""});
    try {
        return ParseSpriteManifest(bytes);
    } catch (const EManifestInvalid& e) {
        throw EPackError("the manifest \"" + PathForMessage(path) + "\": " + e.Message());
    }
}

// Without a manifest: every picture of the folder a frame of group 0, in the
// order of the file names, named after the file with ".pcx". A name ending
// in .bmp or .png is a frame or refused by name; only folders are left out.
TSpriteManifest FramesOfFolder(const std::string& folder) {
    constexpr uint32_t kAllButFolders = platform::kAnyFileMask & ~platform::kAttrDirectory;
    std::vector<std::string> files;
    for (const std::string& name : platform::ListFolder(folder, "*", kAllButFolders)) {
        if (!EndsInPicture(name)) continue;
        if (name.find('\\') != std::string::npos)
            throw EPackError("the picture \"" + name + "\" in \"" + PathForMessage(folder) +
                             "\" has a backslash in its name, which separates folders in a frame's file name: "
                             "rename the file");
        const platform::FileKind kind = platform::KindOfPath(folder + name);
        if (kind == platform::FileKind::Folder) continue;
        if (kind != platform::FileKind::Regular)
            throw EPackError("the picture \"" + PathForMessage(folder + name) + "\" " + NotAFileText(kind));
        files.push_back(name);
    }
    std::sort(files.begin(), files.end());
    if (files.empty())
        throw EPackError("the folder \"" + PathForMessage(folder) + "\" holds no frames (.bmp or .png pictures) and no " +
                         kSpriteManifestName + ": give the folder an export wrote its frames into");
    if (static_cast<int64_t>(files.size()) > kMaxManifestFrames)
        throw EPackError("the folder \"" + PathForMessage(folder) + "\" holds more than " +
                         std::to_string(kMaxManifestFrames) + " pictures");
    TSpriteManifest m;
    TManifestGroup& group = m.Groups.emplace_back();
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string base = files[i].substr(0, files[i].size() - 4);
        if (i > 0 && SameIgnoringCase(files[i - 1].substr(0, files[i - 1].size() - 4), base))
            throw EPackError("the frame \"" + base + "\" is in \"" + PathForMessage(folder) + "\" twice, as \"" +
                             files[i - 1] + "\" and \"" + files[i] + "\": remove one of them");
        TManifestFrame& frame = group.Frames.emplace_back();
        frame.Name = base + ".pcx";
        frame.File = files[i];
        if (static_cast<int64_t>(frame.Name.size()) > df::kFrameNameSize)
            throw EPackError("the picture \"" + files[i] + "\" gives the frame name \"" + frame.Name + "\" of " +
                             std::to_string(frame.Name.size()) + " characters, and a frame's name holds at most " +
                             std::to_string(df::kFrameNameSize) + ": rename the file");
    }
    return m;
}

SpriteSource FindSource(const std::string& source) {
    SpriteSource s;
    if (platform::FolderExists(source)) {
        s.Folder = WithSeparator(source);
        s.ManifestPath = s.Folder + kSpriteManifestName;
        if (!platform::FileExists(s.ManifestPath)) {
            s.ManifestPath.clear();
            s.Sprite = FramesOfFolder(s.Folder);
            return s;
        }
    } else if (platform::FileExists(source)) {
        s.ManifestPath = source;
        s.Folder = FolderPart(source);
    } else {
        throw EPackError("\"" + PathForMessage(source) + "\" does not exist: give a sprite's folder of frames, or its " +
                         kSpriteManifestName);
    }
    s.Sprite = ReadManifest(s.ManifestPath);
    s.Recorded = true;
    return s;
}

// The picture file of a frame: as the manifest names it, or with the other
// extension when it was converted (a .bmp saved as .png, or back).
std::string FrameFile(const SpriteSource& s, const TManifestFrame& frame, const std::string& which) {
    if (frame.File.empty())
        throw EPackError(which + ": the manifest names no picture for it; export the sprite again with --manifest");
    const std::string path = s.Folder + frame.File;
    const platform::FileKind kind = platform::KindOfPath(path);
    if (kind == platform::FileKind::DanglingLink || kind == platform::FileKind::LinkLoop)
        throw EPackError(which + ": its picture \"" + PathForMessage(path) + "\" " + NotAFileText(kind));
    if (platform::FileExists(path)) return path;
    if (EndsInPicture(path)) {
        const std::string other =
            path.substr(0, path.size() - 4) + (EndsWithIgnoringCase(path, ".bmp") ? ".png" : ".bmp");
        if (platform::FileExists(other)) return other;
    }
    throw EPackError(which + ": its picture \"" + PathForMessage(path) + "\" is not there");
}

std::string SizeText(int64_t width, int64_t height) { return std::to_string(width) + " x " + std::to_string(height); }

// The size every frame's picture must have: the manifest's full size for
// the frame, or without a manifest the first frame's. A frame of the
// manifest with no pixels is exported as one pixel (PNG has no empty
// picture): that pixel stands for its full size.
struct ExpectedSize {
    int32_t Width = 0;
    int32_t Height = 0;
    const char* Whose = "";
    bool EmptyAsOnePixel = false;
};

// Refuses a picture that is not the size expected, unless --any-size.
void RequireSize(const ExpectedSize& expected, int32_t width, int32_t height, bool anySize, const std::string& which,
                 const std::string& path) {
    if (anySize || (width == expected.Width && height == expected.Height)) return;
    if (expected.EmptyAsOnePixel && width == 1 && height == 1) return;  // its pixel is checked when read
    throw EPackError(which + ": its picture \"" + PathForMessage(path) + "\" is " + SizeText(width, height) +
                     " pixels, and " + expected.Whose + " is " + SizeText(expected.Width, expected.Height) +
                     ": give the picture that size again, or give --any-size to store the frame at its new size");
}

// The frame's picture as palette indices, rows from the top: read as the
// colours it shows (see TIndexingSink), its size checked before its pixels.
std::vector<uint8_t> ReadIndices(const std::string& path, const std::string& which, const ExpectedSize& expected,
                                 const TDefPackOptions& options, std::optional<std::array<uint8_t, 768>>& palette,
                                 std::optional<TPaletteMap>& colours, const TSpriteAlpha& alpha, int32_t& width,
                                 int32_t& height, int64_t& nearestPixels) {
    TIndexingSink sink(
        [&](const TPictureHead& head) -> TPaletteMap& {
            RequireSize(expected, head.Width, head.Height, options.AnySize, which, path);
            width = head.Width;
            height = head.Height;
            if (!palette && head.Kind == TPictureKind::Indexed) palette = head.Palette;
            if (!palette)
                throw EPackError(which + ": its picture has colours, not palette indices, and the sprite has no "
                                 "palette yet: give the sprite's " + std::string(kSpriteManifestName) +
                                 " (export with --manifest), or make the first frame an 8-bit picture");
            if (!colours) colours.emplace(*palette, alpha);
            return *colours;
        },
        options.Nearest);
    try {
        ReadPictureFile(path, sink);
        std::vector<uint8_t> indices = sink.Finish();
        nearestPixels += sink.NearestPixels();
        return indices;
    } catch (const EColourNotHeld& e) {
        throw EPackError(which + ": the pixel at " + std::to_string(e.X) + ", " + std::to_string(e.Y) + " of \"" +
                         PathForMessage(path) + "\" has the colour " + e.Colour +
                         ", which the sprite's palette does not hold: paint it in a colour of the palette, or "
                         "give --nearest to take the nearest one");
    }
}

// The smallest rectangle that holds every pixel other than 0; empty when none.
Rect PictureBounds(const std::vector<uint8_t>& indices, int32_t width, int32_t height) {
    int32_t left = width, right = -1, top = height, bottom = -1;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = indices.data() + int64_t{y} * width;
        for (int32_t x = 0; x < width; ++x) {
            if (row[x] == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

bool Covers(const Rect& outer, const Rect& inner) {
    return inner.Empty() || (outer.Left <= inner.Left && inner.Right() <= outer.Right() && outer.Top <= inner.Top &&
                             inner.Bottom() <= outer.Bottom());
}

// One frame's pictures and what its encoding may be.
struct FrameWork {
    std::string Which;  // "frame N ("NAME")" for messages
    const TManifestFrame* Recorded = nullptr;  // with a manifest
    int32_t Width = 0;   // the picture's size: the frame's full size
    int32_t Height = 0;
    std::vector<uint8_t> Indices;
    Rect Bounds;         // of the pixels other than 0
    bool KeepRect = false;  // the manifest's rectangle still holds every pixel
};

// The frame stored in encoding e in rect (pixels outside the picture are 0).
TEncodedFrame Encode(const FrameWork& w, int32_t e, Rect rect, bool shortHeader) {
    std::vector<uint8_t> pixels(static_cast<size_t>(int64_t{rect.Width} * rect.Height), 0);
    for (int32_t y = 0; y < rect.Height; ++y) {
        const int64_t py = int64_t{rect.Top} + y;
        if (py < 0 || py >= w.Height) continue;
        for (int32_t x = 0; x < rect.Width; ++x) {
            const int64_t px = int64_t{rect.Left} + x;
            if (px >= 0 && px < w.Width)
                pixels[static_cast<size_t>(int64_t{y} * rect.Width + x)] = w.Indices[static_cast<size_t>(py * w.Width + px)];
        }
    }
    TFrameToEncode f;
    f.Encoding = e;
    f.FullWidth = w.Width;
    f.FullHeight = w.Height;
    f.Width = rect.Width;
    f.Height = rect.Height;
    f.LeftMargin = rect.Left;
    f.TopMargin = rect.Top;
    f.ShortHeader = shortHeader;
    f.Pixels = pixels;
    return EncodeFrame(f);
}

// The rectangle a frame takes in encoding e: the manifest's while it holds
// every pixel, else the smallest (for encoding 3 widened to whole blocks of
// 32); for encoding 1 with a 32-byte header cut to the full size when it
// would read as a short one.
Rect RectFor(const FrameWork& w, int32_t e, bool& shortHeader) {
    const TManifestFrame* r = w.Recorded;
    Rect rect = w.KeepRect ? Rect{r->LeftMargin, r->TopMargin, r->Width, r->Height} : w.Bounds;
    shortHeader = w.KeepRect && r->ShortHeader && e == 1;
    if (shortHeader) return rect;
    // A rectangle chosen anew is as wide as encoding 3 needs; the manifest's
    // is kept as it is (and encoding 3 cannot hold it when it is not).
    if (e == 3 && !w.KeepRect) rect.Width = (rect.Width + df::kBlockWidth - 1) / df::kBlockWidth * df::kBlockWidth;
    if (e == 1 && rect.Width > w.Width && rect.Height > w.Height) {
        // The part outside the full size is never drawn: cut it off.
        const int32_t left = std::max(rect.Left, 0), top = std::max(rect.Top, 0);
        const auto right = static_cast<int32_t>(std::min<int64_t>(rect.Right(), w.Width));
        const auto bottom = static_cast<int32_t>(std::min<int64_t>(rect.Bottom(), w.Height));
        rect = {left, top, std::max(0, right - left), std::max(0, bottom - top)};
    }
    return rect;
}

// Whether a pixel inside the frame's bounds has an index from `from` to `to`.
bool Holds(const FrameWork& w, uint8_t from, uint8_t to) {
    for (int64_t y = w.Bounds.Top; y < w.Bounds.Bottom(); ++y)
        for (int64_t x = w.Bounds.Left; x < w.Bounds.Right(); ++x) {
            const uint8_t i = w.Indices[static_cast<size_t>(y * w.Width + x)];
            if (i >= from && i <= to) return true;
        }
    return false;
}

// The frame's bytes: in the encoding asked for (--encoding, or the
// manifest's), or the smallest of those that keep its special colours as
// fill runs (encoding 0 only for a frame without special colours; 2 and 3
// only without index 7, which they have no fill code for).
std::vector<uint8_t> EncodeChosen(const FrameWork& w, const TDefPackOptions& options, bool recorded,
                                  std::vector<std::string>& notes) {
    std::optional<int32_t> asked = options.Encoding;
    if (!asked && w.Recorded) asked = w.Recorded->Encoding;
    bool shortHeader = false;
    if (asked) {
        std::string why;  // why the encoding asked for cannot hold the frame
        for (int32_t e = *asked; e >= 0; --e) {
            const TEncodedFrame encoded = Encode(w, e, RectFor(w, e, shortHeader), shortHeader);
            if (encoded.CannotHold.empty()) {
                if (e != *asked) notes.push_back(w.Which + " is stored in encoding " + std::to_string(e) + ": " + why);
                return encoded.Bytes;
            }
            if (why.empty()) why = encoded.CannotHold;
            if (recorded)
                throw EPackError(w.Which + " cannot be stored in encoding " + std::to_string(*asked) + ": " + why +
                                 "; give another with --encoding N");
        }
        throw EPackError(w.Which + " cannot be stored in encoding " + std::to_string(*asked) + ": " + why);
    }
    const bool sevens = Holds(w, kLastSpecial, kLastSpecial);
    const bool specials = Holds(w, 0, kLastSpecial);
    std::vector<uint8_t> best;
    for (int32_t e : {1, 2, 3, 0}) {
        if (((e == 2 || e == 3) && sevens) || (e == 0 && specials)) continue;
        TEncodedFrame encoded = Encode(w, e, RectFor(w, e, shortHeader), shortHeader);
        if (encoded.CannotHold.empty() && (best.empty() || encoded.Bytes.size() < best.size()))
            best = std::move(encoded.Bytes);
    }
    return best;  // encoding 1 holds every frame
}

}  // namespace

std::vector<uint8_t> BuildDef(const std::string& source, const TDefPackOptions& options, TDefPackResult& result) {
    if (options.Encoding && (*options.Encoding < 0 || *options.Encoding > 3))
        throw EPackError("encoding " + std::to_string(*options.Encoding) + " does not exist: the encodings are 0 to 3");
    const SpriteSource s = FindSource(source);
    const TSpriteManifest& m = s.Sprite;
    result = TDefPackResult{};
    result.Manifest = s.Recorded;
    if (!s.ManifestPath.empty()) result.Inputs.push_back(s.ManifestPath);
    result.Groups = static_cast<int64_t>(m.Groups.size());
    result.Frames = m.FramesCount();

    // The palette: the manifest's, or the first indexed picture's.
    std::optional<std::array<uint8_t, 768>> palette;
    if (s.Recorded) palette = m.Palette;

    // The header, the group records with their names and offset slots.
    std::vector<uint8_t> out;
    for (int k = 0; k < 3; ++k) AppendI32(out, m.Header[static_cast<size_t>(k)]);
    AppendI32(out, static_cast<int64_t>(m.Groups.size()));
    const size_t paletteAt = out.size();
    out.resize(out.size() + static_cast<size_t>(df::kPaletteSize));
    std::vector<size_t> slots;
    for (const TManifestGroup& g : m.Groups) {
        AppendI32(out, g.Number);
        AppendI32(out, static_cast<int64_t>(g.Frames.size()));
        AppendI32(out, g.Words[0]);
        AppendI32(out, g.Words[1]);
        for (const TManifestFrame& f : g.Frames) {
            const size_t at = out.size();
            out.resize(at + static_cast<size_t>(df::kFrameNameSize), 0);
            std::memcpy(out.data() + at, f.Name.data(), std::min<size_t>(f.Name.size(), df::kFrameNameSize));
        }
        for (size_t k = 0; k < g.Frames.size(); ++k) {
            slots.push_back(out.size());
            AppendI32(out, 0);
        }
    }

    std::optional<TPaletteMap> colours;
    std::optional<ExpectedSize> firstSize;  // without a manifest: the first frame's
    std::unordered_map<std::string, int64_t> stored;  // a frame's bytes -> where they are: identical frames share them
    size_t slot = 0;
    int64_t flat = 0;
    for (const TManifestGroup& g : m.Groups) {
        for (const TManifestFrame& f : g.Frames) {
            FrameWork w;
            w.Which = "frame " + std::to_string(flat++) + " (\"" + f.Name + "\") of \"" + PathForMessage(source) + "\"";
            w.Recorded = s.Recorded ? &f : nullptr;
            const std::string path = FrameFile(s, f, w.Which);
            result.Inputs.push_back(path);
            ExpectedSize expected;
            if (w.Recorded) {
                expected = {f.FullWidth, f.FullHeight, "its full size in the manifest",
                            f.FullWidth == 0 || f.FullHeight == 0};
            } else if (firstSize) {
                expected = *firstSize;
            } else {
                expected.Width = -1;  // the first frame sets the size of the others
            }
            const bool anySize = options.AnySize || expected.Width < 0;
            TDefPackOptions reading = options;
            reading.AnySize = anySize;
            w.Indices = ReadIndices(path, w.Which, expected, reading, palette, colours, m.Alpha, w.Width, w.Height,
                                    result.NearestPixels);
            if (!w.Recorded && !firstSize) firstSize = ExpectedSize{w.Width, w.Height, "the first frame's size", false};
            // PNG has no empty picture: a frame of no pixels is exported as
            // one pixel of index 0, and its manifest keeps its full size.
            if (expected.EmptyAsOnePixel && w.Width == 1 && w.Height == 1) {
                if (w.Indices[0] == 0) {
                    w.Width = f.FullWidth;
                    w.Height = f.FullHeight;
                    w.Indices.clear();
                } else {
                    ExpectedSize strict = expected;
                    strict.EmptyAsOnePixel = false;
                    RequireSize(strict, w.Width, w.Height, options.AnySize, w.Which, path);
                }
            }
            w.Bounds = PictureBounds(w.Indices, w.Width, w.Height);
            if (w.Recorded) {
                const Rect recordedRect{f.LeftMargin, f.TopMargin, f.Width, f.Height};
                w.KeepRect = f.FullWidth == w.Width && f.FullHeight == w.Height && Covers(recordedRect, w.Bounds);
                if (!w.KeepRect)
                    result.Notes.push_back(w.Which + (f.FullWidth == w.Width && f.FullHeight == w.Height
                                                          ? " has pixels outside its rectangle of the manifest"
                                                          : " is no longer its full size of the manifest") +
                                           ": it is stored trimmed to its pixels");
            }
            const std::vector<uint8_t> bytes = EncodeChosen(w, options, s.Recorded, result.Notes);
            auto [at, fresh] = stored.emplace(std::string(bytes.begin(), bytes.end()), static_cast<int64_t>(out.size()));
            if (fresh) {
                if (static_cast<int64_t>(out.size() + bytes.size()) > kMaxDefBytes)
                    throw EPackError("the sprite would pass " + std::to_string(kMaxDefBytes) +
                                     " bytes, more than its offsets can reach");
                out.insert(out.end(), bytes.begin(), bytes.end());
                ++result.StoredFrames;
            }
            PutI32(out, slots[slot++], at->second);
        }
    }
    if (palette) std::copy(palette->begin(), palette->end(), out.begin() + static_cast<std::ptrdiff_t>(paletteAt));
    result.Bytes = static_cast<int64_t>(out.size());
    return out;
}

TDefPackResult PackDef(const std::string& source, const std::string& out, const TDefPackOptions& options) {
    TDefPackResult result;
    const std::vector<uint8_t> bytes = BuildDef(source, options, result);
    // The sprite is whole in memory; its frames and manifest stay as they are.
    RefuseOutputAmongInputs(out, result.Inputs);
    TFileBeside file(out);
    file.Append(bytes);
    file.Commit();
    return result;
}

}  // namespace tovrel
