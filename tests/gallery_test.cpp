// The gallery page: names of any bytes become escaped text and relative
// URLs that stay below the output root; gallery.json is read back with
// bounds; and the demo exported with --gallery gives a page whose every link
// and picture is a file of the root and whose cards are the sprites and
// images written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/exceptions.h"
#include "gallery/gallery.h"
#include "gallery/galleryhtml.h"
#include "gallery/gallerystore.h"
#include "output/outputwriter.h"
#include "platform/safename.h"
#include "platform/files.h"
#include "support/game_support.h"
#include "support/os_errors.h"
#include "support/test_support.h"

namespace tovrel {
namespace {

namespace tt = tovrel::testing;
namespace fs = std::filesystem;

// The search resumes one character past the start of a match, so overlapping matches count too:
// "aa" is found twice in "aaa".
size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// ------------------------------------------------------------ hostile names

struct NameCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters and digits.
    const char* label;
    std::string name;       // bytes, as an archive may hold them
    std::string text;       // in the page, escaped
    std::string url;          // its file's name (made safe: "/" is "_") in a URL, on POSIX
    std::string textWindows;  // where Windows differs (names in the ANSI code page); empty: the same
};

// Longer than the 255 bytes that many file systems allow for one name; the table expects it uncut
// both in the text and in the URL. It is defined ahead of kNames, which copies it while being
// initialized.
const std::string kLong(300, 'x');

// Text and URL take different ways from the same bytes. The text is made readable and then
// escaped, so a lone E9 byte becomes the two-byte UTF-8 letter and 01 becomes the replacement
// character EF BF BD. The URL comes from the file's name, so E9 stays one byte, %E9, and both 01
// and "/" have already turned into "_" before the percent escapes are made.
const NameCase kNames[] = {
    {"Plain", "knight", "knight", "knight", ""},
    {"DoubleQuote", "a\"b", "a&quot;b", "a%22b", ""},
    {"SingleQuote", "it's", "it&#39;s", "it%27s", ""},
    {"Script", "<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;",
     "%3Cscript%3Ealert%281%29%3C_script%3E", ""},
    {"Ampersand", "R&D", "R&amp;D", "R%26D", ""},
    {"Percent", "100%", "100%", "100%25", ""},
    {"HashAndQuestion", "a#b?c", "a#b?c", "a%23b%3Fc", ""},
    {"Blanks", " two  words ", " two  words ", "%20two%20%20words%20", ""},
    {"Unreserved", "A-z_0.9~", "A-z_0.9~", "A-z_0.9~", ""},
    {"Utf8", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", "%C3%A9t%C3%A9",
     "\xC3\x83\xC2\xA9t\xC3\x83\xC2\xA9"},
    {"NotUtf8", "\xE9t\xE9", "\xC3\xA9t\xC3\xA9", "%E9t%E9", ""},
    {"ControlCharacter", "a\x01z", "a\xEF\xBF\xBDz", "a_z", ""},
    {"AttributeBreak", "x\" onerror=\"alert(1)", "x&quot; onerror=&quot;alert(1)", "x%22%20onerror%3D%22alert%281%29", ""},
    {"VeryLong", kLong, kLong, kLong, ""},
};

class HostileName : public ::testing::TestWithParam<NameCase> {};

// Follows one name along both ways: through NameAsText and HtmlText to the page's text, and
// through the output path and the recorder to the card's link. The page is then searched for the
// results of both.
TEST_P(HostileName, GivesEscapedTextAndARelativeUrl) {
    const NameCase& c = GetParam();
    // Windows makes more characters safe, and names files in its code page.
    const std::string url = tt::kOnWindows ? UrlComponent(*platform::FileNameAsUtf8(SafeName(c.name))) : c.url;
    // An empty textWindows means that the text is the same on both platforms, so a row fills it in
    // only where they differ.
    const std::string text = tt::kOnWindows && !c.textWindows.empty() ? c.textWindows : c.text;
    EXPECT_EQ(HtmlText(NameAsText(c.name)), text);
    // The recorder spells an image's file as the file system does.
    const std::string root = tt::kOnWindows ? "C:\\gallery-root\\" : "/gallery-root/";
    GalleryRecorder recorder(root);
    platform::PathCache paths;
    // The folder ends in a backslash on either platform, while the card's section and link are
    // expected with a forward slash.
    const std::string folder = root + "images\\";
    // The image's own name keeps ".pcx" and the written file has ".bmp", so the card is expected
    // to show the former and link to the latter.
    recorder.AddImage(c.name + ".pcx", folder, OutputPaths(root).File(folder, c.name + ".pcx", ".bmp"), 4, 3, 8, paths);
    ASSERT_EQ(recorder.Cards().size(), 1u);
    const GalleryCard& card = recorder.Cards()[0];
    EXPECT_EQ(card.Link, "images/" + url + ".bmp");
    EXPECT_TRUE(IsGalleryUrl(card.Link)) << card.Link;
    EXPECT_EQ(card.Section, "images/");

    const std::string page = GalleryPage(recorder.Cards());
    // The same escaped text has to serve as element content here and inside a quoted attribute
    // below, which is why quotes are escaped as well as angle brackets.
    EXPECT_NE(page.find("<div class=\"name\">" + text + ".pcx</div>"), std::string::npos) << page;
    EXPECT_NE(page.find("data-name=\"" + text + ".pcx\""), std::string::npos);
    EXPECT_NE(page.find("src=\"images/" + url + ".bmp\""), std::string::npos);
    // Markup of the page's own only: one script, and no quote or angle
    // bracket of the name left raw.
    EXPECT_EQ(Occurrences(page, "<script"), 1u);
    // The AttributeBreak name does leave the word onerror= in the page, but followed by &quot;.
    // The search includes a raw quote, so it would match only if the name had closed its
    // attribute.
    EXPECT_EQ(page.find("onerror=\""), std::string::npos);
}

// The generator turns the label into the test's name; without it the cases would be numbered and a
// failure harder to place.
INSTANTIATE_TEST_SUITE_P(Names, HostileName, ::testing::ValuesIn(kNames),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(GalleryText, EscapesMarkupAndControlCharacters) {
    EXPECT_EQ(HtmlText("<a href='x'>&</a>"), "&lt;a href=&#39;x&#39;&gt;&amp;&lt;/a&gt;");
    // Tab and 7F count as control characters here, and each becomes one replacement character, EF
    // BF BD, rather than being dropped.
    EXPECT_EQ(HtmlText("tab\there\x7F"), "tab\xEF\xBF\xBDhere\xEF\xBF\xBD");
    EXPECT_EQ(HtmlText("c1 \xC2\x81 and \xC2\xA0"), "c1 \xEF\xBF\xBD and \xC2\xA0");  // a C1 control; a no-break space stays
}

// ------------------------------------------------------------ URLs read back

struct UrlCase {
    const char* url;
    bool accepted;
};

class GalleryUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(GalleryUrl, OnlyPathsBelowTheRoot) { EXPECT_EQ(IsGalleryUrl(GetParam().url), GetParam().accepted) << GetParam().url; }

// Dots are refused only where they make up a whole segment, so "..c" and "d.." pass while "a/./x"
// does not. Escapes are judged by what they stand for: %2e%2E is "..", and %2F, %5C and %00 would
// bring in a separator or a zero byte. An escape cut short, as in "a%2", or without hex digits, as
// in "a%zz", is refused too.
INSTANTIATE_TEST_SUITE_P(
    Urls, GalleryUrl,
    ::testing::Values(UrlCase{"sprites/knight/", true}, UrlCase{"images/a%20b.bmp", true},
                      UrlCase{"a.b/..c/d..", true}, UrlCase{"", false}, UrlCase{"../x.bmp", false},
                      UrlCase{"a/../../x", false}, UrlCase{"a/./x", false}, UrlCase{"%2e%2E/x", false},
                      UrlCase{"%2E/x", false}, UrlCase{"/etc/passwd", false}, UrlCase{"a//b", false},
                      UrlCase{"a%2Fb", false}, UrlCase{"a%5Cb", false}, UrlCase{"a%00b", false},
                      UrlCase{"https://example.org/x.png", false}, UrlCase{"javascript:alert(1)", false},
                      UrlCase{"a b", false}, UrlCase{"a\"b", false}, UrlCase{"a%2", false}, UrlCase{"a%zz", false},
                      UrlCase{"a?b", false}, UrlCase{"a#b", false}));

// ------------------------------------------------------------ gallery.json

GalleryCard SpriteCard() {
    // The name holds a two-byte letter, a blank and angle brackets, so that JSON, HTML and URL
    // escaping all have something to do when the card is written and shown.
    GalleryCard card;
    card.Section = "sprites/";
    card.SectionText = "sprites";
    card.Name = "kn\xC3\xAFght <1>.def";
    card.Link = "sprites/kn%C3%AFght%20%3C1%3E/";
    card.Sheet = "sprites/kn%C3%AFght%20%3C1%3E.png";
    card.SheetJson = "sprites/kn%C3%AFght%20%3C1%3E.json";
    // A picture is its URL, group, width and height. The groups are 0 and 3, with a gap, and there
    // are 7 frames to 2 pictures, so neither the group's number nor the frame count can be worked
    // out from the length of the list.
    card.Pictures = {{"sprites/kn%C3%AFght%20%3C1%3E/a.bmp", 0, 10, 20}, {"sprites/x/b.bmp", 3, 5, 6}};
    card.Groups = {0, 3};
    card.Frames = 7;
    card.Width = 10;
    card.Height = 20;
    return card;
}

TEST(GalleryData, ReadsBackWhatItWrites) {
    GalleryCard image;
    image.Kind = GalleryCardKind::Image;
    image.Section = "images/";
    image.SectionText = "images";
    image.Name = "sky.pcx";
    image.Link = "images/sky.bmp";
    // Group -1 goes with an image card, whose list of groups stays empty.
    image.Pictures = {{"images/sky.bmp", -1, 96, 48}};
    image.Width = 96;
    image.Height = 48;
    image.Depth = 24;
    const std::vector<GalleryCard> cards = ParseGalleryData(GalleryDataJson({SpriteCard(), image}));
    ASSERT_EQ(cards.size(), 2u);
    // The cards are compared through the page they give, so a field counts here as far as the page
    // shows it.
    EXPECT_EQ(GalleryPage(cards), GalleryPage({SpriteCard(), image}));
}

struct DataCase {
    const char* label;
    std::string text;
    std::string problem;  // the start of the reason
};

class DamagedGalleryData : public ::testing::TestWithParam<DataCase> {};

// ADD_FAILURE records the failure without throwing, so it is not caught below. An exception of a
// type other than Exception leaves the handler and fails the test as well.
TEST_P(DamagedGalleryData, IsRefusedWithItsReason) {
    try {
        ParseGalleryData(GetParam().text);
        ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
        // rfind with position 0 can match only at the very start, so this is a prefix test: the
        // message may go on after the expected words.
        EXPECT_EQ(e.Message().rfind(GetParam().problem, 0), 0u) << e.Message();
    }
}

// A card as gallery.json holds it, with one field replaced.
std::string WithField(const std::string& field, const std::string& value) {
    // The value goes in as raw JSON, so the caller brings its own quotes: 5 makes a number and
    // "\"movie\"" a string. The field must be one that the card's JSON holds, written without a
    // blank after the colon.
    std::string text = GalleryDataJson({SpriteCard()});
    // The closing quote and the colon belong to the key, so "section" does not match
    // "sectionText", nor "sheet" match "sheetJson".
    const std::string key = "\"" + field + "\":";
    const size_t at = text.find(key) + key.size();
    size_t end = at;
    // The end of the old value depends on its first character. A string runs to the next quote, so
    // it must hold no escaped quote; an array runs to the first "]", so it must be flat; a number
    // stops before the comma or brace, which stays in the text.
    if (text[at] == '"') end = text.find('"', at + 1) + 1;
    else if (text[at] == '[') end = text.find(']', at) + 1;
    else end = text.find_first_of(",}", at);
    return text.substr(0, at) + value + text.substr(end);
}

// The first six cases fail on the file as a whole, the others on one field of a card that is
// otherwise good. Nested has 100000 brackets, enough to exhaust the stack of a reader that
// recursed without a limit. SheetWithQuote escapes its quote for JSON, so the text still parses
// and it is the URL that gets refused. HugeWidth, 99999999999, is above the 2147483647 that a
// 32-bit int can hold.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedGalleryData,
    ::testing::Values(DataCase{"NotJson", "<html>", "is not JSON"},
                      DataCase{"Truncated", GalleryDataJson({SpriteCard()}).substr(0, 60), "is not JSON"},
                      DataCase{"Nested", std::string(100000, '[') + std::string(100000, ']'), "nests deeper"},
                      DataCase{"OtherFormat", "{\"format\":\"other\",\"version\":1,\"cards\":[]}", "is not Tovrel's"},
                      DataCase{"OtherVersion", "{\"format\":\"tovrel-gallery\",\"version\":2,\"cards\":[]}",
                               "is of another version"},
                      DataCase{"NoCards", "{\"format\":\"tovrel-gallery\",\"version\":1}", "holds no list"},
                      DataCase{"LinkOutside", WithField("link", "\"../../etc/\""), "a card's \"link\""},
                      DataCase{"LinkAbsolute", WithField("link", "\"file:///etc/passwd\""), "a card's \"link\""},
                      DataCase{"SectionEscaped", WithField("section", "\"%2e%2e/\""), "a card's \"section\""},
                      DataCase{"SheetWithQuote", WithField("sheet", "\"a\\\"b.png\""), "a card's \"sheet\""},
                      DataCase{"NameNotText", WithField("name", "5"), "a card's \"name\""},
                      DataCase{"HugeWidth", WithField("width", "99999999999"), "a card's \"width\""},
                      DataCase{"NegativeFrames", WithField("frames", "-1"), "a card's \"frames\""},
                      DataCase{"GroupsNotNumbers", WithField("groups", "[\"x\"]"), "a card's group"},
                      DataCase{"OtherKind", WithField("kind", "\"movie\""), "a card's kind"}),
    [](const auto& info) { return std::string(info.param.label); });

// ------------------------------------------------------------ order and pictures

GalleryCard NamedSprite(const std::string& section, const std::string& name, int groups) {
    // Gives a sprite with one picture for each group, numbered from 0. With 8 groups the pictures
    // are 10 to 17 wide and the card 18; with 0 groups the card has no picture at all.
    GalleryCard card;
    card.Section = section + "/";
    card.SectionText = section;
    card.Name = name;
    // The folder's name is percent-encoded while Name keeps the bytes as given, so the two may
    // differ for names with special characters.
    card.Link = section + "/" + UrlComponent(name) + "/";
    for (int g = 0; g < groups; ++g) {
        card.Groups.push_back(g);
        card.Pictures.push_back({card.Link + "g" + std::to_string(g) + ".png", g, 10 + g, 20});
    }
    card.Frames = groups;
    card.Width = 10 + groups;
    card.Height = 20;
    return card;
}

// The names of the page's cards and the headings of its sections, in order.
std::vector<std::string> CardNames(const std::string& page) {
    std::vector<std::string> names;
    // Stopping at the next quote is enough, because a quote within a name is written as &quot;.
    // The names come back still escaped. The regex is a named variable because the iterator keeps
    // a pointer to it.
    const std::regex name("data-name=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), name); it != std::sregex_iterator(); ++it)
        names.push_back((*it)[1]);
    return names;
}

std::vector<std::string> Headings(const std::string& page) {
    std::vector<std::string> headings;
    // The heading's text ends where the link that follows it in the same h2 begins, so the link's
    // own text is left out.
    const std::regex heading("<h2>([^<]*)<a");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), heading); it != std::sregex_iterator(); ++it)
        headings.push_back((*it)[1]);
    return headings;
}

