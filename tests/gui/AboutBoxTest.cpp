// The About box: its layout, the two lines it takes from data/about.dat in
// the working folder, and its modal showing.
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "GuiTestSupport.h"
#include "ui/Unit2.h"

using gui_testing::FromAnsi;
using testing_support::A;
namespace fs = std::filesystem;

namespace {

// The texts the box shows when data/about.dat gives it no first or no second line.
const QString kUnknownVersion = QStringLiteral("バージョンは不明です！");
const QString kUnknownDatabase = QStringLiteral("データベース情報は不明です！");

// A working folder of its own, with or without data/about.dat.
class AboutFolder {
  public:
    // With std::nullopt only the data folder is made, so the box finds no about.dat. The working
    // folder moves into the root only after the file is written.
    explicit AboutFolder(const std::optional<std::string>& aboutBytes) {
        fs::create_directories(root_ / "data");
        if (aboutBytes) {
            testing_support::WriteFile(root_ / "data" / "about.dat", *aboutBytes);
        }
        here_.emplace(root_.Path());
    }
    // The working folder is left before the folder goes.
    ~AboutFolder() { here_.reset(); }

  private:
    testing_support::TempFolder root_{"nupika-about"};
    std::optional<gui_testing::WorkingFolder> here_;
};

// Read in binary mode so the shipped file's bytes, line ends included, reach the box unchanged.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// data/about.dat as the run and install scripts write it for a list of
// Japan Post's dated `date`, through the scripts' own code.
// Writes a list file dated `date`.
void WriteDatedList(const fs::path& list, const QDateTime& date) {
    // One line of content is written, then the file's modification time is set to date.
    testing_support::WriteFile(list, "01101,\"060  \",\"0600000\"\r\n");
    QFile file(QString::fromStdString(list.string()));
    // QFileDevice::setFileTime works only on an open file, so it is opened just for the call.
    file.open(QIODevice::ReadWrite);
    file.setFileTime(date, QFileDevice::FileModificationTime);
    file.close();
}

// With `offices`, an offices' list of that date lies beside the list.
std::string GeneratedAboutFile(const QDateTime& date,
                               const std::optional<QDateTime>& offices = std::nullopt) {
    // The temporary folder and both lists go when this function returns; the script's output has
    // already been taken as a string by then.
    const testing_support::TempFolder folder("nupika-list");
    const fs::path list = folder / "KEN_ALL.CSV";
    WriteDatedList(list, date);
    const fs::path officesList = folder / "JIGYOSYO.CSV";
    if (offices) {
        WriteDatedList(officesList, *offices);
    }
    QProcess bash;
    // Under bash -c, "$0" is the literal bash, "$1" the sourced script, "$2" the list and "$3" the
    // offices' list, an empty string when there is none.
    bash.start(
        QStringLiteral("bash"),
        {QStringLiteral("-c"), QStringLiteral(". \"$1\" && nupika_about_lines \"$2\" \"$3\""),
         QStringLiteral("bash"), QStringLiteral(NUPIKA_SOURCE_DIR "/scripts/program_folder.sh"),
         QString::fromStdString(list.string()),
         offices ? QString::fromStdString(officesList.string()) : QString()});
    // waitForFinished gives up after Qt's default of 30 seconds.
    bash.waitForFinished();
    // On failure the row's about.dat is empty, so the box shows the unknown texts and the row
    // fails there; the warning carries the script's standard error.
    if (bash.exitStatus() != QProcess::NormalExit || bash.exitCode() != 0) {
        qWarning("the scripts wrote no about.dat: %s", bash.readAllStandardError().constData());
        return {};
    }
    return bash.readAllStandardOutput().toStdString();
}

// The text with every digit made the font's widest one: the widest line
// that a date can make of it.
QString WithWidestDigits(QString text, const QFontMetrics& metrics) {
    // Ties keep the lower digit because only a strictly wider advance replaces it. If '0' is
    // widest, "2026年5月26日" becomes "0000年0月00日".
    QChar widest = u'0';
    for (char16_t digit = u'0'; digit <= u'9'; ++digit) {
        if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widest)) {
            widest = QChar(digit);
        }
    }
    for (QChar& c : text) {
        if (c.isDigit()) {
            c = widest;
        }
    }
    return text;
}

}  // namespace

// Needed so that QTest data columns and QFETCH can hold std::optional<std::string>.
Q_DECLARE_METATYPE(std::optional<std::string>)

class AboutBoxTest : public QObject {
    Q_OBJECT

