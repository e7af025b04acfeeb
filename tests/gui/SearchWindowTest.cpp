// The search by any part of an address: its window opened from the main
// one, the list that follows the box, a row chosen into the main window's
// code search, the keys, and a list that cannot be read again.
#include <QAbstractItemView>
#include <QAccessible>
#include <QInputMethodEvent>
#include <QRegularExpression>
#include <QtTest>
#include <memory>

#include "GuiTestSupport.h"
#include "support/AddressSample.h"
#include "ui/FormSupport.h"
#include "ui/SearchWindow.h"
#include "ui/Unit1.h"

using gui_testing::Type;
using testing_support::RunFolder;

namespace {

// Where the search has something to find: 北一条西 split by 丁目, 旭ケ丘
// with its reading, and towns across the country.
const std::vector<std::string> kAddresses = testing_support::AddressSampleLines();

QStringList RowsOf(const SearchWindow& search) {
    QStringList rows;
    const QAbstractItemModel* model = search.MatchList->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        rows << model->index(row, 0).data().toString();
    }
    return rows;
}

// The codes of the rows, each row's first seven characters.
QStringList CodesOf(const SearchWindow& search) {
    QStringList codes;
    for (const QString& row : RowsOf(search)) {
        codes << row.left(7);
    }
    return codes;
}

}  // namespace

class SearchWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void index_isNotBuiltAtStart();
    void ctrlF_opensTheWindowBesideTheMainOneWithTheInputMethodOn();
    void typing_narrowsTheListAndTheCount_data();
    void typing_narrowsTheListAndTheCount();
    void eachKeystroke_updatesTheList();
    void whatTheInputMethodComposes_isSearchedForAsItIsTyped();
    void moreMatchesThanRows_sayHowManyOfHowMany();
    void chosenRow_showsItsCodeInTheMainWindow_data();
    void chosenRow_showsItsCodeInTheMainWindow();
    void keys_moveBetweenTheBoxAndTheList();
    void escape_closesAndOpeningAgainBringsBackTheSameWindow_data();
    void escape_closesAndOpeningAgainBringsBackTheSameWindow();
    void listWrittenOverBeforeTheFirstOpen_isAnErrorBoxAndNothingElse();
    void listWithoutRecords_opensAndFindsNothing();
    void controls_areNamedAndTheCountIsHeardWithTheList();
    void realList_findsAReadingAcrossTheCountry();
    void besideWindow_findsRoomOrOverlapsInsideTheScreen_data();
    void besideWindow_findsRoomOrOverlapsInsideTheScreen();

  private:
    TForm1& Build(const std::vector<std::string>& list);
    SearchWindow& OpenSearch(TForm1& form);

    std::unique_ptr<RunFolder> folder_;
    std::unique_ptr<TForm1> form_;
};

void SearchWindowTest::init() {
    folder_ = std::make_unique<RunFolder>();
}

void SearchWindowTest::cleanup() {
    form_.reset();
    folder_.reset();
}

TForm1& SearchWindowTest::Build(const std::vector<std::string>& list) {
    folder_->WriteList(list);
    form_ = std::make_unique<TForm1>();
    gui_testing::ShowActive(form_.get());
    return *form_;
}

// Ctrl+F on the main window, as the user opens it.
SearchWindow& SearchWindowTest::OpenSearch(TForm1& form) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    if (form.Search == nullptr) {
        qFatal("Ctrl+F opened no search window");
    }
    // Dialogs share the activation of their window in some styles, so
    // isActiveWindow() says nothing here.
    if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == form.Search; })) {
        qWarning("the search window did not become active");
    }
    return *form.Search;
}

void SearchWindowTest::index_isNotBuiltAtStart() {
    TForm1& form = Build(kAddresses);
    QCOMPARE(form.Search, nullptr);
    QCOMPARE(form.findChildren<SearchWindow*>().size(), 0);
    // The toolbar button opens it as Ctrl+F and the menu do.
    form.ToolButton3->click();
    QVERIFY(form.Search != nullptr);
    QVERIFY(form.Search->isVisible());
}