// Natural order compares runs of digits as numbers and ignores case: pic2 comes before pic10, and
// Pic100 after both. Plain byte order would put Pic100 first and pic10 ahead of pic2. Sections
// follow the same rule, and cards are sorted within their section.
TEST(GalleryPageOrder, CardsAndSectionsInTheNaturalOrderOfTheirNames) {
    std::vector<GalleryCard> cards;
    for (const char* name : {"pic10.def", "pic2.def", "Pic100.def", "pic0.def", "pic1.def", "alpha.def"})
        cards.push_back(NamedSprite("type10", name, 1));
    cards.push_back(NamedSprite("type2", "b.def", 1));
    cards.push_back(NamedSprite("Type1", "a.def", 1));
    const std::string page = GalleryPage(cards);
    EXPECT_EQ(Headings(page), (std::vector<std::string>{"Type1", "type2", "type10"}));
    EXPECT_EQ(CardNames(page), (std::vector<std::string>{"a.def", "b.def", "alpha.def", "pic0.def", "pic1.def",
                                                         "pic2.def", "pic10.def", "Pic100.def"}));
    // The same cards in another order give the same page.
    std::reverse(cards.begin(), cards.end());
    // The page may not depend on the order in which cards arrive, so equal names or input order
    // must not leak into it.
    EXPECT_EQ(GalleryPage(cards), page);
}

