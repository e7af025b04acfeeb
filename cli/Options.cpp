/*
 * Turns the command line into Options, reporting any usage error on the given stream with the
 * program's name in front and a pointer to --help. ParseOptions walks the arguments once, in
 * order. The --encoding option may consume the next argument, so it advances the loop's shared
 * index. Checks that tie options together run only after the walk, so the order options are
 * written in does not matter. Repeated flags are harmless, and the last --encoding wins.
 */
#include "Options.h"

#include <algorithm>
#include <array>
#include <ostream>

namespace {

// Used by Report and VersionLine only; the help text and the usage hint spell the name in their
// own literals, so changing this leaves them as they are.
constexpr std::string_view kName = "nupika-lookup";

constexpr std::string_view kHelp =
    "使い方: nupika-lookup [オプション] [郵便番号...]\n"
    "        nupika-lookup [オプション] --address 都道府県 市区町村 町域\n"
    "        nupika-lookup [オプション] --find [--json] [住所...]\n"
    "\n"
    "郵便番号ごとに、その番号の住所をすべて「郵便番号<タブ>住所」の形で1行に1件ずつ\n"
    "出力します。住所はヌピカの郵便番号検索と同じものが同じ順に出ます。\n"
    "郵便番号を引数に書かないときは、標準入力から1行に1つずつ読みます。引数の「-」も\n"
    "標準入力のことで、その位置で標準入力を読みます。行の終わりは CR LF、LF、CR の\n"
    "どれでもかまいません。答えは次の行を待つ前に出力するので、1行ずつ書いて答えを\n"
    "待つスクリプトからも使えます。\n"
    "郵便番号は7桁の数字です。「452-0961」のようなハイフン入り、全角数字、先頭の「〒」\n"
    "も使えます。CSV の列のように \"452-0961\" と二重引用符で囲んであれば、その中を\n"
    "読みます。空の行は読み飛ばします。1024 バイトを超える行は郵便番号ではないものとし、\n"
    "はじめの部分だけを表示します。\n"
    "\n"
    "たくさんの郵便番号を引くときは、1つずつ nupika-lookup を呼ぶループより、まとめて\n"
    "標準入力に流して1回で引くほうがはるかに速く終わります。引数が16個までのとき、\n"
    "または標準入力から読んだ最初の1つは、データを1回読むだけで答え、キャッシュを\n"
    "作りません。それより多いときはデータを一度だけ都道府県ごとに分け、あとの番号は\n"
    "みなそこから答えます。\n"
    "\n"
    "  --address 都道府県 市区町村 町域\n"
    "              ヌピカの住所検索でこの3つを選んだときの郵便番号を出力します。\n"
    "  --find      ふつうに書いた住所（「大阪府高槻市奈佐原２丁目１－２」\n"
    "              「札幌市中央区北１条西２０丁目」、読みのひらがなも可）から郵便番号を\n"
    "              探します。住所を引数に書くか、標準入力から1行に1つずつ読みます\n"
    "              （引数の「-」も標準入力）。入力1行ごとに必ず1行を同じ順に出力する\n"
    "              ので、paste で入力の列と並べられます。出力はタブ区切りで、\n"
    "              郵便番号（見つからないときは空）、データに書いてある住所、確かさ、\n"
    "              候補が複数あるときはその全部の郵便番号です。確かさは次のどれかです:\n"
    "                one         この住所の郵便番号は1つ\n"
    "                note        町域が丁目・番地・通り名などで分かれていて、書いてある\n"
    "                            丁目などで決まった\n"
    "                candidates  1つに決まらない（候補をすべて、ありそうな順に）\n"
    "                city        町域がデータになく、市区町村の「以下に掲載がない場合」\n"
    "                            の郵便番号\n"
    "                none        見つからない\n"
    "              都道府県の省略、郡の省略、全角・半角・漢数字、ケ/ヶ/が、ノ/の、\n"
    "              大字・字、旧字体、空白、ハイフンの書き方、建物名や部屋番号、\n"
    "              先頭の〒と郵便番号を読み分けます。空の行には空の答えを出力します。\n"
    "              1024 バイトを超える行は住所として読みません（答えは空）。\n"
    "              キャッシュは作りません。\n"
    "  --json      --find の答えを1行に1つの JSON オブジェクトで出力します:\n"
    "              {\"input\": 入力, \"code\": 郵便番号, \"address\": 住所,\n"
    "               \"kind\": 確かさ, \"candidates\": [{\"code\": …, \"address\": …}, …]}\n"
    "              cp932 のときは ASCII 以外の文字を \\uXXXX で書きます。\n"
    "  --encoding utf-8|cp932\n"
    "              標準入力と標準出力の文字コード。既定は utf-8。cp932 は Windows の\n"
    "              シフトJIS で、sjis、shift_jis、windows-31j とも書けます（大文字も可）。\n"
    "              cp932 の出力の行は、Windows のファイルと同じく CR LF で終わります。\n"
    "              引数とメッセージはいつも UTF-8 です。\n"
    "  -q, --quiet 長い処理の途中経過（「… 行を処理しました」）を表示しません。\n"
    "  -h, --help  この説明を表示します。\n"
    "  --version   バージョンを表示します。\n"
    "\n"
    "データは実行ファイルと同じフォルダーにある data/KEN_ALL.CSV です（ヌピカと同じ）。\n"
    "そこに事業所の個別郵便番号データ data/JIGYOSYO.CSV もあれば、その番号には\n"
    "「住所<全角空白>事業所名」の行を全国の住所の後に出力します。\n"
    "\n"
    "終了ステータス:\n"
    "  0  すべての郵便番号が見つかった（--find ではすべての住所が one、note、city）\n"
    "  1  見つからない郵便番号、郵便番号でない行があった（どれも標準エラーに表示）。\n"
    "     --find では none か candidates の住所、読めない行があった\n"
    "  2  使い方の誤り、データの誤り（KEN_ALL.CSV がない、データが1件もない、途中で\n"
    "     KEN_ALL.CSV が書き換えられたなど）、または標準入力を読めなかった\n"
    "Ctrl+C などのシグナルで止めたときも、作業用のキャッシュを消してから終わります。\n";

// Only ASCII A to Z change, so UTF-8 multibyte bytes pass through untouched and a non-ASCII name
// can never match a coding name.
std::string Lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return text;
}