void SearchWindowTest::ctrlF_opensTheWindowBesideTheMainOneWithTheInputMethodOn() {
    TForm1& form = Build(kAddresses);
    form.RadioButton2->setChecked(true);
    QCOMPARE(QApplication::focusWidget(), form.Edit1);
    SearchWindow& search = OpenSearch(form);
    QVERIFY(search.isVisible());
    QVERIFY(!search.isModal());
    QCOMPARE(search.parentWidget(), &form);
    QCOMPARE(QApplication::focusWidget(), search.PartEdit);
    QVERIFY(search.PartEdit->testAttribute(Qt::WA_InputMethodEnabled));
    QVERIFY(!form.Edit1->testAttribute(Qt::WA_InputMethodEnabled));
    QCOMPARE(search.windowTitle(), QStringLiteral("住所の一部から探す - ヌピカ"));
    QCOMPARE(QFontInfo(search.PartEdit->font()).pixelSize(), 12);
    QVERIFY(search.CountLabel->text().isEmpty());
    QCOMPARE(search.MatchList->model()->rowCount(), 0);
    // The offscreen screen is too narrow for both side by side: it keeps
    // inside the screen.
    QVERIFY(search.screen()->availableGeometry().contains(search.frameGeometry()));
}

void SearchWindowTest::typing_narrowsTheListAndTheCount_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("count");
    QTest::newRow("kanji") << QStringLiteral("旭ケ丘") << QStringList{QStringLiteral("0640941")}
                           << QStringLiteral("1 件");
    QTest::newRow("its reading in hiragana")
        << QStringLiteral("あさひがおか") << QStringList{QStringLiteral("0640941")}
        << QStringLiteral("1 件");
    QTest::newRow("its reading in katakana")
        << QStringLiteral("アサヒガオカ") << QStringList{QStringLiteral("0640941")}
        << QStringLiteral("1 件");
    QTest::newRow("a town split by 丁目, written with digits")
        << QStringLiteral("北１条西")
        << QStringList{QStringLiteral("0600001"), QStringLiteral("0640821")}
        << QStringLiteral("2 件");
    QTest::newRow("and its 丁目") << QStringLiteral("北１条西２０")
                                  << QStringList{QStringLiteral("0640821")}
                                  << QStringLiteral("1 件");
    QTest::newRow("nothing of the list") << QStringLiteral("存在しない町") << QStringList{}
                                         << QStringLiteral("該当する住所はありません");
    QTest::newRow("blanks alone") << QStringLiteral("　 ") << QStringList{} << QString();
}

void SearchWindowTest::typing_narrowsTheListAndTheCount() {
    QFETCH(QString, typed);
    QFETCH(QStringList, codes);
    QFETCH(QString, count);

    TForm1& form = Build(kAddresses);
    SearchWindow& search = OpenSearch(form);
    Type(search.PartEdit, typed);
    QCOMPARE(CodesOf(search), codes);
    QCOMPARE(search.CountLabel->text(), count);
    if (!codes.isEmpty()) {
        QVERIFY2(RowsOf(search).constFirst().startsWith(codes.constFirst() + u'　' +
                                                        QStringLiteral("北海道札幌市中央区")),
                 qPrintable(RowsOf(search).constFirst()));
    }
}

// The list follows the box key by key, also back when a key is taken away.
void SearchWindowTest::eachKeystroke_updatesTheList() {
    TForm1& form = Build(kAddresses);
    SearchWindow& search = OpenSearch(form);
    QList<qsizetype> counts;
    for (const QChar typed : QStringLiteral("北１条西２")) {
        Type(search.PartEdit, typed);
        counts << RowsOf(search).size();
    }
    QCOMPARE(counts.constFirst(), qsizetype{11});  // 北海道's eleven, 北一条西 among them
    QCOMPARE(counts.mid(2), (QList<qsizetype>{2, 2, 1}));
    QTest::keyClick(search.PartEdit, Qt::Key_Backspace);
    QCOMPARE(CodesOf(search), (QStringList{QStringLiteral("0600001"), QStringLiteral("0640821")}));
    search.PartEdit->clear();
    QCOMPARE(RowsOf(search), QStringList{});
    QVERIFY(search.CountLabel->text().isEmpty());
}

