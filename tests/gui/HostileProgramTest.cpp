// The whole program, headless, on broken national lists: it starts, shows the
// fatal error box where the store fails, takes a user's searches where it does
// not, ends, removes its cache, and touches nothing outside it.
#include <QtTest>
#include <filesystem>
#include <string>

#include "GuiTestSupport.h"
#include "HostileScene.h"
#include "ui/Entry.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

using testing_support::A;
using testing_support::AnsiListLine;
using testing_support::WithRawBytes;
namespace fs = std::filesystem;

namespace {

using namespace std::string_literals;

// What a user does in a window that came up: every prefecture, city and town
// by arrow keys with a search at the end, then a code search, then Ctrl+E.
void UseTheWindow() {
    gui_testing::ShowActive(Form1);
    for (int p = 1; p < Form1->ComboBox1->count(); ++p) {
        QTest::keyClick(Form1->ComboBox1, Qt::Key_Down);
        QVERIFY(Form1->ComboBox2->isEnabled());  // the prefecture's cities were listed
        QTest::keyClick(Form1->ComboBox2, Qt::Key_Down);
        QTest::keyClick(Form1->ComboBox3, Qt::Key_Down);
        if (Form1->Button1->isEnabled()) {
            QTest::mouseClick(Form1->Button1, Qt::LeftButton);
        }
    }
    QTest::mouseClick(Form1->RadioButton2, Qt::LeftButton);
    QTest::keyClicks(Form1->Edit1, QStringLiteral("0600001"));
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QVERIFY(Form1->Button2->isEnabled());  // the search answered
    QTest::keyClick(Form1, Qt::Key_E, Qt::ControlModifier);
}

}  // namespace

class HostileProgramTest : public QObject {
    Q_OBJECT

  private slots:
    void brokenList_endsCleanlyWithNothingOutsideTouched_data();
    void brokenList_endsCleanlyWithNothingOutsideTouched();
};

void HostileProgramTest::brokenList_endsCleanlyWithNothingOutsideTouched_data() {
    QTest::addColumn<QByteArray>("list");  // @SIBLING@ names the folder beside the run folder
    QTest::addColumn<QString>("failure");  // class named by the fatal box, or empty for none
    const std::string good = AnsiListLine("0600001", "北海道") + AnsiListLine("0300001", "青森県");
    auto row = [](const char* name, const std::string& list, const char* failure) {
        QTest::newRow(name) << QByteArray::fromStdString(list) << QString::fromUtf8(failure);
    };
    row("empty list", "", "");
    row("line of seven fields", good + A("1,2,0600002,4,5,6,北海道\r\n"), "EStringListError");
    row("name leaving the folder", good + AnsiListLine("0600003", "../../@SIBLING@/victim"),
        "EFCreateError");
    row("NUL, invalid bytes, CR-only ends",
        good + WithRawBytes(AnsiListLine("0600004", "PREF"), "PREF", "\x85\x40\x81") +
            "1,2,0600005,4,5,6,a,\0,y\r"s + AnsiListLine("0600006", "北海道"),
        "");
    row("list not sorted", good + AnsiListLine("0600007", "北海道"), "");
    row("list that is a folder", "@FOLDER@", "EFOpenError");
    row("cache folder that is a link", "@LINK@" + good, "");
}

void HostileProgramTest::brokenList_endsCleanlyWithNothingOutsideTouched() {
    QFETCH(QByteArray, list);
    QFETCH(QString, failure);

    hostile::Scene scene;
    std::string bytes = list.toStdString();
    if (bytes == "@FOLDER@") {
        fs::create_directory(scene.run.Data() / "KEN_ALL.CSV");
    } else {
        if (bytes.starts_with("@LINK@")) {
            bytes.erase(0, 6);
            fs::create_directory_symlink(scene.sibling, scene.run.Cache());
        }
        scene.run.WriteListBytes(scene.Resolve(bytes));
    }
    // The link in the cache's place is the program's to replace; the rest is not.
    const hostile::Tree before = scene.Outside();

    QMetaObject::invokeMethod(
        qApp,
        [] {
            if (!Application->Terminated()) {
                UseTheWindow();
            }
            // A failed check above leaves early: the run must end all the same.
            if (!Application->Terminated()) {
                Application->Terminate();
            }
        },
        Qt::QueuedConnection);
    QCOMPARE(RunProgram(), 0);

    QVERIFY(!fs::exists(fs::symlink_status(scene.run.Cache())));
    const auto changed = hostile::Differences(before, scene.Outside());
    QVERIFY2(changed.empty(), changed.empty() ? "" : changed.front().c_str());
    const auto& messages = scene.run.Presenter().messages;
    if (failure.isEmpty()) {
        QVERIFY(messages.empty());  // searches answer in the result box, not in boxes
    } else {
        QVERIFY(!messages.empty());
        QVERIFY(messages.front().text.find(failure.toStdU16String()) != std::u16string::npos);
    }
}

QTEST_MAIN(HostileProgramTest)
#include "HostileProgramTest.moc"
