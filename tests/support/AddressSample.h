/*
 * Builds the sample list as UTF-8 lines without line ends. ReadListLine lays out the fields of one
 * line. AddressSampleLines fills those fields through two helpers that fix the Hokkaido and Tokyo
 * prefecture fields, and spells out the other prefectures' lines in full. Encoding and line ends
 * are left to the caller. RunFolder::WriteList, for one, turns each line into code page 932 and
 * ends it with "\r\n".
 */
#pragma once

// A small national list made for the address finder's suites: one line for
// each form of town area and note that the finder reads, in the published
// column layout with readings in half-width katakana, as Japan Post's code
// page 932 list writes them, each prefecture's lines together as the split
// into prefecture files expects. The codes are made up. No test framework, so
// that the fuzzers and benchmarks may use it too.

#include <string>
#include <vector>

namespace testing_support {

// A national-list line (UTF-8) with its three readings.
inline std::string ReadListLine(const std::string& code, const std::string& prefectureReading,
                                const std::string& cityReading, const std::string& townReading,
                                const std::string& prefecture, const std::string& city,
                                const std::string& town) {
    // Fifteen fields. The first two hold the same fixed values on every line. Then come the code,
    // the three readings and the three names, each between double quotes, and last six zero flags.
    // For code "0600000" a line begins 01101,"060  ","0600000". Values go between the quotes as
    // given, and none of the arguments below holds a quote mark.
    return "01101,\"060  \",\"" + code + "\",\"" + prefectureReading + "\",\"" + cityReading +
           "\",\"" + townReading + "\",\"" + prefecture + "\",\"" + city + "\",\"" + town +
           "\",0,0,0,0,0,0";
}

// The lines come in a fixed order, grouped by prefecture but not sorted by code: the Sapporo lines
// run 0600000, 0600001, 0640821, 0640941, 0600005, 0600006.
inline std::vector<std::string> AddressSampleLines() {
    // Supplies Hokkaido's reading and name, leaving the code, the city and the town to each line.
    const auto hokkaido = [](const std::string& code, const std::string& cityReading,
                             const std::string& townReading, const std::string& city,
                             const std::string& town) {
        return ReadListLine(code, "ﾎｯｶｲﾄﾞｳ", cityReading, townReading, "北海道", city, town);
    };
    // Same as the Hokkaido helper, for Tokyo's reading and name.
    const auto tokyo = [](const std::string& code, const std::string& cityReading,
                          const std::string& townReading, const std::string& city,
                          const std::string& town) {
        return ReadListLine(code, "ﾄｳｷｮｳﾄ", cityReading, townReading, "東京都", city, town);
    };
    // The ward's reading and name below are shared by all six Sapporo lines.
    const std::string sapporo = "ｻｯﾎﾟﾛｼﾁｭｳｵｳｸ";
    const std::string chuo = "札幌市中央区";
    // 府中市 with town 本町 and reading ﾎﾝﾏﾁ stands under both 東京都 and 広島県, and 以下に掲載がない場合 stands under
    // 札幌市中央区, 新宿区 and 岡谷市. So one city and town can meet more than one line. The two 油屋町 lines in
    // 京都市中京区 share a reading and differ only in the bracketed streets. 横浜市中区 has 本町 beside 本町通,
    // where one name starts the other. Each tower has a line for its unknown floors, with a code
    // apart from its numbered floor lines.
    return {
        hokkaido("0600000", sapporo, "ｲｶﾆｹｲｻｲｶﾞﾅｲﾊﾞｱｲ", chuo, "以下に掲載がない場合"),
        hokkaido("0600001", sapporo, "ｷﾀ1ｼﾞｮｳﾆｼ(1-19ﾁｮｳﾒ)", chuo, "北一条西（１～１９丁目）"),
        hokkaido("0640821", sapporo, "ｷﾀ1ｼﾞｮｳﾆｼ(20-28ﾁｮｳﾒ)", chuo, "北一条西（２０～２８丁目）"),
        hokkaido("0640941", sapporo, "ｱｻﾋｶﾞｵｶ", chuo, "旭ケ丘"),
        hokkaido("0600005", sapporo, "ﾐﾎﾝﾁｮｳ(1､3､5ﾁｮｳﾒ)", chuo, "見本町（１、３、５丁目）"),
        hokkaido("0600006", sapporo, "ﾐﾎﾝﾁｮｳ(ｿﾉﾀ)", chuo, "見本町（その他）"),
        hokkaido("0610201", "ｲｼｶﾘｸﾞﾝﾄｳﾍﾞﾂﾁｮｳ", "ｼﾗｶﾊﾞﾁｮｳ", "石狩郡当別町", "白樺町"),
        // Sub-areas whose names begin one another's, one ending in a numeral.
        hokkaido("0986601", "ﾜｯｶﾅｲｼ", "ｿｳﾔﾑﾗ(ﾏｽﾎﾟﾛ)", "稚内市", "宗谷村（増幌）"),
        hokkaido("0986602", "ﾜｯｶﾅｲｼ", "ｿｳﾔﾑﾗ(ﾏｽﾎﾟﾛﾊﾏ)", "稚内市", "宗谷村（増幌浜）"),
        hokkaido("0986603", "ﾜｯｶﾅｲｼ", "ｿｳﾔﾑﾗ(ﾀﾞｲｻﾝ)", "稚内市", "宗谷村（大三）"),
        hokkaido("0986604", "ﾜｯｶﾅｲｼ", "ｿｳﾔﾑﾗ(1-2ﾁｮｳﾒ)", "稚内市", "宗谷村（１～２丁目）"),
        tokyo("1830001", "ﾌﾁｭｳｼ", "ﾐﾔﾆｼﾁｮｳ", "府中市", "宮西町"),
        tokyo("1830002", "ﾌﾁｭｳｼ", "ﾎﾝﾏﾁ", "府中市", "本町"),
        tokyo("1600000", "ｼﾝｼﾞｭｸｸ", "ｲｶﾆｹｲｻｲｶﾞﾅｲﾊﾞｱｲ", "新宿区", "以下に掲載がない場合"),
        tokyo("1600008", "ｼﾝｼﾞｭｸｸ", "ﾖﾂﾔｻﾝｴｲﾁｮｳ", "新宿区", "四谷三栄町"),
        tokyo("1600023", "ｼﾝｼﾞｭｸｸ", "ﾆｼｼﾝｼﾞｭｸ(ﾂｷﾞﾉﾋﾞﾙｦﾉｿﾞｸ)", "新宿区", "西新宿（次のビルを除く）"),
        tokyo("1631590", "ｼﾝｼﾞｭｸｸ", "ﾆｼｼﾝｼﾞｭｸﾐﾎﾝﾀﾜｰ(ﾁｶｲ･ｶｲｿｳﾌﾒｲ)", "新宿区",
              "西新宿見本タワー（地階・階層不明）"),
        tokyo("1631501", "ｼﾝｼﾞｭｸｸ", "ﾆｼｼﾝｼﾞｭｸﾐﾎﾝﾀﾜｰ(1ｶｲ)", "新宿区", "西新宿見本タワー（１階）"),
        tokyo("1631515", "ｼﾝｼﾞｭｸｸ", "ﾆｼｼﾝｼﾞｭｸﾐﾎﾝﾀﾜｰ(15ｶｲ)", "新宿区", "西新宿見本タワー（１５階）"),
        tokyo("1000013", "ﾁﾖﾀﾞｸ", "ｶｽﾐｶﾞｾｷ", "千代田区", "霞が関"),
        tokyo("1050001", "ﾐﾅﾄｸ", "ﾄﾗﾉﾓﾝ", "港区", "虎ノ門"),
        tokyo("1910051", "ﾋﾉｼ", "ﾄﾖﾀﾞ(ｵｵｱｻﾞ)", "日野市", "豊田（大字）"),
        tokyo("1910053", "ﾋﾉｼ", "ﾄﾖﾀﾞ(1-4ﾁｮｳﾒ)", "日野市", "豊田（１～４丁目）"),
        tokyo("1000301", "ﾄｼﾏﾑﾗ", "ﾄｼﾏﾑﾗｲﾁｴﾝ", "利島村", "利島村一円"),
        // A building whose name ends in a number.
        tokyo("1700013", "ﾄｼﾏｸ", "ﾋｶﾞｼｲｹﾌﾞｸﾛ(ﾂｷﾞﾉﾋﾞﾙｦﾉｿﾞｸ)", "豊島区", "東池袋（次のビルを除く）"),
        tokyo("1706090", "ﾄｼﾏｸ", "ﾋｶﾞｼｲｹﾌﾞｸﾛﾐﾎﾝ60(ﾁｶｲ･ｶｲｿｳﾌﾒｲ)", "豊島区",
              "東池袋見本６０（地階・階層不明）"),
        tokyo("1706045", "ﾄｼﾏｸ", "ﾋｶﾞｼｲｹﾌﾞｸﾛﾐﾎﾝ60(45ｶｲ)", "豊島区", "東池袋見本６０（４５階）"),
        ReadListLine("7260001", "ﾋﾛｼﾏｹﾝ", "ﾌﾁｭｳｼ", "ﾎﾝﾏﾁ", "広島県", "府中市", "本町"),
        ReadListLine("7260002", "ﾋﾛｼﾏｹﾝ", "ﾌﾁｭｳｼ", "ｺｳｶﾞｼﾏﾁ", "広島県", "府中市", "高樫町"),
        ReadListLine("2310001", "ｶﾅｶﾞﾜｹﾝ", "ﾖｺﾊﾏｼﾅｶｸ", "ﾎﾝﾁｮｳ", "神奈川県", "横浜市中区", "本町"),
        ReadListLine("2310002", "ｶﾅｶﾞﾜｹﾝ", "ﾖｺﾊﾏｼﾅｶｸ", "ﾎﾝﾁｮｳﾄﾞｵﾘ", "神奈川県", "横浜市中区",
                     "本町通"),
        ReadListLine("2100861", "ｶﾅｶﾞﾜｹﾝ", "ｶﾜｻｷｼｶﾜｻｷｸ", "ｴｶﾞｻｷ(12-22ﾊﾞﾝﾁ)", "神奈川県",
                     "川崎市川崎区", "江ケ崎（１２～２２番地）"),
        ReadListLine("2100862", "ｶﾅｶﾞﾜｹﾝ", "ｶﾜｻｷｼｶﾜｻｷｸ", "ｴｶﾞｻｷ(ｿﾉﾀ)", "神奈川県", "川崎市川崎区",
                     "江ケ崎（その他）"),
        ReadListLine("9800811", "ﾐﾔｷﾞｹﾝ", "ｾﾝﾀﾞｲｼｱｵﾊﾞｸ", "ｲﾁﾊﾞﾝﾁｮｳ", "宮城県", "仙台市青葉区",
                     "一番町"),
        ReadListLine("0287903", "ｲﾜﾃｹﾝ", "ｸﾉﾍｸﾞﾝﾋﾛﾉﾁｮｳ", "ﾀﾈｲﾁﾀﾞｲ1ﾁﾜﾘ-ﾀﾞｲ3ﾁﾜﾘ(ﾔｷﾞﾐﾅﾐﾁｮｳ)", "岩手県",
                     "九戸郡洋野町", "種市第１地割～第３地割（八木南町）"),
        ReadListLine("0287914", "ｲﾜﾃｹﾝ", "ｸﾉﾍｸﾞﾝﾋﾛﾉﾁｮｳ", "ﾀﾈｲﾁﾀﾞｲ22ﾁﾜﾘ-ﾀﾞｲ23ﾁﾜﾘ(ｲｯｸ)", "岩手県",
                     "九戸郡洋野町", "種市第２２地割～第２３地割（一区、二区）"),
        ReadListLine("6048063", "ｷｮｳﾄﾌ", "ｷｮｳﾄｼﾅｶｷﾞｮｳｸ", "ｱﾌﾞﾗﾔﾁｮｳ", "京都府", "京都市中京区",
                     "油屋町（蛸薬師通麸屋町西入、富小路通蛸薬師上る）"),
        ReadListLine("6048103", "ｷｮｳﾄﾌ", "ｷｮｳﾄｼﾅｶｷﾞｮｳｸ", "ｱﾌﾞﾗﾔﾁｮｳ", "京都府", "京都市中京区",
                     "油屋町（柳馬場通姉小路下る、姉小路通柳馬場東入）"),
        ReadListLine("9998431", "ﾔﾏｶﾞﾀｹﾝ", "ｱｸﾐｸﾞﾝﾕｻﾞﾏﾁ", "ｽｶﾞｻﾄ(ｼﾞｭｳﾘﾂﾞｶ)", "山形県",
                     "飽海郡遊佐町", "菅里（十里塚）"),
        ReadListLine("9998432", "ﾔﾏｶﾞﾀｹﾝ", "ｱｸﾐｸﾞﾝﾕｻﾞﾏﾁ", "ｽｶﾞｻﾄ(ｿﾉﾀ)", "山形県", "飽海郡遊佐町",
                     "菅里（その他）"),
        ReadListLine("3800911", "ﾅｶﾞﾉｹﾝ", "ﾅｶﾞﾉｼ", "ｲﾅﾊﾞ", "長野県", "長野市", "稲葉"),
        ReadListLine("3940000", "ﾅｶﾞﾉｹﾝ", "ｵｶﾔｼ", "ｲｶﾆｹｲｻｲｶﾞﾅｲﾊﾞｱｲ", "長野県", "岡谷市",
                     "以下に掲載がない場合"),
        ReadListLine("3940091", "ﾅｶﾞﾉｹﾝ", "ｵｶﾔｼ", "ｵｶﾔｼﾉﾂｷﾞﾆﾊﾞﾝﾁｶﾞｸﾙﾊﾞｱｲ", "長野県", "岡谷市",
                     "岡谷市の次に番地がくる場合"),
        ReadListLine("3940001", "ﾅｶﾞﾉｹﾝ", "ｵｶﾔｼ", "ｲﾏｲ", "長野県", "岡谷市", "今井"),
        ReadListLine("7800870", "ｺｳﾁｹﾝ", "ｺｳﾁｼ", "ﾎﾝﾏﾁ", "高知県", "高知市", "本町"),
        ReadListLine("8528104", "ﾅｶﾞｻｷｹﾝ", "ﾅｶﾞｻｷｼ", "ﾓﾘﾏﾁ", "長崎県", "長崎市", "茂里町"),
        ReadListLine("6310001", "ﾅﾗｹﾝ", "ﾅﾗｼ", "ﾆﾉﾐﾔﾁｮｳ", "奈良県", "奈良市", "二之宮町"),
    };
}

}  // namespace testing_support
