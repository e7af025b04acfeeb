// What a screen reader is told, and in what order: the events the windows
// send to the accessibility bridge and what their accessible objects answer.
// The real screen reader hears the same on the desktop tier.
#include <QAbstractItemView>
#include <QAccessible>
#include <QMenuBar>
#include <QtTest>
#include <memory>

#include "GuiTestSupport.h"
#include "support/AddressSample.h"
#include "ui/SearchWindow.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

using gui_testing::AccessibilityEvents;
using testing_support::RunFolder;

namespace {

const std::vector<std::string> kSmallList = gui_testing::SmallList();

// A key pressed on the keyboard: it goes to whichever widget has the focus.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused != nullptr);
    QTest::keyClick(focused, key, modifiers);
}

QAccessibleInterface* Accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// The whole text that an object's text interface gives, or a note that it
// gives none.
QString TextOf(QObject* object) {
    QAccessibleTextInterface* text = Accessible(object)->textInterface();
    if (text == nullptr) {
        return QStringLiteral("(no text interface)");
    }
    return text->text(0, text->characterCount());
}

}  // namespace

class ScreenReaderTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void arrowKeyOnAList_sendsNoFocusEventOutsideIt_data();
    void arrowKeyOnAList_sendsNoFocusEventOutsideIt();
    void search_focusesTheResultBeforeItsTextArrives_data();
    void search_focusesTheResultBeforeItsTextArrives();
    void lists_giveTheirChosenItemAsText();
    void codeBox_describesItsModeAndWhatSearchWaitsFor();
    void menuItems_giveTheirShortcutsAsAccelerators();
    void f10_opensTheMenuBar();
    void dividingLine_isASeparatorWithoutName();
    void aboutBox_describesItselfWithItsTwoLines();
    void searchWindow_typingMovesNothingAndDownFocusesTheFirstRow();
    void searchWindow_chosenRow_focusesTheResultBoxWithItsTextIn();

  private:
    TForm1& Open(const std::vector<std::string>& list = kSmallList);
    // Ctrl+F, and a part typed as the input method gives it.
    SearchWindow& SearchFor(TForm1& form, const QString& part);

    std::unique_ptr<RunFolder> folder_;
    std::unique_ptr<TForm1> form_;
};

void ScreenReaderTest::init() {
    folder_ = std::make_unique<RunFolder>();
}

void ScreenReaderTest::cleanup() {
    form_.reset();
    folder_.reset();
}

TForm1& ScreenReaderTest::Open(const std::vector<std::string>& list) {
    folder_->WriteList(list);
    form_ = std::make_unique<TForm1>();
    gui_testing::ShowActive(form_.get());
    return *form_;
}

void ScreenReaderTest::arrowKeyOnAList_sendsNoFocusEventOutsideIt_data() {
    QTest::addColumn<int>("level");
    QTest::newRow("prefecture") << 0;
    QTest::newRow("city") << 1;
    QTest::newRow("town") << 2;
}

// Refilling the lists below is no move of the focus: a screen reader that
// hears of one follows it and reads the wrong list.
void ScreenReaderTest::arrowKeyOnAList_sendsNoFocusEventOutsideIt() {
    QFETCH(int, level);
    TForm1& form = Open();
    const std::array<QComboBox*, 3> lists = {form.ComboBox1, form.ComboBox2, form.ComboBox3};
    for (int above = 0; above < level; ++above) {
        lists.at(above)->setFocus();
        Press(Qt::Key_Down);
    }
    QComboBox* list = lists.at(level);
    list->setFocus();

    AccessibilityEvents events;
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
        Press(key);
        for (const QObject* focused : events.ObjectsOf(QAccessible::Focus)) {
            QVERIFY2(focused == list || focused == list->view(),
                     qPrintable(QStringLiteral("a focus event for ") + focused->objectName()));
        }
    }
    QVERIFY(list->hasFocus());
}