// With the input method on, a reading is composed in the box before it is
// committed (or turned into kanji): the list follows what the box shows.
void SearchWindowTest::whatTheInputMethodComposes_isSearchedForAsItIsTyped() {
    TForm1& form = Build(kAddresses);
    SearchWindow& search = OpenSearch(form);
    const auto compose = [&](const QString& preedit, const QString& commit = {}) {
        QInputMethodEvent event(preedit, {});
        event.setCommitString(commit);
        QApplication::sendEvent(search.PartEdit, &event);
    };
    Type(search.PartEdit, QStringLiteral("北"));
    QCOMPARE(CodesOf(search).size(), 11);
    compose(QStringLiteral("１じょう"));
    QCOMPARE(CodesOf(search), QStringList{});
    compose(QStringLiteral("１条"));
    QCOMPARE(CodesOf(search), (QStringList{QStringLiteral("0600001"), QStringLiteral("0640821")}));
    QCOMPARE(search.PartEdit->text(), QStringLiteral("北"));
    // Given up: the list is that of the text again.
    compose({});
    QCOMPARE(CodesOf(search).size(), 11);
    // Composed in the middle of the text, where the caret is.
    search.PartEdit->clear();
    Type(search.PartEdit, QStringLiteral("ケ丘"));
    search.PartEdit->setCursorPosition(0);
    compose(QStringLiteral("旭"));
    QCOMPARE(CodesOf(search), QStringList{QStringLiteral("0640941")});
    compose({}, QStringLiteral("旭"));
    QCOMPARE(search.PartEdit->text(), QStringLiteral("旭ケ丘"));
    QCOMPARE(CodesOf(search), QStringList{QStringLiteral("0640941")});
    QCOMPARE(search.CountLabel->text(), QStringLiteral("1 件"));
}

void SearchWindowTest::moreMatchesThanRows_sayHowManyOfHowMany() {
    std::vector<std::string> list;
    for (int i = 0; i < 1234; ++i) {
        list.push_back(testing_support::ListLine(std::to_string(1000000 + i), "東京都", "見本市",
                                                 "見本町" + std::to_string(i)));
    }
    TForm1& form = Build(list);
    SearchWindow& search = OpenSearch(form);
    Type(search.PartEdit, QStringLiteral("見本"));
    QCOMPARE(search.CountLabel->text(), QStringLiteral("1,234 件中 先頭の 500 件"));
    QCOMPARE(search.MatchList->model()->rowCount(), 500);
    QCOMPARE(CodesOf(search).constFirst(), QStringLiteral("1000000"));
    Type(search.PartEdit, QStringLiteral("町12"));
    // 見本町12, 見本町120 to 見本町129, 見本町1200 to 見本町1233
    QCOMPARE(search.CountLabel->text(), QStringLiteral("45 件"));
}

void SearchWindowTest::chosenRow_showsItsCodeInTheMainWindow_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("fromCodeMode");
    QTest::newRow("Return on a row") << QStringLiteral("list") << false;
    QTest::newRow("double click on a row") << QStringLiteral("click") << false;
    QTest::newRow("Return in the box: the first row") << QStringLiteral("box") << false;
    QTest::newRow("after a code search of another code") << QStringLiteral("list") << true;
}

