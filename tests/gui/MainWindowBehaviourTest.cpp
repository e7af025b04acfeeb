// The main window's handlers: mode switches, the list cascade, the code
// check, the search and the copy, driven as a user drives them.
#include <QAbstractItemView>
#include <QClipboard>
#include <QtTest>
#include <memory>

#include "GuiTestSupport.h"
#include "ui/Unit1.h"

using gui_testing::FromAnsi;
using testing_support::A;
using testing_support::ListLine;
using testing_support::RunFolder;

namespace {

// This is built once for the whole run: two prefectures, with three cities and four towns among
// them.
const std::vector<std::string> kSmallList = gui_testing::SmallList();

// The result box shows this text when a code search finds nothing.
const QString kNotFound = QStringLiteral("該当するデータが見つかりませんでした！");

// Chooses an item of a closed list with the arrow keys, one step at a time,
// as a user stepping through it does.
void StepTo(QComboBox* list, int index) {
    // The list takes the focus first so that the keys reach it. Each key moves one item and so
    // runs the change handler for every item on the way. index must lie within 0 to count()-1, or
    // a loop never ends.
    list->setFocus();
    while (list->currentIndex() < index) {
        QTest::keyClick(list, Qt::Key_Down);
    }
    while (list->currentIndex() > index) {
        QTest::keyClick(list, Qt::Key_Up);
    }
}

// Opens a list and clicks an item, which may be the item already chosen.
void Pick(QComboBox* list, int index) {
    // Clicking an item in the popup chooses it and closes the popup. The check also passes when
    // the item was already chosen and currentIndex never changed.
    list->showPopup();
    QAbstractItemView* view = list->view();
    const QModelIndex wanted = view->model()->index(index, 0);
    view->scrollTo(wanted);  // a long list shows 20 items at a time
    const QRect item = view->visualRect(wanted);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
    QCOMPARE(list->currentIndex(), index);
}

// A key pressed on the keyboard: it goes to whichever widget has the focus.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* focused = QApplication::focusWidget();
    // A failed QVERIFY here returns only from Press. The calling test carries on.
    QVERIFY(focused != nullptr);
    QTest::keyClick(focused, key, modifiers);
}

// Two addresses that share one code, and a third.
const std::vector<std::string> kSharedCode = {
    ListLine("0640941", "北海道", "札幌市中央区", "旭ケ丘"),
    ListLine("0640941", "北海道", "札幌市中央区", "宮ケ丘（次のビルを除く）"),
    ListLine("0640942", "北海道", "札幌市中央区", "伏見"),
};
// The search result for 0640941 has both addresses and not 伏見, which has another code. The second
// address is shown without its parenthesised part.
const QString kSharedCodeLines =
    QStringLiteral("北海道札幌市中央区旭ケ丘\r\n北海道札幌市中央区宮ケ丘");

void Click(QAbstractButton* button) {
    // The check names the disabled button, because a click on it would do nothing and the test
    // would fail later with less to go on.
    QVERIFY2(button->isEnabled(),
             qPrintable(button->objectName() + QStringLiteral(" is disabled")));
    QTest::mouseClick(button, Qt::LeftButton);
}

QString OnOff(const QWidget* widget) {
    return widget->isEnabled() ? QStringLiteral("on") : QStringLiteral("off");
}

// Every control that the handlers touch, and both indexes, in one line:
// lists as "chosen/count", boxes with their text.
QString Snapshot(const TForm1& form) {
    QStringList parts;
    for (const QWidget* label :
         {form.Label1, form.Label2, form.Label3, form.Label4, form.Label5, form.Label6}) {
        parts << label->objectName() + u' ' + OnOff(label);
    }
    for (const QComboBox* list : {form.ComboBox1, form.ComboBox2, form.ComboBox3}) {
        parts << QStringLiteral("%1 %2 %3/%4")
                     .arg(list->objectName(), OnOff(list))
                     .arg(list->currentIndex())
                     .arg(list->count());
    }
    parts << QStringLiteral("Edit1 %1 '%2'").arg(OnOff(form.Edit1), form.Edit1->text());
    parts << QStringLiteral("Button1 ") + OnOff(form.Button1);
    parts << QStringLiteral("Memo1 %1 '%2'").arg(OnOff(form.Memo1), form.Memo1->toPlainText());
    parts << QStringLiteral("Button2 ") + OnOff(form.Button2);
    parts << QStringLiteral("Prev %1/%2").arg(form.PrevPrefIndex).arg(form.PrevCityIndex);
    return parts.join(QStringLiteral("; "));
}

}  // namespace

class MainWindowBehaviourTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void handlers_setEveryControlAsTheStateTableSays_data();
    void handlers_setEveryControlAsTheStateTableSays();
    void codeCheck_enablesSearchForSevenAsciiDigitsOnly_data();
    void codeCheck_enablesSearchForSevenAsciiDigitsOnly();
    void samePrefectureOrCityPickedAgain_changesNothing();
    void sameTownPickedAgain_clearsResultAndEnablesSearch();
    void copy_putsResultWithCrLfOnClipboardBeepsAndInformsEachTime();
    void copyFromResultBox_givesCrLfLineBreaks_data();
    void copyFromResultBox_givesCrLfLineBreaks();
    void modeChangeByArrowKey_focusGoesWhereTheHandlerPutsIt_data();
    void modeChangeByArrowKey_focusGoesWhereTheHandlerPutsIt();
    void afterSearch_arrowKeysLeaveModeAndResult_data();
    void afterSearch_arrowKeysLeaveModeAndResult();
    void pastedCode_entersItsSevenDigits_data();
    void pastedCode_entersItsSevenDigits();
    void enterKeys_pressTheFocusedPushButton_data();
    void enterKeys_pressTheFocusedPushButton();
    void shiftF10_opensTheFocusedBoxsContextMenu_data();
    void shiftF10_opensTheFocusedBoxsContextMenu();

    void realList_addressSearchAsAUser_givesTheCode();
    void realList_codeModeAndBack_reloadsTheSamePrefecture();
    void realList_codeSearch_data();
    void realList_codeSearch();

  private:
    // Build writes the list before it opens the window, since the window's lists come from the run
    // folder's list.
    TForm1& Build(const std::vector<std::string>& list);
    TForm1& BuildOnRealList();
    TForm1& Open();
    void Run(TForm1& form, const QString& script);

    std::unique_ptr<RunFolder> folder_;
    std::unique_ptr<TForm1> form_;
};

// Only the folder is made here. The window waits for Build, because tests use different lists.
void MainWindowBehaviourTest::init() {
    folder_ = std::make_unique<RunFolder>();
}

void MainWindowBehaviourTest::cleanup() {
    // The window goes before its folder. The clipboard is cleared so that one test's copy cannot
    // satisfy another's check.
    form_.reset();
    folder_.reset();
    QGuiApplication::clipboard()->clear();
}

TForm1& MainWindowBehaviourTest::Build(const std::vector<std::string>& list) {
    folder_->WriteList(list);
    return Open();
}

TForm1& MainWindowBehaviourTest::BuildOnRealList() {
    if (!gui_testing::UseRealList(*folder_)) {
        // Callers skip when the real list is absent, so reaching this means it vanished after the
        // check.
        qFatal("the real list went missing");
    }
    return Open();
}

TForm1& MainWindowBehaviourTest::Open() {
    form_ = std::make_unique<TForm1>();
    // The window is shown and made active because the shortcuts need an active window.
    gui_testing::ShowActive(form_.get());
    return *form_;
}