void ScreenReaderTest::search_focusesTheResultBeforeItsTextArrives_data() {
    QTest::addColumn<bool>("codeMode");
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("address, Return") << false << Qt::Key_Return;
    QTest::newRow("address, space") << false << Qt::Key_Space;
    QTest::newRow("code, Return") << true << Qt::Key_Return;
}

// A screen reader follows the caret of the box that the text goes into and
// then takes no notice of the focus arriving there: the focus has to be there
// first, and nothing else may take it on the way.
void ScreenReaderTest::search_focusesTheResultBeforeItsTextArrives() {
    QFETCH(bool, codeMode);
    QFETCH(Qt::Key, key);
    TForm1& form = Open();
    if (codeMode) {
        form.RadioButton2->setChecked(true);
        QTest::keyClicks(form.Edit1, QStringLiteral("0640941"));
    } else {
        for (QComboBox* list : {form.ComboBox1, form.ComboBox2, form.ComboBox3}) {
            list->setFocus();
            Press(Qt::Key_Down);
        }
        Press(Qt::Key_Down);
    }
    form.Button1->setFocus();

    AccessibilityEvents events;
    Press(key);
    QCOMPARE(form.Memo1->toPlainText(),
             codeMode ? QStringLiteral("北海道札幌市中央区旭ケ丘") : QStringLiteral("0640941"));
    QCOMPARE(events.ObjectsOf(QAccessible::Focus), QList<const QObject*>{form.Memo1});
    const qsizetype focus = events.IndexOf(QAccessible::Focus, form.Memo1);
    for (const QAccessible::Event later :
         {QAccessible::TextCaretMoved, QAccessible::TextInserted, QAccessible::TextUpdated}) {
        const qsizetype at = events.IndexOf(later, form.Memo1);
        QVERIFY2(at < 0 || at > focus, qPrintable(events.Describe()));
    }
}