void SearchWindowTest::chosenRow_showsItsCodeInTheMainWindow() {
    QFETCH(QString, how);
    QFETCH(bool, fromCodeMode);

    TForm1& form = Build(kAddresses);
    if (fromCodeMode) {
        form.RadioButton2->setChecked(true);
        Type(form.Edit1, QStringLiteral("0600001"));
        form.Button1->click();
        QCOMPARE(form.Memo1->toPlainText(),
                 QStringLiteral("北海道札幌市中央区北一条西（１～１９丁目）"));
    } else {
        // Address mode, a prefecture chosen: the code search takes over.
        form.ComboBox1->setFocus();
        QTest::keyClick(form.ComboBox1, Qt::Key_Down);
        QVERIFY(form.ComboBox2->isEnabled());
    }
    SearchWindow& search = OpenSearch(form);
    Type(search.PartEdit, QStringLiteral("北１条西"));
    QCOMPARE(CodesOf(search).size(), 2);
    if (how == QStringLiteral("list")) {
        QTest::keyClick(search.PartEdit, Qt::Key_Down);
        QTest::keyClick(search.MatchList, Qt::Key_Down);
        QTest::keyClick(search.MatchList, Qt::Key_Return);
    } else if (how == QStringLiteral("click")) {
        // Where the row is drawn, once the list has laid out its rows.
        QTRY_VERIFY(search.MatchList->visualRect(search.MatchList->model()->index(1, 0)).isValid());
        const QRect row = search.MatchList->visualRect(search.MatchList->model()->index(1, 0));
        // A press and a release, then the second press that makes it double.
        QTest::mouseClick(search.MatchList->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(search.MatchList->viewport(), Qt::LeftButton, {}, row.center());
    } else {
        QTest::keyClick(search.PartEdit, Qt::Key_Return);
    }
    const QString code =
        how == QStringLiteral("box") ? QStringLiteral("0600001") : QStringLiteral("0640821");
    const QString address = how == QStringLiteral("box")
                                ? QStringLiteral("北海道札幌市中央区北一条西（１～１９丁目）")
                                : QStringLiteral("北海道札幌市中央区北一条西（２０～２８丁目）");
    QVERIFY(form.RadioButton2->isChecked());
    QCOMPARE(form.ComboBox1->currentIndex(), 0);
    QVERIFY(!form.ComboBox1->isEnabled());
    QCOMPARE(form.Edit1->text(), code);
    QCOMPARE(form.Memo1->toPlainText(), address);
    QVERIFY(form.Memo1->isEnabled());
    QVERIFY(form.Label6->isEnabled());
    QVERIFY(form.Button2->isEnabled());
    QVERIFY(!form.Button1->isEnabled());
    QTRY_COMPARE(QApplication::activeWindow(), &form);
    QTRY_COMPARE(QApplication::focusWidget(), form.Memo1);
    // The search stays open, as it was, for another row.
    QVERIFY(search.isVisible());
    QCOMPARE(search.PartEdit->text(), QStringLiteral("北１条西"));
    // Ready to copy, as after 検索.
    form.Memo1->selectAll();
    QTest::keyClick(form.Memo1, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), address);
}

void SearchWindowTest::keys_moveBetweenTheBoxAndTheList() {
    TForm1& form = Build(kAddresses);
    SearchWindow& search = OpenSearch(form);
    // Down with nothing to go to stays in the box.
    QTest::keyClick(search.PartEdit, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), search.PartEdit);

    Type(search.PartEdit, QStringLiteral("北１条西"));
    // The list has no current row while the box has the focus.
    QVERIFY(!search.MatchList->currentIndex().isValid());
    QTest::keyClick(search.PartEdit, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), search.MatchList);
    QCOMPARE(search.MatchList->currentIndex().row(), 0);
    QVERIFY(search.MatchList->selectionModel()->isRowSelected(0, {}));
    QTest::keyClick(search.MatchList, Qt::Key_Down);
    QCOMPARE(search.MatchList->currentIndex().row(), 1);
    QTest::keyClick(search.MatchList, Qt::Key_Up);
    // Up on the first row goes back to the box.
    QTest::keyClick(search.MatchList, Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), search.PartEdit);
    QTest::keyClick(search.PartEdit, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), search.MatchList);
    QVERIFY(search.MatchList->currentIndex().isValid());
    QTest::keyClick(search.MatchList, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), search.PartEdit);
    QTest::keyClick(search.PartEdit, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), search.MatchList);
    // Typing again starts a new list, with no current row until the list is
    // entered again.
    search.PartEdit->setFocus();
    Type(search.PartEdit, QStringLiteral("２０"));
    QVERIFY(!search.MatchList->currentIndex().isValid());
    QTest::keyClick(search.PartEdit, Qt::Key_Tab);
    QCOMPARE(search.MatchList->currentIndex().row(), 0);
    // Ctrl+F in the list: back to the box, its text selected.
    QTest::keyClick(search.MatchList, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), search.PartEdit);
    QCOMPARE(search.PartEdit->selectedText(), QStringLiteral("北１条西２０"));
}

void SearchWindowTest::escape_closesAndOpeningAgainBringsBackTheSameWindow_data() {
    QTest::addColumn<bool>("fromList");
    QTest::newRow("Escape in the box") << false;
    QTest::newRow("Escape in the list") << true;
}