  private slots:
    void layout_isAFixedDialogWithItsLabels();
    void texts_comeFromTheFirstTwoNonEmptyLines_data();
    void texts_comeFromTheFirstTwoNonEmptyLines();
    void showing_isModalAndHidesAgainWithTheSameTexts();
    void texts_areShownAsTheyStandNeverAsMarkup();
    void escape_closesTheBox();
    void shippedAndGeneratedLines_fitTheirLabels_data();
    void shippedAndGeneratedLines_fitTheirLabels();
};

void AboutBoxTest::layout_isAFixedDialogWithItsLabels() {
    AboutFolder folder(std::nullopt);
    TAboutBox box;
    QCOMPARE(box.windowTitle(), QStringLiteral("本アプリケーションについて"));
    QCOMPARE(box.size(), QSize(280, 248));
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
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

    // The raw bytes put in the file come through A, and the shown strings are what the labels must
    // display after decoding.
    const std::string version = A("バージョン 5.0.0");
    const std::string database = A("郵便番号データ 2024年5月31日版");
    const QString shownVersion = QStringLiteral("バージョン 5.0.0");
    const QString shownDatabase = QStringLiteral("郵便番号データ 2024年5月31日版");

    QTest::newRow("no file") << std::optional<std::string>() << kUnknownVersion << kUnknownDatabase;
    QTest::newRow("empty file") << std::optional<std::string>("") << kUnknownVersion
                                << kUnknownDatabase;
    // Lone CR and LF bytes make no non-empty line, so both labels fall back to the unknown texts.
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
    // A line of two spaces is non-empty, so it becomes the version, and the version line, with its
    // trailing space, moves to the database label.
    QTest::newRow("spaces kept, a line of spaces counts")
        << std::optional<std::string>("  \n" + version + " \n") << QStringLiteral("  ")
        << shownVersion + u' ';
    // The UTF-8 byte-order mark is not stripped; FromAnsi decodes those bytes with the same code
    // page as the box.
    QTest::newRow("UTF-8 byte-order mark is kept and decoded as 932")
        << std::optional<std::string>("\xEF\xBB\xBF" + version + "\n" + database)
        << FromAnsi("\xEF\xBB\xBF" + version) << shownDatabase;
    QTest::newRow("file larger than the text buffer")
        << std::optional<std::string>(version + "\n" + database + "\n" + std::string(20000, 'x') +
                                      "\n")
        << shownVersion << shownDatabase;
    // 6000 bytes of '9' show as 4999; the database line is not reached and stays unknown.
    QTest::newRow("first line longer than the text buffer is cut at 4999 bytes")
        << std::optional<std::string>(std::string(6000, '9') + "\n" + database)
        << QString(4999, u'9') << kUnknownDatabase;
}

void AboutBoxTest::texts_comeFromTheFirstTwoNonEmptyLines() {
    QFETCH(std::optional<std::string>, file);
    QFETCH(QString, version);
    QFETCH(QString, comments);

    // The box reads about.dat while it is constructed, so the folder must exist before it and the
    // texts are checked without showing it.
    AboutFolder folder(file);
    TAboutBox box;
    QCOMPARE(box.Version->text(), version);
    QCOMPARE(box.Comments->text(), comments);
    QVERIFY(!box.isVisible());
}

void AboutBoxTest::showing_isModalAndHidesAgainWithTheSameTexts() {
    AboutFolder folder(A("版 1") + "\n" + A("データ 1") + "\n");
    TAboutBox box;
    // Two runs check that exec can be repeated and the box hides after each one.
    for (int time = 0; time < 2; ++time) {
        int result = -1;
        QWidget* shown =
            gui_testing::WhileModal([&] { result = box.exec(); },
                                    [&](QWidget*) {
                                        QVERIFY(box.isVisible());
                                        QCOMPARE(box.Version->text(), QStringLiteral("版 1"));
                                        // Return presses the default button, so exec returns
                                        // Accepted.
                                        QTest::keyClick(&box, Qt::Key_Return);
                                    });
        QCOMPARE(shown, &box);
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(!box.isVisible());
    }
    // Nothing is reread between showings: the database text is still the first file's.
    QCOMPARE(box.Comments->text(), QStringLiteral("データ 1"));
}

void AboutBoxTest::texts_areShownAsTheyStandNeverAsMarkup() {
    // If the labels rendered rich text, the tags and the entity would change the pixels compared
    // with a plain-text label.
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
            // Both grabs are converted to RGB32 so that the comparison does not depend on either
            // widget's pixel format.
            return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        QVERIFY2(drawn(label) == drawn(&plain),
                 qPrintable(label->objectName() + QStringLiteral(" shows markup")));
    }
    // The stored text is the file's text unchanged, with no tags stripped and no entity decoded.
    QCOMPARE(box.Version->text(), QString::fromStdString(markup));
}

