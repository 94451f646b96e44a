/*
 * Turns a sprite into a JSON text describing its header words, palette, groups and frames, and
 * reads such a text back into a TSpriteManifest. DescribeSprite fills the structure from a
 * TKvDefWrapper, and SpriteManifestJson writes it out. ParseSpriteManifest first runs
 * DuplicateKeyCheck over the raw text, then parses the document and takes its members through
 * small checking readers. Those readers are handed the place of a value as text, such as
 * groups[0].frames[2].width, so that the EManifestInvalid they raise can name it. Writer and
 * reader share key names and value forms, so a change to one half needs the same change in the
 * other.
 */
#include "def/spritemanifest.h"

#include <cstdio>
#include <limits>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "common/bytereader.h"
#include "common/cp1252.h"
#include "def/defformat.h"
#include "def/framedecoder.h"
#include "def/kvdef.h"

namespace tovrel {
namespace {

namespace df = defformat;
using Json = nlohmann::ordered_json;  // keys in the order written

// The reader accepts exactly this number, so raising it makes manifests written before unreadable
// unless the range check in ParseSpriteManifest is widened too.
constexpr int kManifestVersion = 1;
constexpr const char* kKind = "tovrel sprite manifest";

// Eight chars hold the #, six digits and the closing zero. The bytes 255, 0, 16 give "#ff0010";
// digits are written in lower case, while the reader takes either case.
std::string Colour(const uint8_t* rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
    return text;
}

constexpr const char* kBytesSuffix = "Bytes";

// A name as JSON: its Windows-1252 characters under key and, when it is not
// plain ASCII, its exact bytes in hex under key + "Bytes".
void PutName(Json& object, const std::string& key, const std::string& bytes) {
    object[key] = Cp1252ToUtf8(bytes);
    if (!IsPlainAscii(bytes)) object[key + kBytesSuffix] = BytesAsHex(bytes);
}

// The keys file and sharesDataOf are left out when the name is empty or the number negative, and
// ReadFrame treats both as optional to match. The other keys are written for every frame.
Json FrameJson(const TManifestFrame& f) {
    Json frame;
    PutName(frame, "name", f.Name);
    if (!f.File.empty()) PutName(frame, "file", f.File);
    frame["encoding"] = f.Encoding;
    frame["fullWidth"] = f.FullWidth;
    frame["fullHeight"] = f.FullHeight;
    frame["width"] = f.Width;
    frame["height"] = f.Height;
    frame["left"] = f.LeftMargin;
    frame["top"] = f.TopMargin;
    frame["shortHeader"] = f.ShortHeader;
    frame["dataSize"] = f.DataSize;
    if (f.SharesDataOf >= 0) frame["sharesDataOf"] = f.SharesDataOf;
    return frame;
}

// ------------------------------------------------------------ reading

[[noreturn]] void Invalid(const std::string& where, const std::string& what) {
    throw EManifestInvalid("\"" + where + "\" " + what);
}

// find gives end() for a value that is not an object as well, so that case is reported as a
// missing key. The reference returned points into the document and lives only as long as it does.
const Json& Member(const Json& object, const std::string& where, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) Invalid(where + "." + key, "is missing");
    return *found;
}

// The order of the tests matters: the type comes first because get raises the library's own error
// on a non-number, and the unsigned test comes before any read as int64. 18446744073709551615
// would otherwise read as -1 and pass a range that allows negatives. A number written 3.0 is a
// float and is refused. high must not be negative, since it is cast to unsigned.
int64_t Whole(const Json& value, const std::string& where, int64_t low, int64_t high) {
    // A number past 2^63 is kept unsigned; read as int64 it would wrap.
    const bool outside = !value.is_number_integer() ||
                         (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(high)) ||
                         value.get<int64_t>() < low || value.get<int64_t>() > high;
    if (outside)
        Invalid(where, "must be a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    return value.get<int64_t>();
}

// The default bounds are those of int32_t, so the cast loses nothing; bounds given by a caller
// must stay within them.
int32_t Int32(const Json& object, const std::string& where, const char* key, int64_t low = std::numeric_limits<int32_t>::min(),
              int64_t high = std::numeric_limits<int32_t>::max()) {
    return static_cast<int32_t>(Whole(Member(object, where, key), where + "." + key, low, high));
}

// maxBytes counts UTF-8 bytes, not characters: a text of three accented letters can take six.
std::string Text(const Json& value, const std::string& where, size_t maxBytes) {
    if (!value.is_string() || value.get<std::string>().size() > maxBytes)
        Invalid(where, "must be a text of at most " + std::to_string(maxBytes) + " bytes");
    // A JSON text can carry a zero character through an escape, and a std::string keeps it, so it
    // has to be looked for explicitly.
    if (value.get<std::string>().find('\0') != std::string::npos)
        Invalid(where, "holds the character \\u0000, which no name or value can hold");
    return value.get<std::string>();
}

uint8_t NameHexDigit(char c, const std::string& where) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    Invalid(where, "must be the name's bytes written in hex, two digits each");
}

// A name as PutName writes it: the exact bytes from key + "Bytes" when it is
// there (its characters under key must then agree), otherwise the bytes whose
// Windows-1252 characters key holds. At most maxBytes bytes, none zero.
std::string Name(const Json& object, const std::string& where, const std::string& key, size_t maxBytes) {
    const std::string at = where.empty() ? key : where + "." + key;
    // A Windows-1252 character takes up to three bytes in UTF-8 (the euro sign does), so the text
    // may be longer than the name. This limit is only a rough one; the exact one is tested on the
    // converted bytes at the end.
    const std::string text = Text(Member(object, where, key.c_str()), at, 4 * maxBytes);
    const auto raw = object.find(key + kBytesSuffix);
    std::string bytes;
    if (raw != object.end()) {
        const std::string rawAt = at + kBytesSuffix;
        const std::string hex = Text(*raw, rawAt, 2 * maxBytes);
        // An odd length must be refused before the loop, which reads the digits in pairs and would
        // take hex[i + 1] past the last one. The pair "e9" gives 16 * 14 + 9 = 233.
        if (hex.size() % 2 != 0) Invalid(rawAt, "must be the name's bytes written in hex, two digits each");
        for (size_t i = 0; i < hex.size(); i += 2)
            bytes.push_back(static_cast<char>(16 * NameHexDigit(hex[i], rawAt) + NameHexDigit(hex[i + 1], rawAt)));
        if (bytes.find('\0') != std::string::npos) Invalid(rawAt, "holds a zero byte, which no name can hold");
        // Someone who edits the readable name but leaves the hex gets an error here; without this
        // test the edit would be dropped silently, because the hex bytes win.
        if (Cp1252ToUtf8(bytes) != text)
            Invalid(at, "does not agree with \"" + rawAt + "\": change both, or remove \"" + rawAt + "\"");
    } else {
        const std::optional<std::string> converted = Utf8ToCp1252(text);
        if (!converted)
            Invalid(at, "holds a character that has no byte in Windows-1252, the code page of names");
        bytes = *converted;
    }
    // Needed for the converted name: with maxBytes 13, a plain text of 14 letters passes the rough
    // limit of 52 above and is stopped only here.
    if (bytes.size() > maxBytes) Invalid(at, "must be a text of at most " + std::to_string(maxBytes) + " bytes");
    return bytes;
}

// Refuses a key given twice in one object, in a first pass over the text as
// SAX events: the document keeps only one of them, so the check cannot wait
// for it. (A parse with a callback would do the same, but its parser looks
// back over the whole list at the end of every object in it: a manifest of
// many frames would cost the square of their number.) Keeps where the pass
// is, to name the key.
class DuplicateKeyCheck final : public nlohmann::json_sax<Json> {
public:
    // A plain value is complete as soon as its event arrives, so these events just move on the
    // index of the list around it. Returning true lets the parse continue.
    bool null() override { return Next(); }
    bool boolean(bool /*value*/) override { return Next(); }
    bool number_integer(number_integer_t /*value*/) override { return Next(); }
    bool number_unsigned(number_unsigned_t /*value*/) override { return Next(); }
    bool number_float(number_float_t /*value*/, const string_t& /*text*/) override { return Next(); }
    bool string(string_t& /*value*/) override { return Next(); }
    bool binary(binary_t& /*value*/) override { return Next(); }
    // Opening a level leaves the parent's index alone; it moves on only when the level closes, so
    // paths built meanwhile name the element being read.
    bool start_object(std::size_t /*elements*/) override {
        levels_.emplace_back().object = true;
        return true;
    }
    // The key is stored in the level before the insert, so that Path() already ends with it when
    // the insert finds it present. Keys are compared within one object only; the same key in two
    // frames is no duplicate.
    bool key(string_t& name) override {
        Level& level = levels_.back();
        level.key = name;
        if (!level.keys.insert(level.key).second) Invalid(Path(), "is given twice");
        return true;
    }
    bool end_object() override { return End(); }
    bool start_array(std::size_t /*elements*/) override {
        levels_.emplace_back().object = false;
        return true;
    }
    bool end_array() override { return End(); }
    // The parse that follows raises the error, with its own message.
    bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                     const nlohmann::detail::exception& /*error*/) override {
        return false;
    }

private:
    // One open object or list. Objects use key and keys, lists use index.
    struct Level {
        bool object = true;
        std::string key;             // objects: the key being read
        size_t index = 0;            // lists: the value being read
        std::set<std::string> keys;  // objects: the keys read
    };

