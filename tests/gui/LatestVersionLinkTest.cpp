// The Help menu's latest-version command: the sixth non-empty line of the
// link file in the working folder goes to the desktop's opener.
#include <QtTest>
#include <filesystem>
#include <memory>
#include <optional>

#include "GuiTestSupport.h"
#include "ui/Unit1.h"

using testing_support::A;
using testing_support::ListLine;
using testing_support::RunFolder;
namespace fs = std::filesystem;

// Registering std::optional<std::string> as a metatype lets it serve as a QTest data column. An
// empty optional stands for "write no link file".
Q_DECLARE_METATYPE(std::optional<std::string>)

namespace {

// The title goes through A, so the file holds 932 bytes. Whatever is appended after these five
// non-empty lines is the sixth.
std::string FiveLines() {
    return "<html>\n<head>\n<title>" + A("最新版") + "</title>\n</head>\n<body>\n";
}

}  // namespace

// The real opener is swapped for a recorder for the whole test case. Each test function gets a new
// run folder, makes it the working folder and builds a new window in it.
class LatestVersionLinkTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void download_opensTheSixthNonEmptyLineOrReportsOnce_data();
    void download_opensTheSixthNonEmptyLineOrReportsOnce();
    void download_readsTheFileAgainEachTime();

  private:
    void WriteLinkFile(const std::string& bytes);

    std::unique_ptr<RunFolder> folder_;
    std::unique_ptr<gui_testing::WorkingFolder> here_;
    std::unique_ptr<TForm1> form_;
    QStringList opened_;
    bool openSucceeds_ = true;
    LinkOpener desktopOpener_;
};

void LatestVersionLinkTest::initTestCase() {
    // SetLinkOpener hands back the opener it replaces, so cleanupTestCase can put the desktop's
    // back. The recorder keeps every link and answers openSucceeds_, so a test decides whether
    // opening works.
    desktopOpener_ = SetLinkOpener([this](const QString& link) {
        opened_ << link;
        return openSucceeds_;
    });
}

void LatestVersionLinkTest::cleanupTestCase() {
    SetLinkOpener(desktopOpener_);
}

void LatestVersionLinkTest::init() {
    folder_ = std::make_unique<RunFolder>();
    folder_->WriteList({ListLine("0600000", "北海道", "札幌市中央区", "以下に掲載がない場合")});
    // The folder must exist before it becomes the working folder, and the form is built only after
    // the switch.
    here_ = std::make_unique<gui_testing::WorkingFolder>(folder_->Root());
    form_ = std::make_unique<TForm1>();
    opened_.clear();
    openSucceeds_ = true;
}

void LatestVersionLinkTest::cleanup() {
    // Teardown runs in reverse: the form goes first, then the working folder is switched back
    // before the folder is removed, so the process never sits in a removed folder.
    form_.reset();
    here_.reset();
    folder_.reset();
}

void LatestVersionLinkTest::WriteLinkFile(const std::string& bytes) {
    // The link file goes in the run folder's root, which init made the working folder.
    testing_support::WriteFile(folder_->Root() / "最新版のダウンロード.html", bytes);
}

void LatestVersionLinkTest::download_opensTheSixthNonEmptyLineOrReportsOnce_data() {
    QTest::addColumn<std::optional<std::string>>("file");
    QTest::addColumn<bool>("openSucceeds");
    QTest::addColumn<QString>("opened");  // empty: nothing opened, one failure report

    const std::string link = "https://example.jp/nupika/";
    const QString shown = QStringLiteral("https://example.jp/nupika/");
    QTest::newRow("no link file") << std::optional<std::string>() << true << QString();
    QTest::newRow("five non-empty lines")
        << std::optional<std::string>(FiveLines() + "\n\n") << true << QString();
    // Here the link is the sixth line, and the closing tag that follows it is ignored.
    QTest::newRow("six lines") << std::optional<std::string>(FiveLines() + link + "\n</body>\n")
                               << true << shown;
    QTest::newRow("empty lines among them do not count")
        << std::optional<std::string>("\n" + FiveLines() + "\n\n" + link) << true << shown;
    // A line made of "\r" alone counts as empty here, just as "\n" alone does.
    QTest::newRow("CR LF line ends")
        << std::optional<std::string>("<html>\r\n\r\n<head>\r\n<title>\r\n</title>\r\n</head>\r\n" +
                                      link + "\r\n</html>\r\n")
        << true << shown;
    QTest::newRow("spaces around the link are kept")
        << std::optional<std::string>(FiveLines() + "  " + link + " \n") << true
        << QStringLiteral("  https://example.jp/nupika/ ");
    QTest::newRow("a link in 932 text is decoded")
        << std::optional<std::string>(FiveLines() + A("https://例え.jp/ヌピカ") + "\n") << true
        << QStringLiteral("https://例え.jp/ヌピカ");
    QTest::newRow("a link of 151 bytes")
        << std::optional<std::string>(FiveLines() + "https://" + std::string(143, 'a')) << true
        << QStringLiteral("https://") + QString(143, u'a');
    QTest::newRow("a link of 152 bytes is too long")
        << std::optional<std::string>(FiveLines() + "https://" + std::string(144, 'a')) << true
        << QString();
    // The link is read and handed over, but the opener answers false. That still counts as a
    // failure.
    QTest::newRow("the desktop cannot open it")
        << std::optional<std::string>(FiveLines() + link) << false << QString();
}

void LatestVersionLinkTest::download_opensTheSixthNonEmptyLineOrReportsOnce() {
    QFETCH(std::optional<std::string>, file);
    QFETCH(bool, openSucceeds);
    QFETCH(QString, opened);

    if (file) {
        WriteLinkFile(*file);
    }
    openSucceeds_ = openSucceeds;
    form_->Download1->trigger();

    const auto& shown = folder_->Presenter();
    const bool fails = opened.isEmpty();
    // The opener is called exactly when a link is expected, or when the opener's own refusal is
    // the failure. In the refusal row it received that row's plain link.
    if (!fails || !openSucceeds) {
        QCOMPARE(opened_.size(), 1);
        QCOMPARE(opened_.first(), fails ? QStringLiteral("https://example.jp/nupika/") : opened);
    } else {
        QVERIFY(opened_.isEmpty());
    }
    // A failure beeps once and shows one error box; a success does neither.
    QCOMPARE(shown.beeps, fails ? std::vector<unsigned>{0x10} : std::vector<unsigned>{});
    QCOMPARE(shown.messages.size(), std::size_t{fails ? 1u : 0u});
    if (fails) {
        QVERIFY(shown.messages[0].text == u"エラーが発生したため、処理を中止します！");
        QVERIFY(shown.messages[0].caption == u"エラー");
        QCOMPARE(shown.messages[0].kind, MessageKind::Error);
    }
}

void LatestVersionLinkTest::download_readsTheFileAgainEachTime() {
    // The second trigger opens the second link, so the file is read again on every trigger, not
    // once at start.
    WriteLinkFile(FiveLines() + "https://example.jp/1\n");
    form_->Download1->trigger();
    WriteLinkFile(FiveLines() + "https://example.jp/2\n");
    form_->Download1->trigger();
    QCOMPARE(opened_, (QStringList{QStringLiteral("https://example.jp/1"),
                                   QStringLiteral("https://example.jp/2")}));
}

QTEST_MAIN(LatestVersionLinkTest)
#include "LatestVersionLinkTest.moc"