// A user's steps, separated by blanks: "pref=N", "city=N", "town=N" step the
// lists with the arrow keys; "code" and "address" click the mode buttons;
// "type=TEXT" types into the code box, "back" erases one character;
// "search" clicks the search button.
void MainWindowBehaviourTest::Run(TForm1& form, const QString& script) {
    // SkipEmptyParts makes an empty script a no-op, as data rows with an empty "before" need.
    // section gives the text after the first '=', so "type=0640941" gives "0640941", and steps
    // without '=' give an empty arg.
    for (const QString& step : script.split(u' ', Qt::SkipEmptyParts)) {
        const QString arg = step.section(u'=', 1);
        if (step.startsWith(QStringLiteral("pref="))) {
            StepTo(form.ComboBox1, arg.toInt());
        } else if (step.startsWith(QStringLiteral("city="))) {
            StepTo(form.ComboBox2, arg.toInt());
        } else if (step.startsWith(QStringLiteral("town="))) {
            StepTo(form.ComboBox3, arg.toInt());
        } else if (step == QStringLiteral("code")) {
            Click(form.RadioButton2);
        } else if (step == QStringLiteral("address")) {
            Click(form.RadioButton1);
        } else if (step.startsWith(QStringLiteral("type="))) {
            form.Edit1->setFocus();
            QTest::keyClicks(form.Edit1, arg);
        } else if (step == QStringLiteral("back")) {
            form.Edit1->setFocus();
            QTest::keyClick(form.Edit1, Qt::Key_Backspace);
        } else if (step == QStringLiteral("search")) {
            Click(form.Button1);
        } else {
            // QFAIL returns from Run only. The test then goes on to compare against a window the
            // script left unfinished.
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
}

void MainWindowBehaviourTest::handlers_setEveryControlAsTheStateTableSays_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("expected");
    // Each row runs "before", then "step", then compares the whole snapshot with "expected". It
    // checks the focus as well when "focus" names a widget.
    QTest::addColumn<QString>("focus");  // only where the handler moves the focus

    // After choosing 北海道, 札幌市中央区 and 旭ケ丘 and searching.
    const QString searched = QStringLiteral("pref=1 city=1 town=2 search");

    // Coming back to address mode resets ComboBox1 to 0, clears the code and the result, and puts
    // Prev at 0/0. The lower lists stay disabled at index 0 but keep their three items.
    QTest::newRow("RadioButton1Click, back from a code search")
        << searched + QStringLiteral(" code type=0640941 search") << QStringLiteral("address")
        << QStringLiteral(
               "Label1 on; Label2 off; Label3 off; Label4 off; Label5 off; Label6 off; "
               "ComboBox1 on 0/3; ComboBox2 off 0/3; ComboBox3 off 0/3; Edit1 off ''; "
               "Button1 off; Memo1 off ''; Button2 off; Prev 0/0")
        << QStringLiteral("ComboBox1");
    QTest::newRow("RadioButton2Click, after an address search")
        << searched << QStringLiteral("code")
        << QStringLiteral(
               "Label1 off; Label2 off; Label3 off; Label4 on; Label5 on; Label6 off; "
               "ComboBox1 off 0/3; ComboBox2 off 0/3; ComboBox3 off 0/3; Edit1 on ''; "
               "Button1 off; Memo1 off ''; Button2 off; Prev 0/0")
        << QStringLiteral("Edit1");
    // Choosing the placeholder cuts both lower lists to their placeholder alone (0/1) and clears
    // the result.
    QTest::newRow("ComboBox1Change, placeholder item")
        << searched << QStringLiteral("pref=0")
        << QStringLiteral(
               "Label1 on; Label2 off; Label3 off; Label4 off; Label5 off; Label6 off; "
               "ComboBox1 on 0/3; ComboBox2 off 0/1; ComboBox3 off 0/1; Edit1 off ''; "
               "Button1 off; Memo1 off ''; Button2 off; Prev 0/0")
        << QString();
    // 青森県 has one city, so ComboBox2 holds 2 items. Prev records the prefecture and resets the
    // city to 0.
    QTest::newRow("ComboBox1Change, a prefecture")
        << searched << QStringLiteral("pref=2")
        << QStringLiteral(
               "Label1 on; Label2 on; Label3 off; Label4 off; Label5 off; Label6 off; "
               "ComboBox1 on 2/3; ComboBox2 on 0/2; ComboBox3 off 0/1; Edit1 off ''; "
               "Button1 off; Memo1 off ''; Button2 off; Prev 2/0")
        << QString();
    QTest::newRow("ComboBox2Change, placeholder item")
        << searched << QStringLiteral("city=0")
        << QStringLiteral(
               "Label1 on; Label2 on; Label3 off; Label4 off; Label5 off; Label6 off; "
               "ComboBox1 on 1/3; ComboBox2 on 0/3; ComboBox3 off 0/1; Edit1 off ''; "
               "Button1 off; Memo1 off ''; Button2 off; Prev 1/0")
        << QString();
    // 函館市 has one town, so ComboBox3 holds 2 items. Search stays off until a town is chosen.
    QTest::newRow("ComboBox2Change, a city")
        << searched << QStringLiteral("city=2")
        << QStringLiteral(
               "Label1 on; Label2 on; Label3 on; Label4 off; Label5 off; Label6 off; "
               "ComboBox1 on 1/3; ComboBox2 on 2/3; ComboBox3 on 0/2; Edit1 off ''; "
               "Button1 off; Memo1 off ''; Button2 off; Prev 1/2")
        << QString();
    QTest::newRow("ComboBox3Change, placeholder item")
        << searched << QStringLiteral("town=0")
        << QStringLiteral(
               "Label1 on; Label2 on; Label3 on; Label4 off; Label5 off; Label6 off; "
               "ComboBox1 on 1/3; ComboBox2 on 1/3; ComboBox3 on 0/3; Edit1 off ''; "
               "Button1 off; Memo1 off ''; Button2 off; Prev 1/1")
        << QString();
    // Only choosing a real town turns on the search button. Here it is the town that was searched
    // before, reached by stepping back from 2 to 1.
    QTest::newRow("ComboBox3Change, a town")
        << searched << QStringLiteral("town=1")
        << QStringLiteral(
               "Label1 on; Label2 on; Label3 on; Label4 off; Label5 off; Label6 off; "
               "ComboBox1 on 1/3; ComboBox2 on 1/3; ComboBox3 on 1/3; Edit1 off ''; "
               "Button1 on; Memo1 off ''; Button2 off; Prev 1/1")
        << QString();
    // Erasing one digit after a search clears the result, turns off the copy button, and turns off
    // search, since six digits are not a code.
    QTest::newRow("Edit1Change, six digits after a search")
        << QStringLiteral("code type=0640941 search") << QStringLiteral("back")
        << QStringLiteral(
               "Label1 off; Label2 off; Label3 off; Label4 on; Label5 on; Label6 off; "
               "ComboBox1 off 0/3; ComboBox2 off 0/1; ComboBox3 off 0/1; Edit1 on '064094'; "
               "Button1 off; Memo1 off ''; Button2 off; Prev 0/0")
        << QString();
    QTest::newRow("Edit1Change, seven digits")
        << QStringLiteral("code type=064094") << QStringLiteral("type=2")
        << QStringLiteral(
               "Label1 off; Label2 off; Label3 off; Label4 on; Label5 on; Label6 off; "
               "ComboBox1 off 0/3; ComboBox2 off 0/1; ComboBox3 off 0/1; Edit1 on '0640942'; "
               "Button1 on; Memo1 off ''; Button2 off; Prev 0/0")
        << QString();
    QTest::newRow("Button1Click, address mode")
        << QStringLiteral("pref=1 city=1 town=2") << QStringLiteral("search")
        << QStringLiteral(
               "Label1 on; Label2 on; Label3 on; Label4 off; Label5 off; Label6 on; "
               "ComboBox1 on 1/3; ComboBox2 on 1/3; ComboBox3 on 2/3; Edit1 off ''; "
               "Button1 off; Memo1 on '0640941'; Button2 on; Prev 1/1")
        << QString();
    // 以下に掲載がない場合 is shown as （町域不明） in the result.
    QTest::newRow("Button1Click, code mode, one address")
        << QStringLiteral("code type=0600000") << QStringLiteral("search")
        << QStringLiteral(
               "Label1 off; Label2 off; Label3 off; Label4 on; Label5 on; Label6 on; "
               "ComboBox1 off 0/3; ComboBox2 off 0/1; ComboBox3 off 0/1; Edit1 on '0600000'; "
               "Button1 off; Memo1 on '北海道札幌市中央区（町域不明）'; Button2 on; Prev 0/0")
        << QString();
    // The not-found text is a result like any other, so the copy button turns on.
    QTest::newRow("Button1Click, code mode, nothing found")
        << QStringLiteral("code type=9999999") << QStringLiteral("search")
        << QStringLiteral(
               "Label1 off; Label2 off; Label3 off; Label4 on; Label5 on; Label6 on; "
               "ComboBox1 off 0/3; ComboBox2 off 0/1; ComboBox3 off 0/1; Edit1 on '9999999'; "
               "Button1 off; Memo1 on '") +
               kNotFound + QStringLiteral("'; Button2 on; Prev 0/0")
        << QString();
}

void MainWindowBehaviourTest::handlers_setEveryControlAsTheStateTableSays() {
    QFETCH(QString, before);
    QFETCH(QString, step);
    QFETCH(QString, expected);
    QFETCH(QString, focus);

    TForm1& form = Build(kSmallList);
    Run(form, before);
    Run(form, step);
    QCOMPARE(Snapshot(form), expected);
    if (!focus.isEmpty()) {
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    }
    // No handler shows a message box on any of these steps.
    QVERIFY(folder_->Presenter().messages.empty());
}

void MainWindowBehaviourTest::codeCheck_enablesSearchForSevenAsciiDigitsOnly_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("seven digits") << QStringLiteral("4520961") << true;
    QTest::newRow("seven zeros") << QStringLiteral("0000000") << true;
    QTest::newRow("six digits") << QStringLiteral("452096") << false;
    QTest::newRow("six digits and a letter") << QStringLiteral("452096a") << false;
    QTest::newRow("a hyphen among digits") << QStringLiteral("452-096") << false;
    QTest::newRow("a blank among digits") << QStringLiteral("452 096") << false;
    QTest::newRow("full-width digits") << QStringLiteral("４５２０９６１") << false;
    QTest::newRow("a full-width digit last") << QStringLiteral("452096１") << false;
    QTest::newRow("empty") << QString() << false;
}