    // The closed object or list is itself a value of the level around it, so the pop must come
    // before Next(); the other way round the closed level's own index would move. In
    // {"groups":[{},{"a":1,"a":2}]} closing the first {} moves the list's index to 1, and the
    // second a is reported as groups[1].a.
    bool End() {
        levels_.pop_back();
        return Next();
    }

    // levels_ is empty once the outermost value has ended, hence the test before back().
    bool Next() {
        if (!levels_.empty() && !levels_.back().object) ++levels_.back().index;
        return true;
    }

    std::string Path() const {
        std::string path;
        for (const Level& level : levels_) {
            if (!level.object)
                path += "[" + std::to_string(level.index) + "]";
            else
                path += (path.empty() ? "" : ".") + level.key;
        }
        return path;
    }

    // The open levels from the outermost to the innermost, which is the order Path() joins them
    // in.
    std::vector<Level> levels_;
};

// A size of 0 means any length, so it cannot be used to demand an empty list. The value itself is
// returned, to be indexed directly by the caller.
const Json& Array(const Json& value, const std::string& where, size_t size = 0) {
    if (!value.is_array() || (size != 0 && value.size() != size))
        Invalid(where, size != 0 ? "must be a list of " + std::to_string(size) + " values" : "must be a list");
    return value;
}