// Eight groups less the one without a width leave 7 pictures and 7 buttons: one picture shown, 6
// hidden, and one button pressed.
TEST(GalleryPagePictures, OnePictureShownAndAButtonPerGroup) {
    GalleryCard eight = NamedSprite("sprites", "eight.def", 8);
    eight.Pictures[5].Width = 0;  // nothing a browser could show: neither picture nor button
    const std::string page = GalleryPage({eight});
    // Starts at the first card, so that style and markup ahead of it do not enter the counts.
    const std::string card = page.substr(page.find("<div class=\"card\""));
    EXPECT_EQ(Occurrences(card, "<img "), 7u);
    // The link's closing quote is followed directly by ">", so this matches only a picture without
    // the hidden attribute.
    EXPECT_EQ(Occurrences(card, "<a href=\"sprites/eight.def/g0.png\"><img "), 1u) << "the first group is shown";
    EXPECT_EQ(Occurrences(card, "\" hidden><img "), 6u) << "the others are hidden";
    EXPECT_EQ(Occurrences(card, "<button type=\"button\""), 7u);
    EXPECT_EQ(Occurrences(card, "aria-pressed=\"true\""), 1u);
    EXPECT_NE(card.find("aria-label=\"group 0\" title=\"group 0\">0</button>"), std::string::npos) << card;
    // Buttons keep the group's own number: dropping group 5 does not turn 7 into 6.
    EXPECT_NE(card.find(">7</button>"), std::string::npos);
    EXPECT_EQ(card.find(">5</button>"), std::string::npos);
    // The box holds the highest of them, so switching does not move the card.
    EXPECT_NE(card.find("<div class=\"pics\" style=\"min-height:"), std::string::npos);

    // With a single group there is nothing to switch between, so the whole page is expected to
    // have no button and no hidden picture.
    const std::string single = GalleryPage({NamedSprite("sprites", "one.def", 1)});
    EXPECT_EQ(Occurrences(single, "<img "), 1u);
    EXPECT_EQ(single.find("<button"), std::string::npos);
    EXPECT_EQ(single.find("\" hidden>"), std::string::npos);
}

}  // namespace
}  // namespace tovrel