void MainWindowBehaviourTest::codeCheck_enablesSearchForSevenAsciiDigitsOnly() {
    QFETCH(QString, code);
    QFETCH(bool, enabled);

    TForm1& form = Build(kSmallList);
    // The test starts from a code that enables search, so each row shows whether the new text
    // keeps it on or turns it off.
    Run(form, QStringLiteral("code type=1234567"));
    QVERIFY(form.Button1->isEnabled());
    // Put over the whole box. Not pasted: a paste makes a written code's
    // digits ASCII (see pastedCode_entersItsSevenDigits).
    form.Edit1->selectAll();
    if (code.isEmpty()) {
        // With everything selected, Delete empties the box. insert puts the code over the
        // selection.
        QTest::keyClick(form.Edit1, Qt::Key_Delete);
    } else {
        form.Edit1->insert(code);
    }
    QCOMPARE(form.Edit1->text(), code);
    QCOMPARE(form.Button1->isEnabled(), enabled);
}

// The box holds seven characters. A typed "12" followed by a paste of 4520961 gives "124520961",
// cut to "1245209".
void MainWindowBehaviourTest::pastedCode_entersItsSevenDigits_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("expected");
    const QString typed = QStringLiteral("12");
    QTest::newRow("hyphen") << QString() << QStringLiteral("452-0961") << QStringLiteral("4520961");
    QTest::newRow("postal mark") << QString() << QStringLiteral("〒452-0961")
                                 << QStringLiteral("4520961");
    QTest::newRow("blanks around")
        << QString() << QStringLiteral(" 4520961 ") << QStringLiteral("4520961");
    QTest::newRow("full-width") << QString() << QStringLiteral("４５２０９６１")
                                << QStringLiteral("4520961");
    QTest::newRow("line break after")
        << QString() << QStringLiteral("4520961\n") << QStringLiteral("4520961");
    // Any other paste goes in as it stands, cut to the box's seven characters.
    QTest::newRow("no code") << QString() << QStringLiteral("452-096") << QStringLiteral("452-096");
    QTest::newRow("two codes") << QString() << QStringLiteral("4520961 0600000")
                               << QStringLiteral("4520961");
    QTest::newRow("code after typed digits")
        << typed << QStringLiteral("452-0961") << QStringLiteral("1245209");
}