void SearchWindowTest::escape_closesAndOpeningAgainBringsBackTheSameWindow() {
    QFETCH(bool, fromList);

    TForm1& form = Build(kAddresses);
    SearchWindow& search = OpenSearch(form);
    Type(search.PartEdit, QStringLiteral("旭ケ丘"));
    if (fromList) {
        QTest::keyClick(search.PartEdit, Qt::Key_Down);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!search.isVisible());
    QCOMPARE(form.Search, &search);
    QTRY_COMPARE(QApplication::activeWindow(), &form);
    // The main window is as it was.
    QVERIFY(form.RadioButton1->isChecked());
    QVERIFY(form.Memo1->toPlainText().isEmpty());

    // The menu command: the same window, as it was left, its text selected
    // for a new search.
    form.Find1->trigger();
    QCOMPARE(form.Search, &search);
    QVERIFY(search.isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), search.PartEdit);
    QCOMPARE(search.PartEdit->selectedText(), QStringLiteral("旭ケ丘"));
    QCOMPARE(CodesOf(search), QStringList{QStringLiteral("0640941")});
    Type(search.PartEdit, QStringLiteral("あさひ"));
    QCOMPARE(search.PartEdit->text(), QStringLiteral("あさひ"));
    QCOMPARE(form.findChildren<SearchWindow*>().size(), 1);
}

// The list is read once more when the search is first opened: written over
// since the start, it says so in an error box, and the search stays shut;
// the rest of the program works on as before.
void SearchWindowTest::listWrittenOverBeforeTheFirstOpen_isAnErrorBoxAndNothingElse() {
    TForm1& form = Build(kAddresses);
    folder_->WriteList({testing_support::ListLine("0600001", "北海道", "札幌市", "別")});
    form.Find1->trigger();
    QCOMPARE(form.Search, nullptr);
    QCOMPARE(form.findChildren<SearchWindow*>().size(), 0);
    const auto& messages = folder_->Presenter().messages;
    QCOMPARE(messages.size(), std::size_t{1});
    QCOMPARE(messages[0].kind, MessageKind::Error);
    QCOMPARE(gui_testing::Q(messages[0].caption), QStringLiteral("エラー"));
    const QString text = gui_testing::Q(messages[0].text);
    QVERIFY2(text.startsWith(QStringLiteral("住所の一部から探す画面を開けません。\n")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("書き換えられました。もう一度起動してください")),
             qPrintable(text));
    QCOMPARE(folder_->Presenter().beeps, std::vector<unsigned>{MB_ICONERROR});
    QVERIFY(!Application->Terminated());
    QVERIFY(QApplication::overrideCursor() == nullptr);

    // Trying again says the same again; the code search answers as before.
    form.ToolButton3->click();
    QCOMPARE(form.Search, nullptr);
    QCOMPARE(messages.size(), std::size_t{2});
    form.RadioButton2->setChecked(true);
    Type(form.Edit1, QStringLiteral("0640941"));
    form.Button1->click();
    QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("北海道札幌市中央区旭ケ丘"));
}

void SearchWindowTest::listWithoutRecords_opensAndFindsNothing() {
    TForm1& form = Build({});
    SearchWindow& search = OpenSearch(form);
    Type(search.PartEdit, QStringLiteral("あさひ"));
    QCOMPARE(search.MatchList->model()->rowCount(), 0);
    QCOMPARE(search.CountLabel->text(), QStringLiteral("該当する住所はありません"));
    QTest::keyClick(search.PartEdit, Qt::Key_Return);
    QTest::keyClick(search.PartEdit, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), search.PartEdit);
    QVERIFY(form.RadioButton1->isChecked());
}