// ------------------------------------------------------------ the demo's gallery

#if defined(TOVREL_CLI_PATH) && defined(TOVREL_MKDEMO_PATH)

namespace tovrel {
namespace {

namespace tt = tovrel::testing;
namespace fs = std::filesystem;

// The order matters at the front: the first job is the one that meets the planted gallery.json,
// and its warning is checked for that job alone.
const std::vector<std::string> kDemoJobs = {"Mapobjects", "WholeH3spritelod", "WholeH3bitmaplod", "sprites.sll",
                                            "images.bll"};
// The folders of the bitmap archive jobs: their files are images.
const std::set<std::string> kImageFolders = {"gamebitmaps", "images"};

// %XX escapes turned back into bytes; other characters kept.
std::string PercentDecoded(const std::string& url) {
    std::string bytes;
    for (size_t i = 0; i < url.size(); ++i) {
        // An escape needs two characters after the sign: in "%41" the index is 0 and 0 + 2 < 3
        // holds, while the sign in "a%4" is kept as it stands. The two must be hex digits, since
        // stoi throws when it finds no number.
        if (url[i] == '%' && i + 2 < url.size()) {
            bytes += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            bytes += url[i];
        }
    }
    return bytes;
}

// Returns the first capture group of each match, so the pattern needs one. The text is handed back
// as it stands in the page, with HTML and percent escapes still in place.
std::vector<std::string> Matches(const std::string& text, const std::regex& pattern) {
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1]);
    return found;
}