// Ctrl+V, Shift+Insert and the context menu's item paste alike.
void MainWindowBehaviourTest::pastedCode_entersItsSevenDigits() {
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, expected);

    TForm1& form = Build(kSmallList);
    // Each route starts in code mode and ends back in address mode. Going back empties the box, so
    // every route starts from an empty box.
    for (int route = 0; route < 3; ++route) {
        Run(form, QStringLiteral("code"));
        QTest::keyClicks(form.Edit1, typed);
        QGuiApplication::clipboard()->setText(pasted);
        if (route == 0) {
            QTest::keyClick(form.Edit1, Qt::Key_V, Qt::ControlModifier);
        } else if (route == 1) {
            QTest::keyClick(form.Edit1, Qt::Key_Insert, Qt::ShiftModifier);
        } else {
            form.PopupPaste1->trigger();
        }
        QCOMPARE(form.Edit1->text(), expected);
        const QRegularExpression sevenDigits(QStringLiteral("^[0-9]{7}$"));
        // Search turns on only when what went in is seven ASCII digits, whichever route the paste
        // took.
        QCOMPARE(form.Button1->isEnabled(), sevenDigits.match(expected).hasMatch());
        Run(form, QStringLiteral("address"));
    }
}

void MainWindowBehaviourTest::enterKeys_pressTheFocusedPushButton_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}

