/*
 * Builds the gallery page as one string and holds the encoders and the URL check that go with it.
 * GalleryPage sorts the cards into sections and writes them between a fixed head and tail, each
 * card through AppendCard, AppendPictures and AppendPicture. Names and headings go through
 * HtmlText, but links and picture sources are inserted as they stand, so they must already have
 * the form that UrlComponent produces and IsGalleryUrl accepts. The script in the tail finds
 * elements by the classes, attributes and order written here, so markup and script must change
 * together.
 */
#include "gallery/galleryhtml.h"

#include <algorithm>
#include <map>
#include <optional>

#include "common/cp1252.h"
#include "gallery/naturalorder.h"
#include "platform/files.h"

namespace tovrel {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
// Counted in bytes of the escaped URL, before decoding.
constexpr size_t kMaxUrl = 16384;
// The box a card's pictures fit in, and how much a small one is enlarged.
constexpr double kThumbBox = 128;
constexpr double kMaxEnlarge = 2;

// These are the characters a URL may hold unescaped with no special meaning. None of them is
// special in HTML either, which is why escaped URLs can go into attributes unchanged.
bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Takes digits of both letter cases; -1 marks anything else, so a caller must test for it before
// calculating.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A segment of a URL decoded, or none when it holds anything but
// unreserved characters and whole %XX escapes.
std::optional<std::string> DecodedSegment(std::string_view segment) {
    // The result may hold any byte, such as a slash from %2F or a zero from %00, so IsGalleryUrl
    // looks at the decoded bytes too.
    std::string bytes;
    for (size_t i = 0; i < segment.size(); ++i) {
        const auto c = static_cast<unsigned char>(segment[i]);
        if (IsUnreserved(c)) {
            bytes += static_cast<char>(c);
        } else if (c == '%' && i + 2 < segment.size() && HexValue(segment[i + 1]) >= 0 &&
                   HexValue(segment[i + 2]) >= 0) {
            // "%4A" gives 4 * 16 + 10 = 74, the letter J.
            bytes += static_cast<char>(HexValue(segment[i + 1]) * 16 + HexValue(segment[i + 2]));
            // Steps over the two digits; the loop's own increment passes the percent sign's place.
            i += 2;
        } else {
            // Reached by a space, a quote or a colon, and by an escape cut short, such as "%4" at
            // the end.
            return std::nullopt;
        }
    }
    return bytes;
}

// The size a picture is shown at: fitted into the thumbnail box, small ones
// enlarged a little.
std::pair<int32_t, int32_t> ThumbSize(int32_t width, int32_t height) {
    // Divides by both sides, so they must be above zero, which ShownPictures sees to. A picture of
    // 320 by 200 gets min(0.4, 0.64, 2) = 0.4 and is shown at 128 by 80; one of 16 by 16 is held
    // at 2 and shown at 32 by 32.
    const double scale = std::min({kThumbBox / width, kThumbBox / height, kMaxEnlarge});
    // Rounded to the nearest pixel, but at least 1: a picture of 1000 by 2 has the scale 0.128,
    // and its height would otherwise round to 0.
    return {std::max<int32_t>(1, static_cast<int32_t>(width * scale + 0.5)),
            std::max<int32_t>(1, static_cast<int32_t>(height * scale + 0.5))};
}

std::string Plural(int64_t n, std::string_view one, std::string_view many) {
    // Zero takes the plural form.
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// The pictures a browser can show: those with a size.
std::vector<const GalleryPicture*> ShownPictures(const GalleryCard& card) {
    // The pointers lead into card.Pictures and hold only while the card is unchanged.
    std::vector<const GalleryPicture*> shown;
    for (const GalleryPicture& picture : card.Pictures)
        if (picture.Width > 0 && picture.Height > 0) shown.push_back(&picture);
    return shown;
}

std::string PictureTitle(const GalleryPicture& picture) {
    // The title is made of fixed words and a number, so AppendPicture can put it into attributes
    // without escaping.
    return picture.Group >= 0 ? "group " + std::to_string(picture.Group) : std::string("image");
}

void AppendPicture(std::string& page, const GalleryPicture& picture, const std::string& link, bool hidden) {
    const auto [w, h] = ThumbSize(picture.Width, picture.Height);
    const std::string title = PictureTitle(picture);
    // Without a link of its own, the picture links to its file. The hidden attribute sits on the
    // anchor, because that is the element the script shows and hides.
    page += "<a href=\"" + (link.empty() ? picture.Src : link) + "\"" + (hidden ? " hidden" : "") +
            "><img loading=\"lazy\" decoding=\"async\" src=\"" + picture.Src + "\" width=\"" + std::to_string(w) +
            "\" height=\"" + std::to_string(h) + "\" alt=\"" + title + "\" title=\"" + title + "\"></a>";
}

// One picture at a time: the first is shown, the others hidden; with more
// than one, a button per group under them shows that group's instead. The
// box is as high as the highest of them, so a switch does not move the card.
void AppendPictures(std::string& page, const GalleryCard& card) {
    const std::vector<const GalleryPicture*> shown = ShownPictures(card);
    int32_t height = 0;
    // Hidden pictures count as well: shown sizes of 128 by 80 and 32 by 32 reserve 80 pixels.
    for (const GalleryPicture* picture : shown) height = std::max(height, ThumbSize(picture->Width, picture->Height).second);
    page += "<div class=\"pics\"";
    // Without pictures no style is written, and the style sheet's own minimum height applies.
    if (height > 0) page += " style=\"min-height:" + std::to_string(height) + "px\"";
    page += ">";
    // An image's picture opens the image file; for a sprite the link stays empty, so each picture
    // opens itself.
    const std::string link = card.Kind == GalleryCardKind::Image ? card.Link : std::string();
    for (size_t i = 0; i < shown.size(); ++i) AppendPicture(page, *shown[i], link, i > 0);
    page += "</div>";
    // With one picture or none there is nothing to switch.
    if (shown.size() < 2) return;
    page += "<div class=\"groups\" role=\"group\" aria-label=\"group shown\">";
    // Same list and order as the anchors above: the script pairs the button at position i with the
    // anchor at position i, so leaving one out on either side would show the wrong group.
    for (size_t i = 0; i < shown.size(); ++i) {
        const std::string title = PictureTitle(*shown[i]);
        // The first button starts pressed, to match the one picture that is not hidden.
        page += "<button type=\"button\" aria-pressed=\"" + std::string(i == 0 ? "true" : "false") +
                "\" aria-label=\"" + title + "\" title=\"" + title + "\">" + std::to_string(shown[i]->Group) +
                "</button>";
    }
    page += "</div>";
}

void AppendCard(std::string& page, const GalleryCard& card) {
    const std::string name = HtmlText(card.Name);
    // The filter reads data-name, not the visible text. The browser undoes the escapes when the
    // script reads the attribute, so typing & finds a name that holds &.
    page += "<div class=\"card\" data-name=\"" + name + "\">";
    AppendPictures(page, card);
    page += "<div class=\"name\">" + name + "</div><div class=\"facts\">";
    if (card.Kind == GalleryCardKind::Sprite) {
        // Gives, for example, "groups 0, 1, 5 · 24 frames · 60 × 90".
        page += card.Groups.size() == 1 ? "group " : "groups ";
        for (size_t i = 0; i < card.Groups.size(); ++i) {
            if (i > 0) page += ", ";
            page += std::to_string(card.Groups[i]);
        }
        page += " &middot; " + Plural(card.Frames, "frame", "frames") + " &middot; " + std::to_string(card.Width) +
                " &times; " + std::to_string(card.Height);
        page += "</div><div class=\"links\"><a href=\"" + card.Link + "\">frames</a>";
        // The sheet and its JSON are linked separately, as either may be missing.
        if (!card.Sheet.empty()) page += " <a href=\"" + card.Sheet + "\">sheet</a>";
        if (!card.SheetJson.empty()) page += " <a href=\"" + card.SheetJson + "\">JSON</a>";
    } else {
        page += std::to_string(card.Width) + " &times; " + std::to_string(card.Height) + " &middot; " +
                std::to_string(card.Depth) + "-bit";
        page += "</div><div class=\"links\"><a href=\"" + card.Link + "\">file</a>";
    }
    // Closes the links and the card; the facts were closed in the branches above.
    page += "</div></div>\n";
}

// Leaves body and main open for the cards; kTail closes them. The policy blocks all loading except
// pictures from the page's own place or from disk, and the inline style and script, min-height
// attributes included, depend on its two 'unsafe-inline' entries. The [hidden] rule is marked
// important so that no display rule can bring a hidden element back. This raw string ends at the
// first closing parenthesis followed by a double quote, so the text must not contain that pair.
constexpr std::string_view kHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; img-src 'self' file:; style-src 'unsafe-inline'; script-src 'unsafe-inline'">
<title>Tovrel gallery</title>
<style>
[hidden]{display:none!important}
body{margin:0;font:14px/1.4 system-ui,sans-serif;background:#f4f4f4;color:#222}
header{position:sticky;top:0;z-index:1;display:flex;gap:1em;align-items:center;padding:.6em 1em;background:#2b3440;color:#fff}
header h1{font-size:1.1em;margin:0}
#q{flex:0 1 24em;padding:.3em .5em;font:inherit}
main{padding:0 1em 2em}
h2{font-size:1em;margin:1.4em 0 .5em;font-weight:600;word-break:break-all}
h2 a{font-weight:normal;margin-left:.5em}
.cards{display:flex;flex-wrap:wrap;gap:.6em}
.card{background:#fff;border:1px solid #ddd;border-radius:4px;padding:.5em;width:17em;overflow:hidden;content-visibility:auto;contain-intrinsic-size:auto 17em auto 12em}
.pics{display:flex;flex-wrap:wrap;gap:4px;align-items:flex-end;min-height:2em}
.pics img{display:block;image-rendering:pixelated;background:repeating-conic-gradient(#ccc 0 25%,#eee 0 50%) 0 0/16px 16px}
.groups{display:flex;flex-wrap:wrap;gap:3px;margin-top:4px}
.groups button{font:inherit;font-size:.8em;line-height:1.5;min-width:2.2em;padding:0 .35em;border:1px solid #bbb;border-radius:3px;background:#f4f4f4;color:#222;cursor:pointer}
.groups button[aria-pressed="true"]{background:#2b3440;border-color:#2b3440;color:#fff}
.groups button:focus-visible{outline:2px solid #e08a00;outline-offset:1px}
.name{font-weight:600;margin-top:.3em;overflow-wrap:anywhere;word-break:break-all}
.facts{color:#555;font-size:.9em}
.links a{margin-right:.6em;font-size:.9em}
</style>
</head>
<body>
<header><h1>Tovrel gallery</h1><input id="q" type="search" placeholder="Filter by name" aria-label="Filter by name" autocomplete="off"><span id="shown"></span></header>
<main>
)";

// Filters the cards by name as the user types: one pass over names read
// once, each card and section shown or hidden by its hidden attribute; and
// switches a sprite's picture between its groups.
constexpr std::string_view kTail = R"(</main>
<script>
(function () {
  var box = document.getElementById('q'), shown = document.getElementById('shown');
  var cards = Array.prototype.slice.call(document.querySelectorAll('.card'));
  var sections = Array.prototype.slice.call(document.querySelectorAll('section'));
  var names = cards.map(function (c) { return c.getAttribute('data-name').toLowerCase(); });
  var sectionOf = cards.map(function (c) { return sections.indexOf(c.closest('section')); });
  function filter() {
    var text = box.value.toLowerCase(), count = 0, inSection = sections.map(function () { return 0; });
    for (var i = 0; i < cards.length; i++) {
      var hide = text !== '' && names[i].indexOf(text) < 0;
      if (cards[i].hidden !== hide) cards[i].hidden = hide;
      if (!hide) { count++; inSection[sectionOf[i]]++; }
    }
    sections.forEach(function (s, k) { s.hidden = inSection[k] === 0; });
    shown.textContent = count + ' of ' + cards.length;
  }
  box.addEventListener('input', filter);
  filter();

  // A sprite's group buttons: the one pressed shows its group's picture and
  // hides the others; the arrow keys move to the next or previous group.
  function showGroup(button) {
    var buttons = button.parentNode.querySelectorAll('button');
    var pictures = button.closest('.card').querySelectorAll('.pics > a');
    for (var i = 0; i < buttons.length; i++) {
      var on = buttons[i] === button;
      buttons[i].setAttribute('aria-pressed', on ? 'true' : 'false');
      if (pictures[i]) pictures[i].hidden = !on;
    }
  }
  function groupButton(event) { return event.target.closest ? event.target.closest('.groups button') : null; }
  document.addEventListener('click', function (event) {
    var button = groupButton(event);
    if (button) showGroup(button);
  });
  document.addEventListener('keydown', function (event) {
    var button = groupButton(event);
    if (!button || (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight')) return;
    var next = event.key === 'ArrowRight' ? button.nextElementSibling : button.previousElementSibling;
    if (!next) return;
    event.preventDefault();
    next.focus();
    showGroup(next);
  });
})();
</script>
</body>
</html>
)";

}  // namespace

std::string NameAsText(std::string_view name) {
    // The file system's reading of the name comes first; a name it cannot give as UTF-8 is read as
    // Windows-1252.
    if (std::optional<std::string> text = platform::FileNameAsUtf8(name)) return *text;
    return Cp1252ToUtf8(name);
}

std::string HtmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Works byte by byte on UTF-8: the characters replaced are ASCII, and bytes of longer
    // sequences are 0x80 or above, so those are copied whole apart from the C1 case below. Both
    // quote signs are escaped, so the result fits in attributes as well as in text.
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default:
                // Tabs and line breaks count as control characters too and become U+FFFD.
                if (c < 0x20 || c == 0x7F) {
                    out += kReplacement;
                } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                           static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
                    out += kReplacement;  // a C1 control character
                    // Skips the second byte, which would otherwise be copied alone and leave
                    // invalid UTF-8.
                    ++i;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

std::string UrlComponent(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        // Made unsigned before the shift, since a negative char would index outside kHex.
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            out += ch;
        } else {
            // Separators are escaped as well, so this takes one component and not a whole path: "a
            // b&c" becomes "a%20b%26c", and the byte E9 becomes "%E9".
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

bool IsGalleryUrl(std::string_view url) {
    if (url.empty() || url.size() > kMaxUrl) return false;
    size_t start = 0;
    while (start < url.size()) {
        size_t end = url.find('/', start);
        if (end == std::string_view::npos) end = url.size();
        const std::optional<std::string> segment = DecodedSegment(url.substr(start, end - start));
        // Tested after decoding, so "%2E%2E" is refused just as ".." is. The length 3 is given
        // because the set ends in a zero byte, at which a plain C string would stop.
        if (!segment || segment->empty() || *segment == "." || *segment == ".." ||
            segment->find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
            return false;
        start = end + 1;
    }
    return true;
}

std::string GalleryPage(const std::vector<GalleryCard>& cards) {
    // Sections by their folder's URL, in the natural order of their headings;
    // the cards in each in the natural order of their names.
    std::map<std::string, std::vector<const GalleryCard*>> byUrl;
    size_t sprites = 0;
    for (const GalleryCard& card : cards) {
        // Only pointers are kept, so cards must stay unchanged until the page is built.
        byUrl[card.Section].push_back(&card);
        if (card.Kind == GalleryCardKind::Sprite) ++sprites;
    }
    // Map entries stay in place, so sorting moves just these pointer pairs and not the lists of
    // cards.
    std::vector<std::pair<const std::string*, std::vector<const GalleryCard*>*>> sections;
    for (auto& [url, inSection] : byUrl) {
        std::sort(inSection.begin(), inSection.end(), [](const GalleryCard* a, const GalleryCard* b) {
            const int order = NaturalCompare(a->Name, b->Name);
            // Names that compare equal are ordered by link, so the page does not depend on the
            // order in which the cards came.
            return order != 0 ? order < 0 : a->Link < b->Link;
        });
        sections.emplace_back(&url, &inSection);
    }
    std::sort(sections.begin(), sections.end(), [](const auto& a, const auto& b) {
        // The list is never empty, since a section exists only once a card was put in it. Its
        // first card, after the sort above, gives the heading. Equal headings fall back to the
        // URL, which differs between sections.
        const int order = NaturalCompare(a.second->front()->SectionText, b.second->front()->SectionText);
        return order != 0 ? order < 0 : *a.first < *b.first;
    });
    std::string page(kHead);
    // 700 bytes a card is only an estimate to spare reallocations; a longer page still grows.
    page.reserve(page.size() + cards.size() * 700);
    page += "<p>" + Plural(static_cast<int64_t>(sprites), "sprite", "sprites") + ", " +
            Plural(static_cast<int64_t>(cards.size() - sprites), "image", "images") + " in " +
            Plural(static_cast<int64_t>(sections.size()), "folder", "folders") + ".</p>\n";
    for (const auto& [url, inSection] : sections) {
        // The heading is a folder's text and needs escaping; the URL is already in its escaped
        // form.
        page += "<section><h2>" + HtmlText(inSection->front()->SectionText) + "<a href=\"" + *url +
                "\">open folder</a></h2>\n<div class=\"cards\">\n";
        for (const GalleryCard* card : *inSection) AppendCard(page, *card);
        page += "</div></section>\n";
    }
    // The script stands after the cards, so they are in the document when it runs and it need not
    // wait for a load event.
    page += kTail;
    return page;
}

}  // namespace tovrel