// Takes off a dot and a three-letter extension: "sky.pcx" gives "sky". A name of four characters
// or fewer gives an empty string.
std::string LessLast4(const std::string& name) { return name.size() > 4 ? name.substr(0, name.size() - 4) : ""; }
std::string LastComponent(std::string path) {
    // A folder's link ends in a slash, which would otherwise leave an empty last component:
    // "sprites/knight/" gives "knight". Without a slash rfind returns npos, and npos + 1 wraps to
    // 0, so the whole path is returned.
    if (path.ends_with('/')) path.pop_back();
    return path.substr(path.rfind('/') + 1);
}

class DemoGallery : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(scratch);
        const tt::ShellRun made = tt::RunProgram(dir.Path(), TOVREL_MKDEMO_PATH, {"demo"}, scratch);
        // A fatal failure in SetUp keeps the test body from running, so no job is started on a
        // demo that was not made.
        ASSERT_EQ(made.status, 0) << made.err;
        fs::rename(demo + "output", root);  // the lists folder lies below it
    }
    tt::ShellRun Run(const std::string& job) {
        // The program runs in the demo folder, so the relative "out" is the folder that root names
        // in full. The format is png, which the checks on file names below rely on.
        return tt::RunCli(demo, {"--root", "out", "--format", "png", "--sheets", "--gallery", job}, scratch);
    }
    // Declared first because members are initialized in the order of their declaration and the
    // three paths are built from it.
    tt::TempDir dir;
    const std::string demo = dir / "demo/";
    const std::string root = dir / "demo/out/";
    const std::string scratch = dir / "scratch/";
};