// A screen reader reads a drop-down list's value through its text.
void ScreenReaderTest::lists_giveTheirChosenItemAsText() {
    TForm1& form = Open();
    for (QComboBox* list : {form.ComboBox1, form.ComboBox2, form.ComboBox3}) {
        QCOMPARE(TextOf(list), QStringLiteral("（なし）"));
    }
    form.ComboBox1->setFocus();
    Press(Qt::Key_Down);
    form.ComboBox2->setFocus();
    Press(Qt::Key_Down);
    form.ComboBox3->setFocus();
    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    QCOMPARE(TextOf(form.ComboBox1), QStringLiteral("北海道"));
    QCOMPARE(TextOf(form.ComboBox2), QStringLiteral("札幌市中央区"));
    QCOMPARE(TextOf(form.ComboBox3), QStringLiteral("旭ケ丘"));
    QAccessibleTextInterface* town = Accessible(form.ComboBox3)->textInterface();
    QCOMPARE(town->characterCount(), 3);
    QCOMPARE(town->text(1, 3), QStringLiteral("ケ丘"));
    int start = -1;
    int end = -1;
    QCOMPARE(town->textAtOffset(0, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("旭ケ丘"));
    QCOMPARE(std::pair(start, end), std::pair(0, 3));
}

// Entering code mode moves the focus to the code box: what a screen reader
// says there is all the guidance there is, and 検索 stays out of reach (and
// out of the Tab order) until seven digits are in.
void ScreenReaderTest::codeBox_describesItsModeAndWhatSearchWaitsFor() {
    TForm1& form = Open();
    const QString description = Accessible(form.Edit1)->text(QAccessible::Description);
    QVERIFY2(description.contains(form.RadioButton2->text()), qPrintable(description));
    QVERIFY2(description.contains(form.Label5->text()), qPrintable(description));
    QVERIFY2(description.contains(form.Button1->text()), qPrintable(description));
}

// Menu items give their shortcut as the accelerator that a screen reader
// reads out with them: "access key;path;accelerator", as the accessibility
// bus writes key bindings.
void ScreenReaderTest::menuItems_giveTheirShortcutsAsAccelerators() {
    TForm1& form = Open();
    const QList<std::tuple<QMenu*, int, QString>> items = {
        {form.File1, 0, QStringLiteral("f;;<Control>f")},
        {form.File1, 2, QStringLiteral("x;;<Control>e")},
        {form.Help1, 0, QStringLiteral("d;;")},
        {form.Help1, 2, QStringLiteral("a;;<Control>a")}};
    for (const auto& [menu, index, binding] : items) {
        QAccessibleInterface* item = Accessible(menu)->child(index);
        QVERIFY(item != nullptr);
        QAccessibleActionInterface* actions = item->actionInterface();
        QVERIFY(actions != nullptr);
        QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        QCOMPARE(actions->keyBindingsForAction(actions->actionNames().value(0)).join(u';'),
                 binding);
    }
    QCOMPARE(Accessible(form.File1)->child(0)->text(QAccessible::Name),
             QStringLiteral("住所の一部から探す(F)..."));
    QCOMPARE(Accessible(form.File1)->child(2)->text(QAccessible::Name), QStringLiteral("終了(X)"));
    QCOMPARE(Accessible(form.File1)->child(0)->parent()->object(), form.File1);
}

// F10 opens the first menu, and Left and Right the next ones, each with none
// of its items chosen: the menu's name is the last that a screen reader hears
// of, not the control below the menus.
void ScreenReaderTest::f10_opensTheMenuBar() {
    TForm1& form = Open();
    form.ComboBox1->setFocus();
    Press(Qt::Key_F10);
    QTRY_VERIFY(form.File1->isVisible());
    QCOMPARE(form.MainMenu1->activeAction(), form.File1->menuAction());
    QTest::keyClick(form.File1, Qt::Key_Down);
    QCOMPARE(form.File1->activeAction(), form.Find1);

    AccessibilityEvents events;
    QTest::keyClick(form.File1, Qt::Key_Right);
    QTRY_VERIFY(form.Help1->isVisible());
    QVERIFY(!form.File1->isVisible());
    QCOMPARE(form.Help1->activeAction(), nullptr);
    QCOMPARE(events.ObjectsOf(QAccessible::Focus).constLast(), form.MainMenu1);
    QTest::keyClick(form.Help1, Qt::Key_Right);
    QTRY_VERIFY(form.File1->isVisible());
    QTest::keyClick(form.File1, Qt::Key_Left);
    QTRY_VERIFY(form.Help1->isVisible());

    QTest::keyClick(form.Help1, Qt::Key_Escape);
    QTest::keyClick(form.MainMenu1, Qt::Key_Escape);
    QTRY_VERIFY(!form.Help1->isVisible());
    QCOMPARE(form.ComboBox1->currentIndex(), 0);
}

// The line between the code row and 検索 only divides: no frame named after
// the group box that it lies in, nothing to read in a review of the window.
void ScreenReaderTest::dividingLine_isASeparatorWithoutName() {
    TForm1& form = Open();
    QAccessibleInterface* line = Accessible(form.Bevel1);
    QCOMPARE(line->role(), QAccessible::Separator);
    QCOMPARE(line->text(QAccessible::Name), QString());
    QVERIFY(line->state().invisible);
    QVERIFY(form.Bevel1->isVisible());
}

void ScreenReaderTest::aboutBox_describesItselfWithItsTwoLines() {
    testing_support::WriteFile(
        folder_->Data() / "about.dat",
        testing_support::A("バージョン 5.0.0\n郵便番号データ：2026年5月26日版\n"));
    const gui_testing::WorkingFolder here(folder_->Root());
    TAboutBox box;
    QCOMPARE(Accessible(&box)->text(QAccessible::Description),
             QStringLiteral("バージョン 5.0.0\n郵便番号データ：2026年5月26日版"));
}

SearchWindow& ScreenReaderTest::SearchFor(TForm1& form, const QString& part) {
    Press(Qt::Key_F, Qt::ControlModifier);
    if (form.Search == nullptr ||
        !QTest::qWaitFor([&] { return QApplication::activeWindow() == form.Search; })) {
        qFatal("Ctrl+F opened no active search window");
    }
    gui_testing::Type(form.Search->PartEdit, part);
    return *form.Search;
}

// While the box has the focus the list below it changes with every key, but
// no current row moves in it: a screen reader would follow that into the
// list. Down takes the focus there, then to its first row.
void ScreenReaderTest::searchWindow_typingMovesNothingAndDownFocusesTheFirstRow() {
    TForm1& form = Open(testing_support::AddressSampleLines());
    AccessibilityEvents typing;
    SearchWindow& search = SearchFor(form, QStringLiteral("北１条西"));
    QCOMPARE(search.MatchList->model()->rowCount(), 2);
    for (const QObject* focused : typing.ObjectsOf(QAccessible::Focus)) {
        QVERIFY2(focused == search.PartEdit, qPrintable(typing.Describe()));
    }

    AccessibilityEvents down;
    Press(Qt::Key_Down);
    // Qt tells of the list after the row that its focus went to, and a
    // screen reader then reads the list alone: the row comes last.
    QTRY_COMPARE(down.LastChild(QAccessible::Focus), 0);
    for (const QObject* focused : down.ObjectsOf(QAccessible::Focus)) {
        QVERIFY2(focused == search.MatchList, qPrintable(down.Describe()));
    }
    QAccessibleInterface* list = Accessible(search.MatchList);
    QAccessibleInterface* row = list->focusChild();
    QVERIFY(row != nullptr);
    QCOMPARE(row->text(QAccessible::Name),
             QStringLiteral("0600001　北海道札幌市中央区北一条西（１～１９丁目）"));
    QVERIFY(row->state().selected);
    QVERIFY(list->text(QAccessible::Description).startsWith(QStringLiteral("2 件。")));
}

// A row chosen: the main window comes back with the result box focused and
// its text already in, so that a screen reader reads the result with the
// box; nothing else of the main window is heard of on the way.
void ScreenReaderTest::searchWindow_chosenRow_focusesTheResultBoxWithItsTextIn() {
    TForm1& form = Open(testing_support::AddressSampleLines());
    SearchWindow& search = SearchFor(form, QStringLiteral("北１条西"));
    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    // What the list has yet to tell of its first row.
    QCoreApplication::sendPostedEvents();

    AccessibilityEvents events;
    Press(Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), form.Memo1);
    QCOMPARE(form.Memo1->toPlainText(),
             QStringLiteral("北海道札幌市中央区北一条西（２０～２８丁目）"));
    QCOMPARE(events.ObjectsOf(QAccessible::Focus), QList<const QObject*>{form.Memo1});
    const qsizetype focus = events.IndexOf(QAccessible::Focus, form.Memo1);
    for (const QAccessible::Event text : {QAccessible::TextCaretMoved, QAccessible::TextInserted,
                                          QAccessible::TextUpdated, QAccessible::TextRemoved}) {
        QVERIFY2(events.LastIndexOf(text, form.Memo1) < focus, qPrintable(events.Describe()));
    }
    QVERIFY(search.isVisible());
    // The code is in the code box, where the focus is not: the result box
    // names it, for as long as the result stands.
    QCOMPARE(Accessible(form.Memo1)->text(QAccessible::Description),
             QStringLiteral("郵便番号 0640821 の住所"));
    form.RadioButton1->setChecked(true);
    QCOMPARE(Accessible(form.Memo1)->text(QAccessible::Description), QString());
}

QTEST_MAIN(ScreenReaderTest)
#include "ScreenReaderTest.moc"