void MainWindowBehaviourTest::enterKeys_pressTheFocusedPushButton() {
    QFETCH(int, key);
    // A real keypad Enter carries the keypad modifier, so the key press is sent with it.
    const auto modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;

    TForm1& form = Build(kSharedCode);
    Run(form, QStringLiteral("code type=0640941"));
    form.Button1->setFocus();
    Press(Qt::Key(key), modifiers);
    // The result box holds line feeds only. The same text with CRs removed is what the search put
    // there.
    QCOMPARE(form.Memo1->toPlainText(), QString(kSharedCodeLines).replace(u'\r', QString()));

    form.Button2->setFocus();
    QGuiApplication::clipboard()->clear();
    Press(Qt::Key(key), modifiers);
    QCOMPARE(QGuiApplication::clipboard()->text(), kSharedCodeLines);
    // Copying with the key also shows the one information box that a click shows.
    QCOMPARE(folder_->Presenter().messages.size(), std::size_t{1});

    // Elsewhere the keys keep their meaning: nothing in the code box.
    Run(form, QStringLiteral("address code type=0640941"));
    form.Edit1->setFocus();
    Press(Qt::Key(key), modifiers);
    QVERIFY(form.Memo1->toPlainText().isEmpty());
}

void MainWindowBehaviourTest::shiftF10_opensTheFocusedBoxsContextMenu_data() {
    QTest::addColumn<QString>("box");
    QTest::newRow("code box") << QStringLiteral("Edit1");
    QTest::newRow("result box") << QStringLiteral("Memo1");
}

void MainWindowBehaviourTest::shiftF10_opensTheFocusedBoxsContextMenu() {
    QFETCH(QString, box);

    TForm1& form = Build(kSharedCode);
    Run(form, QStringLiteral("code type=0640941 search"));
    const bool codeBox = box == QStringLiteral("Edit1");
    (codeBox ? static_cast<QWidget*>(form.Edit1) : form.Memo1)->setFocus();
    Press(Qt::Key_F10, Qt::ShiftModifier);
    QMenu* menu = codeBox ? form.PopupMenu1 : form.PopupMenu2;
    QVERIFY(menu->isVisible());
    menu->hide();
    // F10 alone is not the menu key.
    Press(Qt::Key_F10);
    QVERIFY(!menu->isVisible());
}

// Picking the item already chosen in either upper list changes no control, not even the result or
// the lower lists.
void MainWindowBehaviourTest::samePrefectureOrCityPickedAgain_changesNothing() {
    TForm1& form = Build(kSmallList);
    Run(form, QStringLiteral("pref=1 city=1 town=2 search"));
    const QString before = Snapshot(form);
    Pick(form.ComboBox1, 1);
    QCOMPARE(Snapshot(form), before);
    Pick(form.ComboBox2, 1);
    QCOMPARE(Snapshot(form), before);
}

// Picking the same town again behaves unlike the upper lists: the result is cleared and search is
// offered again.
void MainWindowBehaviourTest::sameTownPickedAgain_clearsResultAndEnablesSearch() {
    TForm1& form = Build(kSmallList);
    Run(form, QStringLiteral("pref=1 city=1 town=2 search"));
    QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("0640941"));
    Pick(form.ComboBox3, 2);
    QVERIFY(form.Button1->isEnabled());
    QVERIFY(form.Memo1->toPlainText().isEmpty());
    QVERIFY(!form.Button2->isEnabled());
}

