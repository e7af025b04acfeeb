// The About box: its layout, the two lines it takes from data/about.dat in
// the working folder, and its modal showing.
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <optional>

#include "GuiTestSupport.h"
#include "ui/Unit2.h"

using gui_testing::FromAnsi;
using testing_support::A;
namespace fs = std::filesystem;

namespace {

const QString kUnknownVersion = QStringLiteral("バージョンは不明です！");
const QString kUnknownDatabase = QStringLiteral("データベース情報は不明です！");

// A working folder of its own, with or without data/about.dat.
class AboutFolder {
  public:
    explicit AboutFolder(const std::optional<std::string>& aboutBytes)
        : root_(fs::temp_directory_path() / ("nupika-about-" + std::to_string(::getpid()))) {
        fs::remove_all(root_);
        fs::create_directories(root_ / "data");
        if (aboutBytes) {
            testing_support::WriteFile(root_ / "data" / "about.dat", *aboutBytes);
        }
        here_.emplace(root_);
    }
    ~AboutFolder() {
        here_.reset();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

  private:
    fs::path root_;
    std::optional<gui_testing::WorkingFolder> here_;
};

}  // namespace

Q_DECLARE_METATYPE(std::optional<std::string>)

class AboutBoxTest : public QObject {
    Q_OBJECT

