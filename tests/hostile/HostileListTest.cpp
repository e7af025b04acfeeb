// The store on hostile national lists and cache folders: each case runs the
// whole life of the store (construct, split, lookups, destroy) and must end as
// the store's rules say (names so far, the fatal boxes by class, the end
// requested), with no crash, no sanitizer report, and nothing outside the
// cache folder created, changed or removed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "HostileScene.h"
#include "platform/Exceptions.h"
#include "postal/SearchProgram.h"
#include "support/SplitOutcome.h"

namespace {

using hostile::Scene;
using split_outcome::NameItems;
using testing_support::A;
using testing_support::AnsiListLine;
using testing_support::ListLine;
using testing_support::OfficeLine;
using namespace std::string_literals;
namespace fs = std::filesystem;

// Each case goes through RunHostile, which builds a fresh Scene, writes the case's list bytes,
// runs the optional prepare step, and snapshots the tree outside the cache folder before the store
// exists. RunHostile then constructs SearchProgram and runs BuildPrefectureFiles. It compares the
// returned names and the boxes raised so far against the case, then runs the case's own check and
// LookUpEverything. Boxes raised after the split must carry kOwner and may only name an open or
// index failure. The outside tree is compared again before and after the store's destructor, and
// finally whether anything still stands at the cache path.
constexpr WindowHandle kOwner = 42;
// 10 << 20 is 10,485,760 bytes; the overlong-line cases use it for a single line or field.
constexpr std::size_t kTenMegabytes = 10 << 20;

// One hostile run: the list bytes and optional layout steps go in, and the expected names, box
// classes, messages and end state come out. Fields left at their defaults expect no box and run no
// extra step.
struct HostileCase {
    // Label passed to SCOPED_TRACE, so a failure names the case that produced it.
    const char* what;
    std::string list;                      // bytes of data/KEN_ALL.CSV
    AnsiString names;                      // what the split returns
    std::vector<std::u16string> box = {};  // classes named by the boxes of construction and split
    std::vector<std::u16string> reasons = {};  // their messages, where the case names them
    std::function<void(Scene&)> prepare = {};  // more layout, before the store
    std::function<void(Scene&, SearchProgram&)> check = {};  // the case's own outcome
    // Runs after the last outside-tree check while the store is alive, just before its destructor,
    // so it can replace the cache folder the destructor is about to remove.
    std::function<void(Scene&)> beforeDestroy = {};
    bool permissionsHold = false;  // even for root, for the store's whole life
    // Something that the store did not make stands where its cache folder
    // was at its end: it stays.
    bool cacheNotItsOwn = false;
};

// A list line whose `marker` (ASCII, in the prefecture or city) stands for raw bytes.
std::string RawLine(const std::string& marker, const std::string& bytes,
                    const std::string& prefecture = "北海道", const std::string& city = "市") {
    // The code is fixed at 0600002; WithRawBytes is given the ANSI line together with the marker
    // and the bytes that replace it.
    return testing_support::WithRawBytes(AnsiListLine("0600002", prefecture, city), marker, bytes);
}

// A line of `count` plain fields: the code in field 2 and 岩手県 in field 6 when they exist.
std::string LineOfFields(int count) {
    // For count 3 this gives "x,x,0600002\r\n"; for count 7 it ends with the ANSI 岩手県 as field 6.
    std::string line;
    for (int i = 0; i < count; ++i) {
        // A separator goes before every field but the first, so count 0 yields only "\r\n", an
        // empty line.
        line += i == 0 ? "" : ",";
        line += i == 2 ? "0600002" : i == 6 ? A("岩手県") : "x";
    }
    return line + "\r\n";
}

// The class a fatal box names: its text ends "例外（<class>）が発生したため、…".
std::u16string BoxClass(const std::u16string& text) {
    const std::u16string open = u"\n\n例外（";
    const std::u16string close = u"）が発生したため、アプリケーションを終了します！";
    // rfind takes the last "\n\n例外（", so a message that itself contains that text still yields the
    // class at the end.
    const std::size_t from = text.rfind(open);
    // Any text without both markers gets a value that matches no class name, so an expected class
    // list fails instead of passing by accident.
    if (from == std::u16string::npos || !text.ends_with(close)) {
        return u"(not a fatal box)";
    }
    // Example: "msg\n\n例外（EFOpenError）が発生したため、アプリケーションを終了します！" gives "EFOpenError".
    const std::size_t start = from + open.size();
    return text.substr(start, text.size() - close.size() - start);
}

// The message a fatal box gives before its class.
std::u16string BoxReason(const std::u16string& text) {
    // If the marker is absent, rfind returns npos and substr(0, npos) returns the whole text.
    return text.substr(0, text.rfind(u"\n\n例外（"));
}

// Lists the classes of the boxes from index `from` onward, in the order they were shown. The
// default of 0 covers every box.
std::vector<std::u16string> BoxClasses(const testing_support::RecordingPresenter& presenter,
                                       std::size_t from = 0) {
    std::vector<std::u16string> classes;
    for (std::size_t i = from; i < presenter.messages.size(); ++i) {
        classes.push_back(BoxClass(presenter.messages[i].text));
    }
    return classes;
}

// GetTowns, GetPostalCode and the scan of GetCities guard nothing: a cache
// record with fewer than three fields raises the list's index failure, which
// passes to the caller (the window's event loop reports it).
template <class Call>
void Unguarded(Call call) {
    // Only EStringListError is swallowed; any other exception escapes and fails the test.
    try {
        call();
    } catch (const EStringListError&) {
    }
}

// Lookups with odd arguments, and the ordinary ones on what the split left.
void LookUpEverything(const Scene& scene, SearchProgram& store, const AnsiString& names) {
    // Path-like names, embedded NULs (built with the s suffix so the NUL stays inside the string),
    // a lone lead byte, broken byte runs, a 300-byte name, 100,000 lead bytes and a real code. The
    // sibling path goes through scene.Resolve, as the case names do.
    const std::vector<AnsiString> odd = {
        "",
        ".",
        "..",
        "/",
        "../../KEN_ALL.CSV",
        scene.Resolve("../../../@SIBLING@/victim"),
        "\0"s,
        "a\0/.."s,
        "\x81",
        "\xFF\xFE\x85\x40\x80",
        std::string(300, 'x'),
        std::string(100000, '\x88'),
        "0600001",
    };
    for (const AnsiString& arg : odd) {
        Unguarded([&] { store.GetCities(arg); });
        Unguarded([&] { store.GetTowns(arg); });
        Unguarded([&] { store.GetPostalCode(arg, arg); });
        // GetAddresses is not wrapped, so it must not throw for any of these arguments.
        store.GetAddresses(arg);
    }
    // Walks the split's own output: each listed prefecture's cities, then each city's towns, then
    // the code for each city and town pair. NameItems is given 20 for prefectures and 5 for cities
    // and towns.
    for (const AnsiString& prefecture : NameItems(names, 20)) {
        AnsiString cities;
        Unguarded([&] { cities = store.GetCities(prefecture); });
        for (const AnsiString& city : NameItems(cities, 5)) {
            AnsiString towns;
            Unguarded([&] { towns = store.GetTowns(city); });
            for (const AnsiString& town : NameItems(towns, 5)) {
                Unguarded([&] { store.GetPostalCode(city, town); });
            }
        }
    }
    // The code lookup is also fed field 0 of each of the first 20 index lines, converted back to
    // ANSI.
    TStringList fields;
    for (int i = 0; i < store.PrefIndex.Count() && i < 20; ++i) {
        fields.SetCommaText(store.PrefIndex.Strings(i));
        // An empty index line gives no fields, and Strings(0) would then be out of range.
        if (fields.Count() > 0) {
            store.GetAddresses(WideToAnsi(fields.Strings(0)));
        }
    }
}

void RunHostile(const HostileCase& c) {
    SCOPED_TRACE(c.what);
    // A fresh Scene per case, so no layout or box carries over between cases.
    Scene scene;
    // The list bytes go through scene.Resolve, as the expected names do, so both sides see the
    // same text.
    scene.run.WriteListBytes(scene.Resolve(c.list));
    if (c.prepare) {
        c.prepare(scene);
    }
    // Taken after prepare, so the case's own layout is part of the baseline and only the store's
    // changes count.
    const hostile::Tree before = scene.Outside();
    const auto& presenter = scene.run.Presenter();
    {
        // Declared before the store, so it is destroyed after it: the permissions stay removed
        // through the destructor too.
        std::optional<testing_support::FilePermissionsHold> hold;
        if (c.permissionsHold) {
            hold.emplace();
        }
        SearchProgram store(kOwner);
        const AnsiString names = store.BuildPrefectureFiles();
        EXPECT_EQ(names, scene.Resolve(c.names));
        // An exact, ordered comparison; an empty expected list means no box at all during
        // construction and split.
        EXPECT_EQ(BoxClasses(presenter), c.box);
        // When given, the messages are checked against every box shown so far, in order.
        if (!c.reasons.empty()) {
            std::vector<std::u16string> reasons;
            for (const auto& box : presenter.messages) {
                reasons.push_back(BoxReason(box.text));
            }
            EXPECT_EQ(reasons, c.reasons);
        }
        for (const auto& box : presenter.messages) {
            EXPECT_EQ(box.owner, 0u) << "construction and split boxes have no owner";
        }
        // The application is asked to end exactly when a fatal box was expected.
        EXPECT_EQ(Application->Terminated(), !c.box.empty());

        // Marks where the split's boxes end; every box after this index comes from a lookup.
        const std::size_t splitBoxes = presenter.messages.size();
        if (c.check) {
            c.check(scene, store);
        }
        LookUpEverything(scene, store, names);
        for (std::size_t i = splitBoxes; i < presenter.messages.size(); ++i) {
            const auto& box = presenter.messages[i];
            EXPECT_EQ(box.owner, kOwner);
            EXPECT_EQ(box.caption, u"例外 - ヌピカ");
            const std::u16string failure = BoxClass(box.text);
            // Lookups may only fail to open a file or index a record; a create failure or any
            // other class here fails.
            EXPECT_TRUE(failure == u"EFOpenError" || failure == u"EStringListError")
                << WideToUtf8(box.text);
        }
        // Nothing outside the cache may have changed while the store is alive; the check is
        // repeated after destruction.
        EXPECT_EQ(hostile::Differences(before, scene.Outside()), std::vector<std::string>{});
        if (c.beforeDestroy) {
            c.beforeDestroy(scene);
        }
    }
    // symlink_status counts a dangling link as present, so a link left at the cache path is seen.
    // Only cases that replaced the folder expect something there.
    EXPECT_EQ(fs::exists(fs::symlink_status(scene.run.Cache())), c.cacheNotItsOwn)
        << "the cache outlived the store, or the store removed what it did not make";
    EXPECT_EQ(hostile::Differences(before, scene.Outside()), std::vector<std::string>{});
}

const std::u16string kIndexFailure = u"EStringListError";
const std::u16string kOpenFailure = u"EFOpenError";
const std::u16string kCreateFailure = u"EFCreateError";

// Reads <cache>/<name>.dat; an empty name reads ".dat".
std::string CacheFile(const Scene& scene, const std::string& name) {
    return testing_support::ReadFile(scene.run.Cache() / (name + ".dat"));
}

// What the box of a failure on the list's line `line` says.
std::u16string OnLine(int line, std::u16string_view reason) {
    // Example: OnLine(2, u"x") is u"KEN_ALL.CSV の 2 行目：x".
    return u"KEN_ALL.CSV の " + Utf8ToWide(std::to_string(line)) + u" 行目：" +
           std::u16string(reason);
}

const std::u16string kTooLong =
    u"行が長すぎます（16384 文字を超えています）。全国一括データが正しいか確かめてください";

TEST(HostileList, LinesOfZeroToNineFieldsStopTheSplitWhereAFieldIsMissing) {
    for (int count = 0; count <= 9; ++count) {
        SCOPED_TRACE(count);
        // Below seven fields the prefecture is missing; with seven or eight it
        // starts a new prefecture, then the town area is missing.
        const AnsiString names = count <= 6   ? A("北海道\n")
                                 : count <= 8 ? A("北海道\n岩手県\n")
                                              : A("北海道\n岩手県\n青森県\n");
        // The index in the message is the first missing field: 6 for the prefecture, 8 for the
        // town area, which a seven- or eight-field line lacks.
        const std::u16string missing = count <= 6 ? u"（6）" : u"（8）";
        // Only nine fields let the split reach 青森県 without a box; every shorter count stops it
        // with an index failure.
        RunHostile({.what = "short line",
                    .list = AnsiListLine("0600001", "北海道") + LineOfFields(count) +
                            AnsiListLine("0300001", "青森県"),
                    .names = names,
                    .box = count <= 8 ? std::vector{kIndexFailure} : std::vector<std::u16string>{},
                    .reasons = count <= 8
                                   ? std::vector{OnLine(
                                         2, u"リストのインデックスが範囲を超えています" + missing)}
                                   : std::vector<std::u16string>{}});
    }
}

TEST(HostileList, LineTooLongToBeAListLineIsRefusedByItsNumber) {
    const std::string hokkaido = AnsiListLine("0600001", "北海道");
    const std::string aomori = AnsiListLine("0300001", "青森県");
    // A line of `characters`, each written with `character`, fields and all.
    auto lineOf = [](std::size_t characters, const std::string& character) {
        // Wide-character length of the line with an empty town area, measured after a round trip
        // through ANSI.
        const std::size_t shortest = AnsiToWide(A(ListLine("0300001", "青森県", "市", ""))).size();
        std::string town;
        // Pads the town area until the line's wide length reaches `characters`; with "北", each
        // character costs two ANSI bytes.
        for (std::size_t n = shortest; n < characters; ++n) {
            town += character;
        }
        return AnsiListLine("0300001", "青森県", "市", town);
    };
    const HostileCase cases[] = {
        {.what = "10 MB of junk without a line break",
         .list = std::string(kTenMegabytes, 'x'),
         .names = "",
         .box = {kIndexFailure},
         .reasons = {OnLine(1, kTooLong)}},
        {.what = "10 MB town area in a line of its own",
         .list = hokkaido + hokkaido +
                 AnsiListLine("0600002", "北海道", "市", std::string(kTenMegabytes, 'x')) + aomori,
         .names = A("北海道\n"),
         .box = {kIndexFailure},
         .reasons = {OnLine(3, kTooLong)}},
        {.what = "line of 16,385 characters",
         .list = hokkaido + lineOf(16385, "x"),
         .names = A("北海道\n"),
         .box = {kIndexFailure},
         .reasons = {OnLine(2, kTooLong)}},
        {.what = "line of 16,384 characters",
         .list = hokkaido + lineOf(16384, "x"),
         .names = A("北海道\n青森県\n")},
        {.what = "line of 16,384 characters in twice as many bytes",
         .list = hokkaido + lineOf(16384, "北"),
         .names = A("北海道\n青森県\n")},
        {.what = "line of 16,385 double-byte characters after a CR alone",
         .list = A(ListLine("0600001", "北海道", "市", "町")) + "\r" + lineOf(16385, "北"),
         .names = A("北海道\n"),
         .box = {kIndexFailure},
         .reasons = {OnLine(2, kTooLong)}},
    };
    for (const auto& c : cases) {
        RunHostile(c);
    }
}

TEST(HostileList, QuotesNeverClosedOrInsideCodesAndCities) {
    const HostileCase cases[] = {
        {.what = "quote never closed in the town area takes the rest of the line",
         .list =
             AnsiListLine("0600001", "北海道") +
             A("01101,\"060  \",\"0600002\",\"ｶﾅ\",\"ｶﾅ\",\"ｶﾅ\",\"北海道\",\"市\",\"町,0,0,0\r\n"),
         .names = A("北海道\n"),
         .check =
             [](Scene& scene, SearchProgram&) {
                 // The unclosed quote swallowed the commas, so the town area became "町,0,0,0" and
                 // went into the cache record whole.
                 EXPECT_EQ(CacheFile(scene, "北海道"),
                           A("0600001,市,町\r\n0600002,市,町,0,0,0\r\n"));
             }},
        {.what = "quote never closed in the code leaves three fields",
         .list =
             AnsiListLine("0600001", "北海道") + A("01101,060,\"0600002,x,x,x,北海道,市,町\r\n"),
         .names = A("北海道\n"),
         .box = {kIndexFailure}},
        // The code is one double quote, so its cache record splits into one field.
        {.what = "code that is a double quote",
         .list = AnsiListLine("\"\"", "北海道"),
         .names = A("北海道\n"),
         .check =
             [](Scene& scene, SearchProgram& store) {
                 // The split itself raised no box; the one box expected at 306 comes from the
                 // guard in GetAddresses.
                 EXPECT_THROW(store.GetCities(A("北海道")), EStringListError);
                 // Its index line splits into two fields: the code lookup fails in its guard.
                 EXPECT_EQ(store.GetAddresses("0600001"), A("該当なし！"));
                 EXPECT_EQ(BoxClasses(scene.run.Presenter(), 0), std::vector{kIndexFailure});
             }},
        // The city starts with a double quote, so its record splits into two fields.
        {.what = "city that starts with a double quote",
         .list = AnsiListLine("0600001", "北海道", "\"\"市"),
         .names = A("北海道\n"),
         .check =
             [](Scene& scene, SearchProgram& store) {
                 // The city comes back as "市,町", but looking it up by town or by code hits the
                 // two-field record and throws.
                 EXPECT_EQ(store.GetCities(A("北海道")), A("市,町\n"));
                 EXPECT_THROW(store.GetTowns(A("市,町")), EStringListError);
                 EXPECT_THROW(store.GetPostalCode(A("市,町"), A("町")), EStringListError);
                 store.GetAddresses("0600001");
                 // A single index box, raised inside GetAddresses at 317; GetTowns and
                 // GetPostalCode threw instead of showing one.
                 EXPECT_EQ(BoxClasses(scene.run.Presenter(), 0), std::vector{kIndexFailure});
             }},
    };
    for (const auto& c : cases) {
        RunHostile(c);
    }
}

TEST(HostileList, BrokenBytesAndLineEndsKeepFieldAndLineBoundaries) {
    const std::string hokkaido = AnsiListLine("0600001", "北海道");
    const std::string aomori = AnsiListLine("0300001", "青森県");
    const std::string bare = A(ListLine("0600001", "北海道", "市", "町"));
    const std::string bare2 = A(ListLine("0300001", "青森県", "市", "町"));
    const std::string bare3 = A(ListLine("0200001", "岩手県", "市", "町"));
    const HostileCase cases[] = {
        {.what = "NUL bytes inside a city",
         .list = RawLine("CITY", "a\0b\0"s, "北海道", "CITY"),
         .names = A("北海道\n"),
         .check =
             [](Scene&, SearchProgram& store) {
                 // The NUL bytes survive the split and the cache, and the cities come back with
                 // them.
                 EXPECT_EQ(store.GetCities(A("北海道")), "a\0b\0\n"s);
             }},
        {.what = "line of NUL bytes only",
         .list = hokkaido + std::string(16, '\0') + "\r\n" + aomori,
         .names = A("北海道\n"),
         .box = {kIndexFailure}},
        // A lead byte before the closing quote: the quote still closes the field.
        {.what = "lead byte without its trail byte",
         .list = RawLine("CITY", "\x81", "北海道", "CITY"),
         .names = A("北海道\n"),
         .check = [](Scene&,
                     SearchProgram& store) { EXPECT_EQ(store.GetCities(A("北海道")), "?\n"); }},
        {
            .what = "unmapped double-byte pairs and single bytes in a prefecture",
            .list = RawLine("PREF", "\x85\x40\xFD\xA0", "PREF"),
            .names = "???\n",
        },
        {
            .what = "file cut after a lead byte",
            .list = hokkaido + bare2 + "\x88",
            .names = A("北海道\n青森県\n"),
        },
        {
            .what = "UTF-8 byte-order mark starting a later line of a 932 list",
            .list = hokkaido + "\xEF\xBB\xBF" + aomori,
            .names = A("北海道\n青森県\n"),
        },
        {
            .what = "second byte-order mark inside a UTF-8 list",
            .list = "\xEF\xBB\xBF" + ListLine("0600001", "北海道", "市", "町") +
                    "\r\n\xEF\xBB\xBF" + ListLine("0300001", "青森県", "市", "町") + "\r\n",
            .names = A("北海道\n青森県\n"),
        },
        {
            .what = "UTF-16 byte-order mark inside a 932 list",
            .list = hokkaido + "\xFF\xFE" + aomori,
            .names = A("北海道\n青森県\n"),
        },
        {
            .what = "CR LF, LF and CR line ends mixed",
            .list = bare + "\r\n" + bare2 + "\n" + bare3 + "\r",
            .names = A("北海道\n青森県\n岩手県\n"),
        },
        {.what = "LF CR between lines makes an empty line",
         .list = bare + "\n\r" + bare2,
         .names = A("北海道\n"),
         .box = {kIndexFailure}},
    };
    for (const auto& c : cases) {
        RunHostile(c);
    }
}

std::string TenThousandPrefectures() {
    std::string list;
    // Codes 1000000 to 1009999 and names P00000 to P09999; for i = 42 this gives code 1000042 and
    // name P00042.
    for (int i = 0; i < 10000; ++i) {
        const std::string n = std::to_string(i);
        list += AnsiListLine(std::to_string(1000000 + i), "P" + std::string(5 - n.size(), '0') + n);
    }
    return list;
}

TEST(HostileList, PrefectureNamesThatCannotBeOneFileOrComeOutOfOrder) {
    const std::string hokkaido = AnsiListLine("0600001", "北海道");
    // Names with a slash or made only of dots cannot become one file in the cache: each raises a
    // create failure, and the name is still returned.
    const HostileCase cases[] = {
        {.what = "name that is a slash",
         .list = AnsiListLine("0600001", "/") + hokkaido,
         .names = "/\n",
         .box = {kCreateFailure}},
        {.what = "name holding a slash",
         .list = AnsiListLine("0600001", "a/b") + hokkaido,
         .names = "a/b\n",
         .box = {kCreateFailure}},
        {.what = "name that is one dot",
         .list = AnsiListLine("0600001", ".") + hokkaido,
         .names = ".\n",
         .box = {kCreateFailure}},
        {.what = "name that is two dots",
         .list = AnsiListLine("0600001", ".."),
         .names = "..\n",
         .box = {kCreateFailure}},
        {.what = "name leading out of the run folder",
         .list = AnsiListLine("0600001", "../../escape"),
         .names = "../../escape\n",
         .box = {kCreateFailure}},
        {.what = "name leading out to the sibling folder",
         .list = AnsiListLine("0600001", "../../../@SIBLING@/victim"),
         .names = "../../../@SIBLING@/victim\n",
         .box = {kCreateFailure}},
        {.what = "name of blanks in quotes",
         .list = AnsiListLine("0600001", "   ") + hokkaido,
         .names = A("   \n北海道\n"),
         .check =
             [](Scene& scene, SearchProgram&) {
                 // Blanks kept inside quotes give a file named by three blanks.
                 EXPECT_TRUE(fs::is_regular_file(scene.run.Cache() / "   .dat"));
             }},
        // Blanks outside quotes are dropped: the name is empty and its file ".dat".
        // An empty first name equals the empty prefecture the split starts
        // from, so it is never listed, though its file and index line exist.
        {.what = "name of blanks without quotes",
         .list = A("01101,060,0600001,x,x,x,   ,市,町\r\n") + hokkaido,
         .names = A("北海道\n"),
         .check =
             [](Scene& scene, SearchProgram& store) {
                 EXPECT_EQ(CacheFile(scene, ""), A("0600001,市,町\r\n"));
                 // The nameless prefecture's index line still splits into three fields.
                 EXPECT_EQ(store.GetAddresses("0600001"), A("市町\r\n北海道市町"));
             }},
        // The second run of 北海道 rewrites its file, so the first run's code is
        // in its index range but no longer in the file.
        {.what = "list not sorted by prefecture",
         .list = hokkaido + AnsiListLine("0300001", "青森県") +
                 AnsiListLine("0600005", "北海道", "町村"),
         .names = A("北海道\n青森県\n北海道\n"),
         .check =
             [](Scene&, SearchProgram& store) {
                 EXPECT_EQ(store.GetAddresses("0600001"), A("該当なし！"));
                 // The later 北海道 file still answers for its own code.
                 EXPECT_EQ(store.GetAddresses("0600005"), A("北海道町村町"));
             }},
        {.what = "10,000 prefectures of one record each",
         .list = TenThousandPrefectures(),
         .names =
             [] {
                 // Builds the same P00000 to P09999 names as the list, each followed by a line
                 // feed.
                 AnsiString names;
                 for (int i = 0; i < 10000; ++i) {
                     const std::string n = std::to_string(i);
                     names += "P" + std::string(5 - n.size(), '0') + n + "\n";
                 }
                 return names;
             }(),
         .check =
             [](Scene& scene, SearchProgram& store) {
                 EXPECT_EQ(store.PrefIndex.Count(), 10000);
                 // One cache file per prefecture, and nothing else in the folder.
                 const auto files = std::distance(fs::directory_iterator(scene.run.Cache()),
                                                  fs::directory_iterator());
                 EXPECT_EQ(files, 10000);
                 EXPECT_EQ(store.GetAddresses("1009999"), A("P09999市町"));
             }},
    };
    for (const auto& c : cases) {
        RunHostile(c);
    }
}

// Puts a folder where the list should be, holding a file of that name unless
// it is empty.
std::function<void(Scene&)> FolderInPlaceOfTheList(std::string file) {
    // The file is captured by value, so the step outlives the argument. The list file written by
    // RunHostile is removed first, then a folder takes its name.
    return [file](Scene& scene) {
        const fs::path list = scene.run.Data() / "KEN_ALL.CSV";
        fs::remove(list);
        fs::create_directory(list);
        if (!file.empty()) {
            testing_support::WriteFile(list / file, "x");
        }
    };
}

void NoRecordLoaded(Scene&, SearchProgram& store) {
    // A list that cannot be opened leaves no records loaded.
    EXPECT_EQ(store.AllRecords.Count(), 0);
}

TEST(HostileList, ListsAndCacheFoldersThatAreNotWhatTheySeem) {
    const std::string hokkaido = AnsiListLine("0600001", "北海道");
    const HostileCase cases[] = {
        {.what = "list of 0 bytes",
         .list = "",
         .names = "",
         .check =
             [](Scene& scene, SearchProgram& store) {
                 // An empty list still yields the nameless ".dat" file and an index line of three
                 // empty fields.
                 EXPECT_TRUE(fs::is_regular_file(scene.run.Cache() / ".dat"));
                 EXPECT_EQ(store.PrefIndex.Strings(0), u",,");
             }},
        {.what = "list that is a folder",
         .list = "",
         .names = "",
         .box = {kOpenFailure},
         .prepare = FolderInPlaceOfTheList("inside.txt"),
         .check = NoRecordLoaded},
        {.what = "list that is an empty folder",
         .list = "",
         .names = "",
         .box = {kOpenFailure},
         .prepare = FolderInPlaceOfTheList({}),
         .check = NoRecordLoaded},
        {.what = "cache folder that is a link to the sibling folder",
         .list = hokkaido,
         .names = A("北海道\n"),
         .prepare =
             [](Scene& scene) { fs::create_directory_symlink(scene.sibling, scene.run.Cache()); },
         .check =
             [](Scene& scene, SearchProgram&) {
                 // The store replaced the link with a real folder; the outside-tree checks show
                 // the sibling folder was left as it was.
                 EXPECT_FALSE(fs::is_symlink(scene.run.Cache()));
                 EXPECT_TRUE(fs::is_regular_file(scene.run.Cache() / "北海道.dat"));
             }},
        {.what = "cache folder that is a link to nowhere yet",
         .list = hokkaido,
         .names = A("北海道\n"),
         .prepare =
             [](Scene& scene) {
                 // The link's target does not exist; the outside checks require that the store
                 // does not create it.
                 fs::create_directory_symlink(scene.sibling / "new", scene.run.Cache());
             }},
        // Left by a copy that was killed, or planted: the folder is made anew.
        {.what = "cache file that is a link to a file outside",
         .list = hokkaido,
         .names = A("北海道\n"),
         .prepare =
             [](Scene& scene) {
                 fs::create_directory(scene.run.Cache());
                 fs::create_symlink(scene.sibling / "victim.dat", scene.run.Cache() / "北海道.dat");
             },
         .check =
             [](Scene& scene, SearchProgram&) {
                 // The planted link was replaced by a regular file, so nothing was written through
                 // it.
                 EXPECT_FALSE(fs::is_symlink(scene.run.Cache() / "北海道.dat"));
                 EXPECT_TRUE(fs::is_regular_file(scene.run.Cache() / "北海道.dat"));
             }},
        {.what = "data folder that cannot be written to",
         .list = hokkaido,
         .names = A("北海道\n"),
         .box = {kCreateFailure},
         .prepare =
             [](Scene& scene) {
                 // Removes every write bit from the data folder; permissionsHold keeps this in
                 // force for the store's whole life.
                 fs::permissions(
                     scene.run.Data(),
                     fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                     fs::perm_options::remove);
             },
         .check =
             [](Scene& scene, SearchProgram&) {
                 // The step that failed, with its own reason.
                 const std::u16string& box = scene.run.Presenter().messages.at(0).text;
                 // The box names the cache folder it could not create and the system's reason,
                 // before the class.
                 EXPECT_TRUE(box.starts_with(u"フォルダー「" + scene.run.Cache().u16string() +
                                             u"」を作成できません（Permission denied）"))
                     << WideToUtf8(box);
             },
         .permissionsHold = true},
        // The end removes the folder the store made, and nothing in its place.
        {.what = "cache folder swapped for a link before the store ends",
         .list = hokkaido,
         .names = A("北海道\n"),
         .beforeDestroy =
             [](Scene& scene) {
                 // The store's folder is removed and a link to the sibling folder stands at its
                 // path; after destruction the link must remain and the sibling folder must be
                 // unchanged.
                 fs::remove_all(scene.run.Cache());
                 fs::create_directory_symlink(scene.sibling, scene.run.Cache());
             },
         .cacheNotItsOwn = true},
        {.what = "cache folder swapped for another folder before the store ends",
         .list = hokkaido,
         .names = A("北海道\n"),
         .beforeDestroy =
             [](Scene& scene) {
                 // A new folder holding a file the store never wrote; after destruction it must
                 // remain.
                 fs::remove_all(scene.run.Cache());
                 fs::create_directory(scene.run.Cache());
                 testing_support::WriteFile(scene.run.Cache() / "mine.txt", "mine");
             },
         .cacheNotItsOwn = true},
    };
    for (const auto& c : cases) {
        RunHostile(c);
    }
}

// A prefecture name given to the lookup that would lead out of the cache
// folder opens no file outside it: the box, and the cities of what the split
// left loaded.
TEST(HostileList, LookupNamesThatLeaveTheCacheFolderAreRefused) {
    Scene scene;
    scene.run.WriteList({
        ListLine("0600001", "北海道", "札幌市", "北"),
        ListLine("0390000", "青森県", "青森市", "東"),
        ListLine("1000000", "青森県", "十和田市", "北"),
    });
    // KEN_ALL.dat lies beside the list, where "../KEN_ALL" joined to the cache folder with ".dat"
    // would land; a lookup must not read its record.
    testing_support::WriteFile(scene.run.Data() / "KEN_ALL.dat", "0600001,外,外\r\n");
    const hostile::Tree before = scene.Outside();
    auto& messages = scene.run.Presenter().messages;
    {
        SearchProgram store(kOwner);
        store.BuildPrefectureFiles();
        for (const char* name : {"../KEN_ALL", "..", ".", "a/b"}) {
            // Cleared before each name, so exactly one box is counted per lookup.
            messages.clear();
            // Each refused name still returns the cities of 青森県, the last prefecture the split
            // left loaded, and shows one open-failure box.
            EXPECT_EQ(store.GetCities(name), A("青森市\n十和田市\n")) << name;
            ASSERT_EQ(messages.size(), 1u) << name;
            EXPECT_EQ(BoxClass(messages[0].text), kOpenFailure);
        }
    }
    EXPECT_EQ(hostile::Differences(before, scene.Outside()), std::vector<std::string>{});
}

// Lays out data/JIGYOSYO.CSV with these bytes beside the national list.
std::function<void(Scene&)> WithOffices(std::string bytes) {
    return [bytes](Scene& scene) {
        // Captures the bytes by value and writes them beside the national list before the store
        // exists.
        testing_support::WriteFile(scene.run.Data() / "JIGYOSYO.CSV", bytes);
    };
}

// Checks the code lookup's answer for an office code.
std::function<void(Scene&, SearchProgram&)> Answers(std::string code, std::string answer) {
    // Captures code and answer by value, so the check outlives its arguments.
    return [code, answer](Scene&, SearchProgram& store) {
        EXPECT_EQ(store.GetAddresses(code), answer);
    };
}

std::string Utf16LE(std::u16string_view text) {
    // Starts with the FF FE mark, then writes each UTF-16 unit low byte first. For example, u"A"
    // gives FF FE 41 00.
    std::string bytes = "\xFF\xFE";
    for (const char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

TEST(HostileList, OfficesListsWithShortLinesNulBytesCutEndsAndMarks) {
    const std::string hokkaido = AnsiListLine("0600001", "北海道");
    const std::string office = OfficeLine("0600009", "見本", "北海道", "市", "町", "１");
    const std::string ansiOffice = A(office) + "\r\n";
    const AnsiString answer = A("北海道市町１　見本");
    // A bad offices line raises an index failure while the national split still returns its names;
    // the other cases must load the offices without a box.
    const HostileCase cases[] = {
        {.what = "offices' line of 7 fields",
         .list = hokkaido,
         .names = A("北海道\n"),
         .box = {kIndexFailure},
         .prepare = WithOffices(ansiOffice + "1,2,3,4,5,6,7\r\n" + ansiOffice),
         .check =
             [](Scene& scene, SearchProgram& store) {
                 // The box gives the offices list's line and the field count it found.
                 EXPECT_TRUE(scene.run.Presenter().messages[0].text.starts_with(
                     u"JIGYOSYO.CSV の 2 行目：項目が 7 個しかありません"));
                 // One short line drops the whole offices list, so the valid lines around it are
                 // not loaded either.
                 EXPECT_EQ(store.Offices.Count(), 0);
                 EXPECT_EQ(store.GetAddresses("0600009"), A("該当なし！"));
             }},
        {.what = "offices' line of NUL bytes only",
         .list = hokkaido,
         .names = A("北海道\n"),
         .box = {kIndexFailure},
         .prepare = WithOffices(ansiOffice + std::string(16, '\0') + "\r\n")},
        {.what = "NUL bytes inside an office's name",
         .list = hokkaido,
         .names = A("北海道\n"),
         .prepare = WithOffices(testing_support::WithRawBytes(
             A(OfficeLine("0600009", "NAME", "北海道", "市", "町", "１")), "NAME", "a\0b\0"s)),
         .check = Answers("0600009", A("北海道市町１　") + "a\0b\0"s)},
        // The last line ends inside a quoted field, after a lead byte.
        {.what = "offices' list cut after a lead byte",
         .list = hokkaido,
         .names = A("北海道\n"),
         .prepare = WithOffices(ansiOffice + A(office).substr(0, A(office).find(A("局"))) + "\x8B"),
         .check = Answers("0600009", answer + "\r\n" + answer)},
        {.what = "offices' list in UTF-8 with its mark",
         .list = hokkaido,
         .names = A("北海道\n"),
         .prepare = WithOffices("\xEF\xBB\xBF" + office + "\n"),
         .check = Answers("0600009", answer)},
        {.what = "offices' list in UTF-16 with its mark",
         .list = hokkaido,
         .names = A("北海道\n"),
         .prepare = WithOffices(Utf16LE(Utf8ToWide(office + "\r\n"))),
         .check = Answers("0600009", answer)},
        {.what = "UTF-8 byte-order mark starting a later line of a 932 offices' list",
         .list = hokkaido,
         .names = A("北海道\n"),
         .prepare = WithOffices(ansiOffice + "\xEF\xBB\xBF" + ansiOffice),
         .check = Answers("0600009", answer + "\r\n" + answer)},
    };
    for (const auto& c : cases) {
        RunHostile(c);
    }
}

}  // namespace