// Every job of the demo into one root, over a gallery.json that tries to
// link out of it: the page links only to files below the root, and has one
// card for each sprite folder and each image the runs wrote.
TEST_F(DemoGallery, LinksOnlyToFilesOfTheRootAndHasACardForEverySpriteAndImage) {
    // The format and version are the right ones, so the file is not refused for those and reading
    // gets as far as the card, whose section and link both climb out of the root.
    tt::WriteFileText(root + "gallery.json",
                      "{\"format\":\"tovrel-gallery\",\"version\":1,\"cards\":[{\"kind\":\"image\",\"section\":\"../\","
                      "\"sectionText\":\"x\",\"name\":\"x\",\"link\":\"../../etc/passwd\",\"width\":1,\"height\":1,"
                      "\"depth\":8,\"pictures\":[]}]}");
    for (const std::string& job : kDemoJobs) {
        const tt::ShellRun r = Run(job);
        // The refused gallery.json is only worth a warning: the first job too must end with status
        // 0 and write its page.
        EXPECT_EQ(r.status, 0) << job << ": " << r.out << r.err;
        EXPECT_NE(r.err.find("wrote the gallery \"" + tt::OsPath(root + "index.html") + "\""), std::string::npos)
            << r.err;
        if (job == kDemoJobs.front()) {
            EXPECT_NE(r.err.find("warning: the gallery's data \"" + tt::OsPath(root + "gallery.json") +
                                 "\" a card's \"section\" is not a path below the output root"),
                      std::string::npos)
                << r.err;
        }
    }
    const std::string page = tt::ReadText(root + "index.html");

    // Every link and picture: relative, inside the root, an existing file or folder.
    const std::vector<std::string> urls = Matches(page, std::regex("(?:href|src)=\"([^\"]*)\""));
    // Guards the loop below, which would pass without checking anything if the pattern found no
    // links.
    EXPECT_GT(urls.size(), 20u);
    for (const std::string& url : urls) {
        // Without a colon there can be no scheme such as "https:", and without a leading slash the
        // link is relative to the page.
        EXPECT_EQ(url.find(':'), std::string::npos) << url;
        EXPECT_FALSE(url.starts_with("/")) << url;
        // Decoded before the steps are looked for, so that an escaped "%2e%2e/" would be seen as
        // "../".
        const std::string path = PercentDecoded(url);
        for (const std::string step : {"../", "./"})
            EXPECT_FALSE(path.starts_with(step) || path.find("/" + step) != std::string::npos) << url;
        // The decoded bytes are UTF-8, and u8path makes them a path by that encoding on Windows as
        // well, where a plain string would be read in the code page.
        EXPECT_TRUE(fs::exists(fs::u8path(root + path))) << url;
    }
    // Counts the tags that could load or run something; the one match is the page's own script.
    EXPECT_EQ(Matches(page, std::regex("<(script|link|iframe|object|embed)[ >]")).size(), 1u);

    // What the runs wrote: sheets (a picture beside its JSON), images in the
    // bitmap jobs' folders, frames in the sprites' folders.
    std::set<std::string> files;
    // The rest is what the cards must account for: the lists and the gallery's own two files have
    // no card.
    for (const std::string& f : tt::ListTree(root))
        if (!f.starts_with("lists/") && f != "index.html" && f != "gallery.json") files.insert(f);
    std::set<std::string> spriteFolders, images;
    for (const std::string& f : files) {
        std::string base = f.substr(0, f.rfind('.'));
        // For "knight.anim.json" the base is first "knight.anim" and then "knight", so the file is
        // matched with the sheet it belongs to.
        if (base.ends_with(".anim")) base.resize(base.size() - 5);  // a sheet's animations
        // A sheet's picture and its JSON share a base, so both are skipped here. A frame has no
        // JSON beside it and goes on to the sorting below.
        if (files.contains(base + ".png") && files.contains(base + ".json")) continue;  // a sheet
        // The first folder of the path decides: an image is noted as a file, a frame by its
        // folder, so the many frames of a sprite make one entry in the set.
        if (kImageFolders.contains(f.substr(0, f.find('/'))))
            images.insert(f);
        else
            spriteFolders.insert(f.substr(0, f.rfind('/') + 1));
    }
    // Two empty sets would be equal, so the comparisons at the end mean something only if both
    // kinds were written.
    ASSERT_FALSE(spriteFolders.empty());
    ASSERT_FALSE(images.empty());

    std::set<std::string> cardFolders, cardImages;
    size_t cards = 0;
    for (size_t at = page.find("<div class=\"card\""); at != std::string::npos; ++cards) {
        const size_t next = page.find("<div class=\"card\"", at + 1);
        // A card's text runs up to the start of the next card, and for the last one to the end of
        // the page.
        const std::string card = page.substr(at, next == std::string::npos ? std::string::npos : next - at);
        at = next;
        const std::vector<std::string> names = Matches(card, std::regex("data-name=\"([^\"]*)\""));
        ASSERT_EQ(names.size(), 1u) << card;
        const std::vector<std::string> frames = Matches(card, std::regex("<a href=\"([^\"]*)\">frames</a>"));
        const std::vector<std::string> file = Matches(card, std::regex("<a href=\"([^\"]*)\">file</a>"));
        // A card carries either a "frames" link, which marks a sprite, or a "file" link, which
        // marks an image, and never both or neither.
        ASSERT_EQ(frames.size() + file.size(), 1u) << card;
        if (!frames.empty()) {
            cardFolders.insert(PercentDecoded(frames[0]));
            // Name and folder agree once the extension is off: "knight.def" goes with
            // ".../knight/". The name is compared as the page spells it, which holds for names
            // that need no HTML escaping.
            EXPECT_EQ(LessLast4(names[0]), LastComponent(PercentDecoded(frames[0]))) << card;
            EXPECT_EQ(Matches(card, std::regex("<a href=\"([^\"]*)\">sheet</a>")).size(), 1u) << card;
        } else {
            cardImages.insert(PercentDecoded(file[0]));
            EXPECT_EQ(LessLast4(names[0]) + ".png", LastComponent(PercentDecoded(file[0]))) << card;
        }
    }
    EXPECT_EQ(cardFolders, spriteFolders);
    EXPECT_EQ(cardImages, images);
    // The sets drop duplicates, so two cards for one folder would go unseen in the comparisons
    // above; the plain count shows them.
    EXPECT_EQ(cards, spriteFolders.size() + images.size());

    // A run again replaces its cards, the page and the data.
    const tt::ShellRun again = Run("WholeH3bitmaplod");
    EXPECT_EQ(again.status, 0) << again.err;
    // An unchanged page means that the job's cards were not added a second time and that the cards
    // of the other four jobs were kept.
    EXPECT_EQ(tt::ReadText(root + "index.html"), page);
}

}  // namespace
}  // namespace tovrel

#endif