  private slots:
    void layout_isAFixedDialogWithItsLabels();
    void texts_comeFromTheFirstTwoNonEmptyLines_data();
    void texts_comeFromTheFirstTwoNonEmptyLines();
    void showing_isModalAndHidesAgainWithTheSameTexts();
    void texts_areShownAsTheyStandNeverAsMarkup();
    void escape_leavesTheBoxOpen();
};

void AboutBoxTest::layout_isAFixedDialogWithItsLabels() {
    AboutFolder folder(std::nullopt);
    TAboutBox box;
    QCOMPARE(box.windowTitle(), QStringLiteral("本アプリケーションについて"));
    QCOMPARE(box.size(), QSize(280, 248));
    QCOMPARE(box.minimumSize(), box.maximumSize());
    QVERIFY(!(box.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(box.windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(box.font().pixelSize(), 12);
    QCOMPARE(box.font().families().value(0), QStringLiteral("ＭＳ Ｐゴシック"));

    QCOMPARE(box.Panel1->geometry(), QRect(16, 24, 248, 168));
    QCOMPARE(box.ProgramIcon->geometry(), QRect(40, 24, 32, 32));
    QVERIFY(!box.ProgramIcon->pixmap().isNull());
    QCOMPARE(box.ProductName->text(), QStringLiteral("ヌピカ"));
    QCOMPARE(box.ProductName->geometry(), QRect(84, 28, 124, 12));
    QCOMPARE(box.Version->pos(), QPoint(84, 42));
    QCOMPARE(box.Version->height(), 12);
    QCOMPARE(box.Comments->geometry(), QRect(12, 88, 224, 12));
    QVERIFY(box.Comments->alignment() & Qt::AlignHCenter);
    QCOMPARE(box.Copyright->geometry(), QRect(54, 132, 140, 12));
    QVERIFY(!box.Copyright->text().isEmpty());
    QCOMPARE(box.OKButton->geometry(), QRect(192, 208, 72, 24));
    QCOMPARE(box.OKButton->text(), QStringLiteral("閉じる"));
    QVERIFY(box.OKButton->isDefault());
}

void AboutBoxTest::texts_comeFromTheFirstTwoNonEmptyLines_data() {
    QTest::addColumn<std::optional<std::string>>("file");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("comments");

    const std::string version = A("バージョン 5.0.0");
    const std::string database = A("郵便番号データ 2024年5月31日版");
    const QString shownVersion = QStringLiteral("バージョン 5.0.0");
    const QString shownDatabase = QStringLiteral("郵便番号データ 2024年5月31日版");

    QTest::newRow("no file") << std::optional<std::string>() << kUnknownVersion << kUnknownDatabase;
    QTest::newRow("empty file") << std::optional<std::string>("") << kUnknownVersion
                                << kUnknownDatabase;
    QTest::newRow("only line breaks")
        << std::optional<std::string>("\n\r\n\n") << kUnknownVersion << kUnknownDatabase;
    QTest::newRow("one line") << std::optional<std::string>(version + "\n") << shownVersion
                              << kUnknownDatabase;
    QTest::newRow("one line without a line break")
        << std::optional<std::string>(version) << shownVersion << kUnknownDatabase;
    QTest::newRow("blank lines before and between, third line ignored")
        << std::optional<std::string>("\n\n" + version + "\n\n\n" + database + "\n" + A("三行目") +
                                      "\n")
        << shownVersion << shownDatabase;
    QTest::newRow("CR LF line ends")
        << std::optional<std::string>(version + "\r\n\r\n" + database + "\r\n") << shownVersion
        << shownDatabase;
    QTest::newRow("spaces kept, a line of spaces counts")
        << std::optional<std::string>("  \n" + version + " \n") << QStringLiteral("  ")
        << shownVersion + u' ';
    QTest::newRow("UTF-8 byte-order mark is kept and decoded as 932")
        << std::optional<std::string>("\xEF\xBB\xBF" + version + "\n" + database)
        << FromAnsi("\xEF\xBB\xBF" + version) << shownDatabase;
    QTest::newRow("file larger than the text buffer")
        << std::optional<std::string>(version + "\n" + database + "\n" + std::string(20000, 'x') +
                                      "\n")
        << shownVersion << shownDatabase;
    QTest::newRow("first line longer than the text buffer is cut at 4999 bytes")
        << std::optional<std::string>(std::string(6000, '9') + "\n" + database)
        << QString(4999, u'9') << kUnknownDatabase;
}

void AboutBoxTest::texts_comeFromTheFirstTwoNonEmptyLines() {
    QFETCH(std::optional<std::string>, file);
    QFETCH(QString, version);
    QFETCH(QString, comments);

    AboutFolder folder(file);
    TAboutBox box;
    QCOMPARE(box.Version->text(), version);
    QCOMPARE(box.Comments->text(), comments);
    QVERIFY(!box.isVisible());
}

void AboutBoxTest::showing_isModalAndHidesAgainWithTheSameTexts() {
    AboutFolder folder(A("版 1") + "\n" + A("データ 1") + "\n");
    TAboutBox box;
    for (int time = 0; time < 2; ++time) {
        int result = -1;
        QWidget* shown =
            gui_testing::WhileModal([&] { result = box.exec(); },
                                    [&](QWidget*) {
                                        QVERIFY(box.isVisible());
                                        QCOMPARE(box.Version->text(), QStringLiteral("版 1"));
                                        QTest::keyClick(&box, Qt::Key_Return);
                                    });
        QCOMPARE(shown, &box);
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(!box.isVisible());
    }
    QCOMPARE(box.Comments->text(), QStringLiteral("データ 1"));
}

void AboutBoxTest::texts_areShownAsTheyStandNeverAsMarkup() {
    const std::string markup = "<b>Ver</b> 1 &amp; 2";
    AboutFolder folder(markup + "\n<i>DB</i> &lt;3\n");
    TAboutBox box;
    box.show();
    for (QLabel* label : {box.Version, box.Comments}) {
        // The same text as plain text in a label of the same size and font.
        QLabel plain(label->text());
        plain.setTextFormat(Qt::PlainText);
        plain.setFont(label->font());
        plain.setAlignment(label->alignment());
        plain.resize(label->size());
        const auto drawn = [](QWidget* widget) {
            return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        QVERIFY2(drawn(label) == drawn(&plain),
                 qPrintable(label->objectName() + QStringLiteral(" shows markup")));
    }
    QCOMPARE(box.Version->text(), QString::fromStdString(markup));
}

void AboutBoxTest::escape_leavesTheBoxOpen() {
    AboutFolder folder(std::nullopt);
    TAboutBox box;
    bool openAfterEscape = false;
    int result = -1;
    gui_testing::WhileModal([&] { result = box.exec(); },
                            [&](QWidget*) {
                                QTest::keyClick(&box, Qt::Key_Escape);
                                openAfterEscape = box.isVisible();
                                box.close();  // the close box still closes it
                            });
    QVERIFY(openAfterEscape);
    QVERIFY(!box.isVisible());
    QCOMPARE(result, int(QDialog::Rejected));
}

QTEST_MAIN(AboutBoxTest)
#include "AboutBoxTest.moc"