void MainWindowBehaviourTest::copy_putsResultWithCrLfOnClipboardBeepsAndInformsEachTime() {
    TForm1& form = Build(kSharedCode);
    Run(form, QStringLiteral("code type=0640941 search"));
    const QString& lines = kSharedCodeLines;
    QCOMPARE(form.Memo1->toPlainText(),
             QString(lines).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

    // Two rounds show that every copy beeps and informs again. The clipboard is set to other text
    // each time, so the copy has to overwrite it, and the beeps list grows by one entry per copy.
    for (std::size_t time = 1; time <= 2; ++time) {
        QGuiApplication::clipboard()->setText(QStringLiteral("前の内容"));
        Click(form.Button2);
        QCOMPARE(QGuiApplication::clipboard()->text(), lines);
        const auto& shown = folder_->Presenter();
        QCOMPARE(shown.beeps, std::vector<unsigned>(time, 0x10));
        QCOMPARE(shown.messages.size(), time);
        QVERIFY(shown.messages.back().text ==
                u"検索結果をテキストデータとして任意の箇所に貼り付けられます！");
        QVERIFY(shown.messages.back().caption == u"情報");
        QCOMPARE(shown.messages.back().kind, MessageKind::Information);
        QVERIFY(form.Button2->isEnabled());
    }
}

void MainWindowBehaviourTest::copyFromResultBox_givesCrLfLineBreaks_data() {
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("Ctrl+C") << false;
    QTest::newRow("context menu") << true;
}

void MainWindowBehaviourTest::copyFromResultBox_givesCrLfLineBreaks() {
    QFETCH(bool, byMenu);

    TForm1& form = Build(kSharedCode);
    Run(form, QStringLiteral("code type=0640941 search"));
    form.Memo1->setFocus();
    form.Memo1->selectAll();
    if (byMenu) {
        QWidget* area = form.Memo1->viewport();
        // This sends the same event a right-click at (5, 5) would send, with the global position
        // mapped from the viewport.
        QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5),
                                  area->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(area, &request);
        QVERIFY(form.PopupMenu2->isVisible());
        form.PopupCopy1->trigger();
        form.PopupMenu2->hide();
    } else {
        Press(Qt::Key_C, Qt::ControlModifier);
    }
    QCOMPARE(QGuiApplication::clipboard()->text(), kSharedCodeLines);
}

void MainWindowBehaviourTest::modeChangeByArrowKey_focusGoesWhereTheHandlerPutsIt_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focus");
    QTest::newRow("Down to code mode") << QString() << int(Qt::Key_Down) << QStringLiteral("Edit1");
    QTest::newRow("Up to address mode")
        << QStringLiteral("code") << int(Qt::Key_Up) << QStringLiteral("ComboBox1");
}

void MainWindowBehaviourTest::modeChangeByArrowKey_focusGoesWhereTheHandlerPutsIt() {
    QFETCH(QString, before);
    QFETCH(int, key);
    QFETCH(QString, focus);

    TForm1& form = Build(kSmallList);
    Run(form, before);
    QRadioButton* checked = form.RadioButton1->isChecked() ? form.RadioButton1 : form.RadioButton2;
    // With focus on the checked button, an arrow key checks the other button in the group. That
    // runs its handler, which is what moves the focus.
    checked->setFocus(Qt::TabFocusReason);
    Press(Qt::Key(key));
    QVERIFY(!checked->isChecked());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);

    // The next keys reach the box the mode is about.
    if (focus == QStringLiteral("Edit1")) {
        // Typing into whatever now has the focus proves the focus is really on the code box.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("0600000"));
        QCOMPARE(form.Edit1->text(), QStringLiteral("0600000"));
        QVERIFY(form.Button1->isEnabled());
    } else {
        // From the placeholder, Down chooses the first prefecture, and its cities turn the city
        // list on.
        Press(Qt::Key_Down);
        QCOMPARE(form.ComboBox1->currentIndex(), 1);
        QVERIFY(form.ComboBox2->isEnabled());
    }
}

void MainWindowBehaviourTest::afterSearch_arrowKeysLeaveModeAndResult_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("code search, button clicked") << QStringLiteral("code type=0640941") << false;
    QTest::newRow("code search, button pressed with Space")
        << QStringLiteral("code type=0640941") << true;
    QTest::newRow("address search, button clicked")
        << QStringLiteral("pref=1 city=1 town=2") << false;
}