uint8_t HexDigit(char c, const std::string& where) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    Invalid(where, "must be a colour written #rrggbb");
}

TManifestFrame ReadFrame(const Json& value, const std::string& where) {
    if (!value.is_object()) Invalid(where, "must be an object");
    TManifestFrame f;
    f.Name = Name(value, where, "name", df::kFrameNameSize);
    if (value.contains("file")) {
        // A picture in the sprite's own folder: a name, never a path.
        f.File = Name(value, where, "file", 255);
        // The test sees the name's final bytes, so a separator that came in through the hex form
        // is refused like one in the readable text. The colon is included because it ends a drive
        // name on Windows.
        if (f.File == "." || f.File == ".." || f.File.find_first_of("/\\:") != std::string::npos ||
            f.File.find('\0') != std::string::npos)
            Invalid(where + ".file", "must be a file name in the sprite's folder, without a folder");
    }
    f.Encoding = Int32(value, where, "encoding", 0, 3);
    f.FullWidth = Int32(value, where, "fullWidth", 0, kMaxFrameSide);
    f.FullHeight = Int32(value, where, "fullHeight", 0, kMaxFrameSide);
    f.Width = Int32(value, where, "width", 0, kMaxFrameSide);
    f.Height = Int32(value, where, "height", 0, kMaxFrameSide);
    // One side is widened first, so the product is formed in 64 bits and cannot wrap before it is
    // compared.
    if (int64_t{f.Width} * f.Height > kMaxFramePixels)
        Invalid(where, "is larger than " + std::to_string(kMaxFramePixels) + " pixels");
    // Margins have no bounds but those of int32_t, so negative ones are read as they stand.
    f.LeftMargin = Int32(value, where, "left");
    f.TopMargin = Int32(value, where, "top");
    const Json& shortHeader = Member(value, where, "shortHeader");
    if (!shortHeader.is_boolean()) Invalid(where + ".shortHeader", "must be true or false");
    f.ShortHeader = shortHeader.get<bool>();
    // Optional on reading, although FrameJson writes it for every frame; without it the field
    // keeps its initial value.
    if (value.contains("dataSize")) f.DataSize = Int32(value, where, "dataSize");
    if (value.contains("sharesDataOf")) f.SharesDataOf = Int32(value, where, "sharesDataOf", 0);
    return f;
}

}  // namespace

int64_t TSpriteManifest::FramesCount() const {
    int64_t count = 0;
    for (const TManifestGroup& g : Groups) count += static_cast<int64_t>(g.Frames.size());
    return count;
}

// An entry that is not set becomes a dash, which keeps it apart from a set 0: 255, unset, 0 gives
// "255,-,0". ParseSpriteManifest hands this text to ParseSpriteAlpha.
std::string SpriteAlphaText(const TSpriteAlpha& alpha) {
    std::string text;
    for (size_t i = 0; i < alpha.size(); ++i) {
        if (i > 0) text += ',';
        text += alpha[i] ? std::to_string(*alpha[i]) : std::string("-");
    }
    return text;
}