void SearchWindowTest::controls_areNamedAndTheCountIsHeardWithTheList() {
    TForm1& form = Build(kAddresses);
    SearchWindow& search = OpenSearch(form);
    auto accessible = [](QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); };
    auto label = [&](QWidget* widget) -> QObject* {
        const auto relations = accessible(widget)->relations(QAccessible::Label);
        return relations.isEmpty() ? nullptr : relations.first().first->object();
    };
    QCOMPARE(accessible(search.PartEdit)->text(QAccessible::Name),
             QStringLiteral("住所の一部またはよみがな"));
    QCOMPARE(label(search.PartEdit), search.PartLabel);
    QCOMPARE(accessible(search.MatchList)->text(QAccessible::Name), QStringLiteral("該当する住所"));
    // Qt's item views give no relations; the list is named as its label says.
    QCOMPARE(search.MatchLabel->text(), QStringLiteral("該当する住所："));
    // Orca reads no short Japanese label by itself: the guidance is in the
    // descriptions.
    QVERIFY(accessible(search.PartEdit)->text(QAccessible::Description).contains(u"Enter"));
    Type(search.PartEdit, QStringLiteral("北１条西"));
    const QString listDescription = accessible(search.MatchList)->text(QAccessible::Description);
    QVERIFY2(listDescription.startsWith(QStringLiteral("2 件。")), qPrintable(listDescription));
    QVERIFY2(listDescription.contains(u"Enter"), qPrintable(listDescription));
    QCOMPARE(accessible(form.ToolButton3)->text(QAccessible::Name),
             QStringLiteral("住所の一部から探す"));
}

// Japan Post's list, as the store holds it after the split.
void SearchWindowTest::realList_findsAReadingAcrossTheCountry() {
    REQUIRE_REAL_LIST_QT();
    QVERIFY(gui_testing::UseRealList(*folder_));
    form_ = std::make_unique<TForm1>();
    gui_testing::ShowActive(form_.get());
    QCOMPARE(form_->Search, nullptr);
    SearchWindow& search = OpenSearch(*form_);
    QVERIFY(folder_->Presenter().messages.empty());

    Type(search.PartEdit, QStringLiteral("あさひがおか"));
    const QStringList rows = RowsOf(search);
    QVERIFY2(rows.contains(QStringLiteral("0640941　北海道札幌市中央区旭ケ丘")),
             qPrintable(rows.mid(0, 5).join(u'|')));
    QVERIFY2(rows.size() > 40, qPrintable(search.CountLabel->text()));
    // From 北海道 to 沖縄県, in the list's order.
    QVERIFY(rows.constFirst().contains(QStringLiteral("北海道")));

    search.PartEdit->clear();
    Type(search.PartEdit, QStringLiteral("本町"));
    QCOMPARE(search.MatchList->model()->rowCount(), int{SearchWindow::kRowsShown});
    const QString count = search.CountLabel->text();
    QVERIFY2(QRegularExpression(QStringLiteral("^[1-9][0-9]?,[0-9]{3} 件中 先頭の 500 件$"))
                 .match(count)
                 .hasMatch(),
             qPrintable(count));
}

void SearchWindowTest::besideWindow_findsRoomOrOverlapsInsideTheScreen_data() {
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("expected");
    const QSize size(440, 400);
    const QRect wide(0, 0, 1920, 1080);
    QTest::newRow("room on the right")
        << QRect(100, 200, 640, 500) << wide << QRect(QPoint(748, 200), size);
    QTest::newRow("room on the left only")
        << QRect(1200, 100, 640, 500) << wide << QRect(QPoint(752, 100), size);
    QTest::newRow("narrowed to fit on the right")
        << QRect(330, 270, 620, 480) << QRect(0, 0, 1280, 1024) << QRect(958, 270, 322, 400);
    QTest::newRow("no room: over the main window, inside the screen")
        << QRect(90, 0, 620, 480) << QRect(0, 0, 800, 600) << QRect(QPoint(360, 0), size);
    QTest::newRow("kept above the screen's bottom")
        << QRect(100, 900, 640, 170) << wide << QRect(QPoint(748, 680), size);
    QTest::newRow("a screen not at the origin")
        << QRect(1920 + 100, 50, 640, 500) << QRect(1920, 0, 1920, 1080)
        << QRect(QPoint(1920 + 748, 50), size);
}

void SearchWindowTest::besideWindow_findsRoomOrOverlapsInsideTheScreen() {
    QFETCH(QRect, main);
    QFETCH(QRect, area);
    QFETCH(QRect, expected);
    QCOMPARE(BesideWindow(main, QSize(440, 400), 320, area), expected);
}

QTEST_MAIN(SearchWindowTest)
#include "SearchWindowTest.moc"