void MainWindowBehaviourTest::afterSearch_arrowKeysLeaveModeAndResult() {
    QFETCH(QString, before);
    QFETCH(bool, byKeyboard);

    TForm1& form = Build(kSmallList);
    Run(form, before);
    if (byKeyboard) {
        form.Button1->setFocus(Qt::TabFocusReason);
        Press(Qt::Key_Space);
    } else {
        Click(form.Button1);
    }
    QVERIFY(form.Button2->isEnabled());
    const QString searched = Snapshot(form);
    // After a search the focus must not stay on a mode button, or the arrow keys would switch
    // modes and clear the result. The snapshot must come out unchanged.
    QVERIFY(!qobject_cast<QRadioButton*>(QApplication::focusWidget()));
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Down}) {
        Press(key);
    }
    QCOMPARE(Snapshot(form), searched);
}

void MainWindowBehaviourTest::realList_addressSearchAsAUser_givesTheCode() {
    REQUIRE_REAL_LIST_QT();
    TForm1& form = BuildOnRealList();
    // findText gives -1 for a missing name. Pick's final comparison then fails.
    Pick(form.ComboBox1, form.ComboBox1->findText(QStringLiteral("愛知県")));
    QVERIFY(form.ComboBox2->isEnabled());
    Pick(form.ComboBox2, form.ComboBox2->findText(QStringLiteral("清須市")));
    QVERIFY(form.ComboBox3->isEnabled());
    const int town = form.ComboBox3->findText(QStringLiteral("春日明河原"));
    // town > 0 means the town was found and is not the placeholder. StepTo then walks to it by
    // keys, through every town before it.
    QVERIFY(town > 0);
    StepTo(form.ComboBox3, town);
    Click(form.Button1);
    QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("4520961"));
    QVERIFY(form.Button2->isEnabled());
    QVERIFY(folder_->Presenter().messages.empty());
}

void MainWindowBehaviourTest::realList_codeModeAndBack_reloadsTheSamePrefecture() {
    REQUIRE_REAL_LIST_QT();
    TForm1& form = BuildOnRealList();
    const int aichi = form.ComboBox1->findText(QStringLiteral("愛知県"));
    Pick(form.ComboBox1, aichi);
    // After the trip through code mode, choosing the same prefecture must list all its cities
    // again. Prev must match the prefecture's index.
    const int cities = form.ComboBox2->count();
    QVERIFY(cities > 1);
    Click(form.RadioButton2);
    Click(form.RadioButton1);
    // Address mode comes back on the placeholder, so choosing 愛知県 again is a real change.
    QCOMPARE(form.ComboBox1->currentIndex(), 0);
    Pick(form.ComboBox1, aichi);
    QVERIFY(form.ComboBox2->isEnabled());
    QCOMPARE(form.ComboBox2->count(), cities);
    QCOMPARE(form.PrevPrefIndex, aichi);
}

void MainWindowBehaviourTest::realList_codeSearch_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("a code of 66 addresses")
        << QStringLiteral("4520961") << 66 << QStringLiteral("愛知県清須市春日明河原");
    QTest::newRow("a town listed as not given")
        << QStringLiteral("0600000") << 1 << QStringLiteral("北海道札幌市中央区（町域不明）");
    QTest::newRow("a code no address carries") << QStringLiteral("0000000") << 1 << kNotFound;
}

void MainWindowBehaviourTest::realList_codeSearch() {
    QFETCH(QString, code);
    QFETCH(int, lines);
    QFETCH(QString, firstLine);

    REQUIRE_REAL_LIST_QT();
    TForm1& form = BuildOnRealList();
    Run(form, QStringLiteral("code type=") + code + QStringLiteral(" search"));
    // The box separates addresses with LF, so the number of pieces is the number of addresses
    // found.
    const QStringList shown = form.Memo1->toPlainText().split(u'\n');
    QCOMPARE(shown.size(), lines);
    QCOMPARE(shown.first(), firstLine);
    QVERIFY(form.Button2->isEnabled());

    // The clipboard gets exactly what the store answered.
    Click(form.Button2);
    const QString copied = QGuiApplication::clipboard()->text();
    // The not-found text is the window's own, not the store's. Any other result must equal the
    // store's answer converted by FromAnsi, CRLF breaks included.
    if (firstLine == kNotFound) {
        QCOMPARE(copied, kNotFound);
    } else {
        QCOMPARE(copied, FromAnsi(form.SearchProg->GetAddresses(A(code.toStdString()))));
    }
}

QTEST_MAIN(MainWindowBehaviourTest)
#include "MainWindowBehaviourTest.moc"