// Takes each frame's bytes from the sprite's own data, from its offset to the end. An offset
// outside the data gives an empty span instead of a call to subspan, which must not be given one
// past the size.
TSpriteManifest DescribeSprite(TKvDefWrapper& sprite, const std::string& name) {
    const std::span<const uint8_t> data = sprite.Data().Span();
    return DescribeSprite(sprite, name, [data](int64_t offset) {
        return offset < 0 || offset > static_cast<int64_t>(data.size()) ? std::span<const uint8_t>()
                                                                          : data.subspan(static_cast<size_t>(offset));
    });
}

// frameBytes supplies the bytes that start at a frame's offset, so the frame header is read at
// position 0 of what it returns. Names, offsets and group records still come from the sprite.
TSpriteManifest DescribeSprite(TKvDefWrapper& sprite, const std::string& name, const TFrameBytes& frameBytes) {
    const ByteReader reader(sprite.Data().Span(), RaiseDefInvalid);
    TSpriteManifest m;
    m.Sprite = name;
    for (int k = 0; k < 3; ++k) m.Header[static_cast<size_t>(k)] = reader.I32(4 * k);
    // Copied from the file's bytes and not from UserPalette, so what an OnPalette handler changes
    // does not reach the manifest.
    const auto palette = reader.Bytes(df::kPaletteOffset, df::kPaletteSize);
    std::copy(palette.begin(), palette.end(), m.Palette.begin());

    std::map<int64_t, int32_t> firstAt;  // frame offset -> the first frame there
    // Runs on across groups: with groups of 3 and 2 frames, the second group's first frame has k =
    // 0 and flat = 3.
    int32_t flat = 0;
    for (int32_t g = 0; g < sprite.GroupsCount(); ++g) {
        const std::array<int32_t, 4> record = sprite.GroupRecord(g);
        TManifestGroup& group = m.Groups.emplace_back();
        group.Number = record[0];
        group.Words = {record[2], record[3]};
        for (int32_t k = 0; k < record[1]; ++k, ++flat) {
            const int64_t offset = sprite.FrameOffset(flat);
            const std::span<const uint8_t> frame = frameBytes(offset);
            const TDefFrameHeader h = ReadDefFrameHeader(frame, 0);
            TManifestFrame& f = group.Frames.emplace_back();
            f.Name = sprite.GetFrameName(flat);
            f.Encoding = h.Encoding;
            f.FullWidth = h.FullWidth;
            f.FullHeight = h.FullHeight;
            f.Width = h.FrameWidth;
            f.Height = h.FrameHeight;
            f.LeftMargin = h.LeftMargin;
            f.TopMargin = h.TopMargin;
            f.DataSize = h.Unused;
            // The rule the header reader applied: the stored size words stand
            // for a larger frame than the full size both ways.
            const ByteReader header(frame, RaiseDefInvalid);
            // h already has the rule applied, so the size words are read again from the raw bytes.
            // Both must exceed the full size: with a full size of 32 x 32, words of 40 x 50 count
            // as a short header, 40 x 32 do not.
            f.ShortHeader = h.Encoding == 1 && header.I32(df::kFrameWidthOffset) > h.FullWidth &&
                            header.I32(df::kFrameHeightOffset) > h.FullHeight;
            // emplace keeps an existing entry, so later frames refer to the first one at that
            // offset and not to each other. If frames 0, 4 and 7 start at one place, 4 and 7 both
            // get 0, even when they lie in different groups.
            const auto [at, fresh] = firstAt.emplace(offset, flat);
            if (!fresh) f.SharesDataOf = at->second;
        }
    }
    return m;
}

std::string SpriteManifestJson(const TSpriteManifest& m) {
    Json palette = Json::array();
    for (size_t i = 0; i < 256; ++i) palette.push_back(Colour(m.Palette.data() + 3 * i));
    Json groups = Json::array();
    for (const TManifestGroup& g : m.Groups) {
        Json frames = Json::array();
        for (const TManifestFrame& f : g.Frames) frames.push_back(FrameJson(f));
        // The library makes an object of a braced list whose items are all pairs starting with a
        // text, and a list of anything else; that is why the two words come out as a list.
        groups.push_back(Json{{"number", g.Number}, {"words", {g.Words[0], g.Words[1]}}, {"frames", frames}});
    }
    Json document{{"kind", kKind}, {"version", kManifestVersion}};
    PutName(document, "sprite", m.Sprite);
    document["header"] = {m.Header[0], m.Header[1], m.Header[2]};
    // Left out when empty, because the reader accepts only bmp or png once the key is there.
    if (!m.Format.empty()) document["format"] = m.Format;
    document["alpha"] = SpriteAlphaText(m.Alpha);
    document["groups"] = groups;
    document["palette"] = palette;
    // dump raises on text that is not valid UTF-8, so names have to go in through PutName, which
    // converts them.
    return document.dump(1) + "\n";
}