// The names a script may know the two codings by, in any case.
std::optional<TextCoding> CodingNamed(const std::string& name) {
    static constexpr std::array<std::string_view, 2> kUtf8 = {"utf-8", "utf8"};
    static constexpr std::array<std::string_view, 4> kCp932 = {"cp932", "sjis", "shift_jis",
                                                               "windows-31j"};
    // Matching on a lowered copy lets "Shift_JIS", "UTF8" or "Windows-31J" through; the comparison
    // of std::string with string_view is exact otherwise, so "utf_8" fails.
    const std::string lower = Lowercase(name);
    if (std::find(kUtf8.begin(), kUtf8.end(), lower) != kUtf8.end()) {
        return TextCoding::Utf8;
    }
    if (std::find(kCp932.begin(), kCp932.end(), lower) != kCp932.end()) {
        return TextCoding::Cp932;
    }
    return std::nullopt;
}

void UsageError(std::ostream& err, const std::string& what) {
    Report(err) << what << "\n"
                << "使い方は nupika-lookup --help で確かめてください\n";
}

// The value of --encoding, written as the next argument or after "=";
// std::nullopt after a usage error has been reported.
std::optional<TextCoding> EncodingOption(const std::vector<std::string>& args, std::size_t& i,
                                         std::ostream& err) {
    std::string name;
    // "--encoding cp932": the name is the next argument, and i is advanced so the main loop does
    // not read it again as an operand or option.
    if (args[i] == "--encoding") {
        // A trailing "--encoding" has no name to take; without this check args[++i] would read
        // past the end.
        if (i + 1 == args.size()) {
            UsageError(err, "--encoding の後に utf-8 か cp932 を書いてください");
            return std::nullopt;
        }
        name = args[++i];
    } else {
        // Only arguments starting "--encoding=" reach here, so find never gives npos;
        // "--encoding=" yields an empty name, which CodingNamed rejects.
        name = args[i].substr(args[i].find('=') + 1);
    }
    const auto coding = CodingNamed(name);
    if (!coding) {
        UsageError(err, "文字コード「" + PrintableLine(name, TextCoding::Utf8) +
                            "」は使えません。utf-8 か cp932 を書いてください");
    }
    // Holds std::nullopt when the name was unknown, after the report above.
    return coding;
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::ostream& err) {
    Options options;
    bool operandsOnly = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" (standard input) and an empty argument are operands, as is everything after
        // "--"; so "-- -q" makes "-q" an operand.
        if (operandsOnly || arg.size() < 2 || arg[0] != '-') {
            options.operands.push_back(arg);
        } else if (arg == "--") {
            operandsOnly = true;
        } else if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "-q" || arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--address") {
            options.address = true;
        } else if (arg == "--find") {
            options.find = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--encoding" || arg.starts_with("--encoding=")) {
            const auto coding = EncodingOption(args, i, err);
            if (!coding) {
                return std::nullopt;
            }
            options.coding = *coding;
        } else {
            // Unlike coding names, options are matched case by case, so "--Help" or a bundled
            // "-qh" is refused here.
            UsageError(err,
                       "オプション「" + PrintableLine(arg, TextCoding::Utf8) + "」はありません");
            return std::nullopt;
        }
    }
    // These checks wait until every argument is read, so "--json --find" and "--find --json" are
    // both accepted.
    if (options.find && options.address) {
        UsageError(err, "--find と --address は一緒に使えません");
        return std::nullopt;
    }
    if (options.json && !options.find) {
        UsageError(err, "--json は --find と一緒に使います");
        return std::nullopt;
    }
    // Operands are counted after all options, so "--address a -q b c" gives three; "-" counts as
    // one of them.
    if (options.address && options.operands.size() != 3) {
        UsageError(err, "--address には都道府県、市区町村、町域の3つを書いてください");
        return std::nullopt;
    }
    return options;
}

std::string_view HelpText() {
    // kHelp views a string literal, so the returned view stays valid for the whole run.
    return kHelp;
}

std::string VersionLine() {
    // Ends in a newline, so the caller can write it as it is.
    return std::string(kName) + " " + NUPIKA_VERSION + "\n";
}

std::ostream& Report(std::ostream& err) {
    // Returns the stream so a caller can chain the rest of its message after the prefix.
    return err << kName << ": ";
}