// Escape closes the box as its close box does, as keyboard users expect.
void AboutBoxTest::escape_closesTheBox() {
    AboutFolder folder(std::nullopt);
    TAboutBox box;
    for (int time = 0; time < 2; ++time) {
        int result = -1;
        // On a QDialog, Escape rejects the dialog, so the result is Rejected on both runs.
        gui_testing::WhileModal([&] { result = box.exec(); },
                                [&](QWidget*) { QTest::keyClick(&box, Qt::Key_Escape); });
        QVERIFY(!box.isVisible());
        QCOMPARE(result, int(QDialog::Rejected));
    }
}

void AboutBoxTest::shippedAndGeneratedLines_fitTheirLabels_data() {
    QTest::addColumn<std::string>("file");
    QTest::addColumn<QString>("database");

    // An empty expected database skips the exact comparison; the shipped line is checked only for
    // fitting.
    QTest::newRow("shipped with the sample list")
        << ReadBytes(NUPIKA_SOURCE_DIR "/data/about.dat") << QString();
    // Two-digit months and days make the longest dates.
    // With the offices' list of the same date the line names it too, in words
    // short enough; of another date it names the national list alone.
    for (const bool withOffices : {false, true}) {
        // Noon keeps the date the same even when the offices' list is an hour earlier.
        for (const QDate date : {QDate(2026, 5, 26), QDate(2099, 12, 28)}) {
            const QDateTime noon(date, QTime(12, 0));
            QTest::newRow(qPrintable(QStringLiteral("Japan Post's list of ") +
                                     date.toString(Qt::ISODate) +
                                     (withOffices ? QStringLiteral(" with offices") : QString())))
                << GeneratedAboutFile(
                       noon, withOffices ? std::optional(noon.addSecs(-3600)) : std::nullopt)
                << QStringLiteral("%1%2年%3月%4日版")
                       .arg(withOffices ? QStringLiteral("郵便番号・事業所：")
                                        : QStringLiteral("郵便番号データ："))
                       .arg(date.year())
                       .arg(date.month())
                       .arg(date.day());
        }
    }
    // An offices' list of another date leaves the line naming the national list alone.
    QTest::newRow("Japan Post's list of 2026-05-26 with offices of 2025-12-24")
        << GeneratedAboutFile(QDateTime(QDate(2026, 5, 26), QTime(12, 0)),
                              QDateTime(QDate(2025, 12, 24), QTime(12, 0)))
        << QStringLiteral("郵便番号データ：2026年5月26日版");
}

// The database label has a fixed size and centres its text, so a longer line
// is cut at both ends; the version label grows to the right, past the panel.
void AboutBoxTest::shippedAndGeneratedLines_fitTheirLabels() {
    QFETCH(std::string, file);
    QFETCH(QString, database);

    AboutFolder folder(file);
    TAboutBox box;
    // Each row must yield both lines, or the fit checks would only measure the fallback texts.
    QVERIFY(box.Version->text() != kUnknownVersion);
    QVERIFY(box.Comments->text() != kUnknownDatabase);
    if (!database.isEmpty()) {
        QCOMPARE(box.Comments->text(), database);
    }

    const QFontMetrics metrics = box.Comments->fontMetrics();
    const int versionWidth = box.Version->fontMetrics().horizontalAdvance(box.Version->text());
    const int databaseWidth = metrics.horizontalAdvance(box.Comments->text());
    // Measuring with every digit at its widest covers any date with the same number of digits, not
    // just this one.
    const int widestDatabase =
        metrics.horizontalAdvance(WithWidestDigits(box.Comments->text(), metrics));
    // right() is inclusive, so +1 turns it into the panel's end. For example, a right edge of 247
    // with the label at x 84 leaves 164 px.
    const int versionRoom = box.Panel1->contentsRect().right() + 1 - box.Version->x();
    qInfo(
        "font %s %d px: version line %d px of %d, database line %d px (with the widest "
        "digits %d px) of %d",
        qPrintable(QFontInfo(box.Comments->font()).family()), QFontInfo(box.font()).pixelSize(),
        versionWidth, versionRoom, databaseWidth, widestDatabase,
        box.Comments->contentsRect().width());
    QVERIFY(versionWidth <= versionRoom);
    // The label's own geometry must also end inside the panel, not just its measured text.
    QVERIFY(box.Version->geometry().right() <= box.Panel1->contentsRect().right());
    // The database label centres its text, so anything wider than its contents would be cut at
    // both ends.
    QVERIFY(widestDatabase <= box.Comments->contentsRect().width());
}

QTEST_MAIN(AboutBoxTest)
#include "AboutBoxTest.moc"