TSpriteManifest ParseSpriteManifest(std::span<const uint8_t> text) {
    // The size is tested before either pass, so an oversized text costs no parsing.
    if (static_cast<int64_t>(text.size()) > kMaxManifestBytes)
        throw EManifestInvalid("holds more than " + std::to_string(kMaxManifestBytes) + " bytes");
    Json document;
    try {
        DuplicateKeyCheck check;
        Json::sax_parse(text.begin(), text.end(), &check);  // stops at a syntax error, which the parse raises
        document = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        throw EManifestInvalid(std::string("is no JSON: ") + e.what());
    }
    if (!document.is_object()) throw EManifestInvalid("is no JSON object");
    // contains must come first: the document is not const, and its operator[] would insert a
    // missing key.
    if (!document.contains("kind") || document["kind"] != kKind) Invalid("kind", std::string("must be \"") + kKind + "\"");
    // Called only for its check; with both bounds equal to the version, any other number raises.
    Int32(document, "", "version", kManifestVersion, kManifestVersion);

    TSpriteManifest m;
    m.Sprite = Name(document, "", "sprite", 4096);
    const Json& header = Array(Member(document, "", "header"), "header", 3);
    for (size_t k = 0; k < 3; ++k)
        m.Header[k] = static_cast<int32_t>(Whole(header[k], "header[" + std::to_string(k) + "]",
                                                 std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    // Without the key Format stays empty, the state in which the writer leaves the key out.
    if (document.contains("format")) {
        m.Format = Text(document["format"], "format", 3);
        if (m.Format != "bmp" && m.Format != "png") Invalid("format", "must be \"bmp\" or \"png\"");
    }
    if (document.contains("alpha")) {
        const TSpriteAlphaParse alpha = ParseSpriteAlpha(Text(document["alpha"], "alpha", 256));
        if (!alpha.Table) Invalid("alpha", alpha.Error);
        m.Alpha = *alpha.Table;
    }
    const Json& palette = Array(Member(document, "", "palette"), "palette", 256);
    for (size_t i = 0; i < 256; ++i) {
        const std::string where = "palette[" + std::to_string(i) + "]";
        const std::string colour = Text(palette[i], where, 7);
        // Text only limits the length from above, so the exact length is tested before the
        // characters are indexed.
        if (colour.size() != 7 || colour[0] != '#') Invalid(where, "must be a colour written #rrggbb");
        // Channel c has its digits at 1 + 2c and 2 + 2c: "#ff8000" gives 255, 128, 0. Entry 10
        // fills palette bytes 30 to 32.
        for (size_t c = 0; c < 3; ++c)
            m.Palette[3 * i + c] =
                static_cast<uint8_t>(16 * HexDigit(colour[1 + 2 * c], where) + HexDigit(colour[2 + 2 * c], where));
    }
    const Json& groups = Array(Member(document, "", "groups"), "groups");
    int64_t frames = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        const std::string where = "groups[" + std::to_string(g) + "]";
        if (!groups[g].is_object()) Invalid(where, "must be an object");
        TManifestGroup& group = m.Groups.emplace_back();
        group.Number = Int32(groups[g], where, "number");
        const Json& words = Array(Member(groups[g], where, "words"), where + ".words", 2);
        for (size_t k = 0; k < 2; ++k)
            group.Words[k] = static_cast<int32_t>(Whole(words[k], where + ".words[" + std::to_string(k) + "]",
                                                        std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
        const Json& list = Array(Member(groups[g], where, "frames"), where + ".frames");
        // The whole list is added to the running total before any of its frames is read, so the
        // limit covers the groups together and stops an overlong list early.
        frames += static_cast<int64_t>(list.size());
        if (frames > kMaxManifestFrames)
            throw EManifestInvalid("holds more than " + std::to_string(kMaxManifestFrames) + " frames");
        // Frames keep the order of the list, on which their flat numbers depend, and with them the
        // meaning of sharesDataOf.
        for (size_t k = 0; k < list.size(); ++k)
            group.Frames.push_back(ReadFrame(list[k], where + ".frames[" + std::to_string(k) + "]"));
    }
    return m;
}

}  // namespace tovrel
