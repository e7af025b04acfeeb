// The main window as it stands after start-up: layout, starting states, the
// prefecture list, and the keys and menus that belong to the layout.
#include <QAbstractItemView>
#include <QAccessible>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QToolTip>
#include <QtTest>
#include <memory>

#include "GuiTestSupport.h"
#include "ui/QtMessagePresenter.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

using gui_testing::Q;
using testing_support::RunFolder;

namespace {

// Built once when the program starts, and used by most tests as the list file written before each
// form is constructed. The ComboBox1 layout row expects the placeholder plus two entries from it.
const std::vector<std::string> kSmallList = gui_testing::SmallList();

// Item texts in index order. An empty combo box gives an empty list.
QStringList ItemsOf(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) {
        items << list->itemText(i);
    }
    return items;
}

// What the user reads on a control: caption, title, text, items or tooltip.
QString TextOf(const QWidget* widget) {
    // QToolButton is tested before QAbstractButton because a tool button is also an abstract
    // button; the other order would return its text instead of its tooltip. A combo box reads as
    // its items joined by '|', then '@' and the current index, e.g. three items with the first
    // chosen give "a|b|c@0". Types matched by no branch give an empty string, which is what the
    // layout rows with no text expect.
    if (auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (auto* tool = qobject_cast<const QToolButton*>(widget)) {
        return tool->toolTip();
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    if (auto* group = qobject_cast<const QGroupBox*>(widget)) {
        return group->title();
    }
    if (auto* list = qobject_cast<const QComboBox*>(widget)) {
        return ItemsOf(list).join(u'|') + u'@' + QString::number(list->currentIndex());
    }
    if (auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        return edit->text();
    }
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(widget)) {
        return memo->toPlainText();
    }
    return {};
}

// The smallest rectangle holding every pixel that `ink` picks.
template <typename Ink>
QRect InkedArea(const QImage& image, Ink ink) {
    // Starts as a null QRect. Uniting a null rect with a 1x1 rect gives that 1x1 rect, so the
    // first picked pixel seeds the area. If nothing is picked, the result stays null and isEmpty()
    // is true.
    QRect area;
    // Visits every pixel, width times height calls to `ink`.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (ink(x, y)) {
                area |= QRect(x, y, 1, 1);
            }
        }
    }
    return area;
}

// Where a tool button paints its image: the pixels that change when the
// image is taken away.
QRect PaintedImageArea(QToolButton* button) {
    // The icon is grabbed with and without, then put back, so the button is left as it was found.
    // Pixels where the icon happens to match the background do not differ and so are not counted;
    // callers allow for that.
    const QIcon icon = button->icon();
    const QImage with = button->grab().toImage();
    button->setIcon(QIcon());
    const QImage without = button->grab().toImage();
    button->setIcon(icon);
    return InkedArea(with, [&](int x, int y) { return with.pixel(x, y) != without.pixel(x, y); });
}

// Text pixels: dark, unlike frames, backgrounds and the grey of disabled text.
QRect DarkArea(const QImage& image, QRect within) {
    // The copy only sets the scan size. The predicate reads the full image at the offset, and the
    // result is moved back into full-image coordinates. qGray runs 0 to 255, so below 96 keeps
    // only dark pixels.
    return InkedArea(image.copy(within),
                     [&](int x, int y) {
                         return qGray(image.pixel(within.x() + x, within.y() + y)) < 96;
                     })
        .translated(within.topLeft());
}

}  // namespace

// QtTest runs init() before and cleanup() after every private slot below. Data slots ending in
// _data feed rows to the slot of the same name.
class MainWindowLayoutTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void window_hasFixedClientAreaBelowMenuAndSitsCentred();
    void controls_startWhereAndAsTheLayoutSays_data();
    void controls_startWhereAndAsTheLayoutSays();
    void controls_settingsThatShapeInput();
    void tabOrder_runsThroughTheSearchControls();
    void tabStop_isTheCheckedRadioButtonWhateverHadTheFocus_data();
    void tabStop_isTheCheckedRadioButtonWhateverHadTheFocus();
    void everyText_isDrawnInTheWindowFont();
    void toolbarImages_arePainted16x16CentredInTheirButtons();
    void groupBoxCaption_startsEightPixelsIn();
    void menusToolbarAndActions_carryTheirCaptionsAndKeys();
    void prefectureList_realList_placeholderThenThe47InListOrder();
    void prefectureList_emptyList_placeholderAlone();
    void menuShortcuts_winOverTheFocusedBox_data();
    void menuShortcuts_winOverTheFocusedBox();
    void codeBox_neverHoldsMoreThanSevenCharacters_data();
    void codeBox_neverHoldsMoreThanSevenCharacters();
    void contextMenus_offerOneItemEach_data();
    void contextMenus_offerOneItemEach();
    void longLists_dropDownWithTheirScrollBar();
    void controls_areNamedForScreenReaders();
    void lists_areNamedByTheirLabelsAndReadAsComboBoxes();
    void everyWindow_carriesTheProgramIcon();

  private:
    // Writes the list, builds the main window, then builds the about box and points the global
    // AboutBox at it. The list is written first because the prefecture checks read the list the
    // window holds right after construction.
    TForm1& Build(const std::vector<std::string>& list);
    // Returns its argument so calls chain as ShowActive(Build(list)).
    TForm1& ShowActive(TForm1& form);

    // A fresh run folder for each test, made in init() and dropped in cleanup().
    std::unique_ptr<RunFolder> folder_;
    std::unique_ptr<TForm1> form_;
    // Owns the about box; the global AboutBox only points at it.
    std::unique_ptr<TAboutBox> about_;
};

void MainWindowLayoutTest::init() {
    folder_ = std::make_unique<RunFolder>();
}

void MainWindowLayoutTest::cleanup() {
    // The global pointer is cleared before the box it points to is destroyed, so nothing is left
    // pointing at a deleted window.
    AboutBox = nullptr;
    about_.reset();
    // The window goes before the folder, the reverse of their creation.
    form_.reset();
    folder_.reset();
    // Paste and context-menu tests read the clipboard, so each test starts with it cleared.
    QGuiApplication::clipboard()->clear();
}

TForm1& MainWindowLayoutTest::Build(const std::vector<std::string>& list) {
    folder_->WriteList(list);
    form_ = std::make_unique<TForm1>();
    about_ = std::make_unique<TAboutBox>();
    AboutBox = about_.get();
    return *form_;
}

TForm1& MainWindowLayoutTest::ShowActive(TForm1& form) {
    gui_testing::ShowActive(&form);
    return form;
}

// The window is checked once shown, because geometry and the final size are settled by show().
void MainWindowLayoutTest::window_hasFixedClientAreaBelowMenuAndSitsCentred() {
    TForm1& form = Build(kSmallList);
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("ヌピカ"));
    QCOMPARE(form.centralWidget()->size(), QSize(616, 466));
    // The client area must start on the row right after the menu bar's last pixel row: a menu
    // bottom of 20 puts it at y 21.
    QCOMPARE(form.centralWidget()->y(), form.menuBar()->geometry().bottom() + 1);
    // A fixed-size window has equal minimum and maximum, and its actual size must be that same
    // size.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QCOMPARE(form.size(), form.minimumSize());
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);
    // One image per size a desktop asks for, not a scalable picture that the
    // window system renders at sizes of its own choosing.
    QCOMPARE(form.windowIcon().availableSizes(),
             (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {256, 256}}));

    // availableGeometry leaves out the screen space taken by panels and taskbars. A Manhattan
    // tolerance of 2 allows for halving odd sizes: an offset of (1,1) passes, (2,1) fails.
    const QPoint centre = form.screen()->availableGeometry().center();
    QVERIFY2((form.geometry().center() - centre).manhattanLength() <= 2,
             qPrintable(QStringLiteral("window centre %1,%2")
                            .arg(form.geometry().center().x())
                            .arg(form.geometry().center().y())));

    // value() returns an empty string when there is no such family, so a short family list fails
    // the comparison instead of reading out of range.
    QCOMPARE(form.font().families().value(0), QStringLiteral("ＭＳ Ｐゴシック"));
    QCOMPARE(form.font().families().value(1), QStringLiteral("IPAPGothic"));
    QCOMPARE(form.font().pixelSize(), 12);
    QCOMPARE(form.Label5->font(), form.font());
    QCOMPARE(form.Memo1->font(), form.font());
}

// One row per control. Geometry is relative to the parent widget, text is what TextOf reads, and
// enabled is the starting state. The address search starts enabled; the code search, the search
// button and the results start disabled.
void MainWindowLayoutTest::controls_startWhereAndAsTheLayoutSays_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");

    // A combo box holding only the placeholder, with it chosen.
    const QString none = QStringLiteral("（なし）@0");
    // The control's name serves both as the row tag and as the name column.
    auto row = [](const char* name, const char* parent, QRect geometry, const QString& text,
                  bool enabled) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(parent) << geometry
                            << text << enabled;
    };
    // Buttons sit 24 px apart, one button width: 8, 32 and 56.
    row("ToolBar1", "centralwidget", {0, 0, 616, 22}, {}, true);
    row("ToolButton1", "ToolBar1", {8, 0, 24, 22}, QStringLiteral("終了"), true);
    row("ToolButton2", "ToolBar1", {32, 0, 24, 22}, QStringLiteral("本アプリケーションについて"),
        true);
    // The search by any part of an address, ours: after the two.
    row("ToolButton3", "ToolBar1", {56, 0, 24, 22}, QStringLiteral("住所の一部から探す"), true);
    // Starts at y 32, just under the 22 px toolbar. Its right edge, 16 + 584 = 600, lines up with
    // Button2's right edge, 464 + 136 = 600.
    row("GroupBox1", "centralwidget", {16, 32, 584, 378}, QStringLiteral("検索処理"), true);
    row("RadioButton1", "GroupBox1", {16, 16, 156, 17}, QStringLiteral("住所から郵便番号を探す"),
        true);
    row("Label1", "GroupBox1", {24, 36, 54, 12}, QStringLiteral("都道府県："), true);
    row("ComboBox1", "GroupBox1", {24, 50, 536, 20}, QStringLiteral("（なし）|北海道|青森県@0"),
        true);
    row("Label2", "GroupBox1", {24, 78, 54, 12}, QStringLiteral("市区町村："), false);
    row("ComboBox2", "GroupBox1", {24, 92, 536, 20}, none, false);
    row("Label3", "GroupBox1", {24, 120, 30, 12}, QStringLiteral("町域："), false);
    row("ComboBox3", "GroupBox1", {24, 134, 536, 20}, none, false);
    row("RadioButton2", "GroupBox1", {16, 170, 156, 17}, QStringLiteral("郵便番号から住所を探す"),
        true);
    row("Label4", "GroupBox1", {24, 193, 54, 12}, QStringLiteral("郵便番号："), false);
    row("Edit1", "GroupBox1", {80, 190, 54, 20}, {}, false);
    row("Label5", "GroupBox1", {142, 193, 199, 12},
        QStringLiteral("※ハイフンを入れずに7桁の数字を入力"), false);
    row("Bevel1", "GroupBox1", {16, 226, 552, 2}, {}, true);
    row("Button1", "GroupBox1", {16, 244, 64, 24}, QStringLiteral("検索"), false);
    row("Label6", "GroupBox1", {16, 276, 54, 12}, QStringLiteral("検索結果："), false);
    row("Memo1", "GroupBox1", {16, 290, 552, 72}, {}, false);
    row("Button2", "centralwidget", {464, 426, 136, 24}, QStringLiteral("検索結果のコピー"), false);
}

void MainWindowLayoutTest::controls_startWhereAndAsTheLayoutSays() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(bool, enabled);

    // show() comes first because isVisible() is false for widgets of a window that was never
    // shown.
    TForm1& form = Build(kSmallList);
    form.show();
    // Looked up by objectName, so each control, and its parent, must carry exactly the names in
    // the rows.
    auto* widget = form.findChild<QWidget*>(name);
    QVERIFY(widget != nullptr);
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    QCOMPARE(widget->geometry(), geometry);
    QCOMPARE(TextOf(widget), text);
    QCOMPARE(widget->isEnabled(), enabled);
    QVERIFY(widget->isVisible());
}

// Only settings are read here, so the window is never shown.
void MainWindowLayoutTest::controls_settingsThatShapeInput() {
    TForm1& form = Build(kSmallList);
    QVERIFY(form.RadioButton1->isChecked());
    QVERIFY(!form.RadioButton2->isChecked());
    for (QComboBox* list : {form.ComboBox1, form.ComboBox2, form.ComboBox3}) {
        QVERIFY(!list->isEditable());
        QCOMPARE(list->maxVisibleItems(), 20);
        QVERIFY(!list->testAttribute(Qt::WA_InputMethodEnabled));
    }
    QCOMPARE(form.Edit1->maxLength(), 7);
    // Less the frame and the box's own margins, 4 px a side.
    QVERIFY2(form.Edit1->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) <=
                 form.Edit1->width() - 8,
             "seven digits do not fit the code box");
    QVERIFY(!form.Edit1->testAttribute(Qt::WA_InputMethodEnabled));
    QCOMPARE(form.Edit1->contextMenuPolicy(), Qt::CustomContextMenu);
    QVERIFY(form.Memo1->isReadOnly());
    QCOMPARE(form.Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(form.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(form.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(form.Memo1->contextMenuPolicy(), Qt::CustomContextMenu);
    // Both start at 0, the index of the placeholder.
    QCOMPARE(form.PrevPrefIndex, 0);
    QCOMPARE(form.PrevCityIndex, 0);
    QVERIFY(form.SearchProg != nullptr);
}

void MainWindowLayoutTest::tabOrder_runsThroughTheSearchControls() {
    TForm1& form = Build(kSmallList);
    const QList<QWidget*> expected = {form.RadioButton1, form.ComboBox1,    form.ComboBox2,
                                      form.ComboBox3,    form.RadioButton2, form.Edit1,
                                      form.Button1,      form.Memo1,        form.Button2};
    // The chain also holds widgets that take no focus (labels); the
    // focusable ones must come in this order.
    QList<QWidget*> chain;
    // The focus chain is circular. The walk stops once it has collected as many widgets as
    // expected, or when it comes back round to the form. Only expected widgets are recorded, so
    // just their relative order is compared.
    for (QWidget* w = form.RadioButton1; chain.size() < expected.size() && w != &form;
         w = w->nextInFocusChain()) {
        if (expected.contains(w)) {
            chain << w;
        }
    }
    QCOMPARE(chain, expected);

    // At start Tab only meets the checked radio button and the prefecture
    // list: the unchecked radio button is no tab stop, the rest is disabled.
    ShowActive(form);
    form.RadioButton1->setFocus();
    QStringList visited;
    // Three presses show the wrap: RadioButton1 to ComboBox1, then back to RadioButton1, then
    // ComboBox1 again.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, (QStringList{QStringLiteral("ComboBox1"), QStringLiteral("RadioButton1"),
                                   QStringLiteral("ComboBox1")}));
    // With NoFocus, the toolbar and its buttons never enter the tab cycle.
    for (QWidget* takesNoFocus :
         {static_cast<QWidget*>(form.ToolBar1), static_cast<QWidget*>(form.ToolButton1),
          static_cast<QWidget*>(form.ToolButton2), static_cast<QWidget*>(form.ToolButton3)}) {
        QCOMPARE(takesNoFocus->focusPolicy(), Qt::NoFocus);
    }
}

void MainWindowLayoutTest::tabStop_isTheCheckedRadioButtonWhateverHadTheFocus_data() {
    // Chooses which radio button is checked before the unchecked one is pressed.
    QTest::addColumn<bool>("codeMode");
    QTest::newRow("address mode, code button pressed and let go outside") << false;
    QTest::newRow("code mode, address button pressed and let go outside") << true;
}

void MainWindowLayoutTest::tabStop_isTheCheckedRadioButtonWhateverHadTheFocus() {
    QFETCH(bool, codeMode);

    TForm1& form = ShowActive(Build(kSmallList));
    // Code mode is entered by clicking RadioButton2, which checks it.
    if (codeMode) {
        QTest::mouseClick(form.RadioButton2, Qt::LeftButton);
    }
    QRadioButton* checked = codeMode ? form.RadioButton2 : form.RadioButton1;
    QRadioButton* unchecked = codeMode ? form.RadioButton1 : form.RadioButton2;
    // The press gives the button the focus; let go outside, it stays unchecked.
    QTest::mousePress(unchecked, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(QApplication::focusWidget(), unchecked);
    // Released 40 px above the button, outside it, so the press never becomes a click and the
    // check does not move.
    QTest::mouseRelease(unchecked, Qt::LeftButton, {}, QPoint(5, -40));
    QVERIFY(checked->isChecked());

    QStringList visited;
    // Six presses walk the tab cycle from the unchecked button, which still holds the focus. The
    // checked button must be among the stops and the unchecked one must not.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QVERIFY2(visited.contains(checked->objectName()), qPrintable(visited.join(u' ')));
    QVERIFY2(!visited.contains(unchecked->objectName()), qPrintable(visited.join(u' ')));
}

void MainWindowLayoutTest::everyText_isDrawnInTheWindowFont() {
    TForm1& form = ShowActive(Build(kSmallList));
    // QFontInfo reports the font actually used after fallback, not the one asked for, so either
    // family is accepted.
    const QFontInfo window(form.font());
    QVERIFY2(window.family() == QStringLiteral("ＭＳ Ｐゴシック") ||
                 window.family() == QStringLiteral("IPAPGothic"),
             qPrintable(window.family()));
    QCOMPARE(window.pixelSize(), 12);

    // Gathers each combo box and its drop-down view, the menus, the tooltip and the message box
    // parts, so that all mismatches are reported at once.
    QList<std::pair<QString, QFont>> fonts;
    for (QComboBox* list : {form.ComboBox1, form.ComboBox2, form.ComboBox3}) {
        fonts.append({list->objectName(), list->font()});
        fonts.append({list->objectName() + QStringLiteral(" dropped down"), list->view()->font()});
    }
    for (QWidget* menu : std::initializer_list<QWidget*>{form.MainMenu1, form.File1, form.Help1,
                                                         form.PopupMenu1, form.PopupMenu2}) {
        fonts.append({menu->objectName(), menu->font()});
    }

    // The tooltip appears as its own top-level window of class QTipLabel, found by class name
    // among the top-level widgets.
    QToolTip::showText(form.ToolButton1->mapToGlobal(QPoint(4, 4)), form.ToolButton1->toolTip(),
                       form.ToolButton1);
    const QWidgetList windows = QApplication::topLevelWidgets();
    const auto tip = std::find_if(windows.begin(), windows.end(),
                                  [](QWidget* w) { return w->inherits("QTipLabel"); });
    QVERIFY(tip != windows.end());
    fonts.append({QStringLiteral("tooltip"), (*tip)->font()});
    QToolTip::hideText();

    QtMessagePresenter presenter;
    // Runs the first lambda, which opens a modal box, and hands the box shown to the second
    // lambda, which closes it. The tests expect it to return the window shown, or null when none
    // was shown.
    QWidget* box = gui_testing::WhileModal(
        [&] { presenter.ShowMessage(0, u"本文", u"エラー", MessageKind::Error); },
        [&](QWidget* shown) {
            for (const QWidget* part : shown->findChildren<QWidget*>()) {
                if (qobject_cast<const QLabel*>(part) || qobject_cast<const QPushButton*>(part)) {
                    fonts.append({QStringLiteral("message box ") +
                                      QString::fromLatin1(part->metaObject()->className()),
                                  part->font()});
                }
            }
            shown->close();
        });
    QVERIFY(box != nullptr);

    QStringList wrong;
    for (const auto& [what, font] : fonts) {
        const QFontInfo resolved(font);
        // Compared with the window's resolved family at 12 px, not with the names asked for.
        if (resolved.family() != window.family() || resolved.pixelSize() != 12) {
            wrong << QStringLiteral("%1: %2 %3 px")
                         .arg(what, resolved.family())
                         .arg(resolved.pixelSize());
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    const QString placeholder = QStringLiteral("（なし）");
    // Equal widths for the placeholder show that the combo box measures text with the same metrics
    // as the window.
    QCOMPARE(form.ComboBox1->fontMetrics().horizontalAdvance(placeholder),
             form.fontMetrics().horizontalAdvance(placeholder));
}

void MainWindowLayoutTest::toolbarImages_arePainted16x16CentredInTheirButtons() {
    TForm1& form = ShowActive(Build(kSmallList));
    for (QToolButton* button : {form.ToolButton1, form.ToolButton2, form.ToolButton3}) {
        // The bounding box of the non-transparent pixels of the icon at 16x16.
        const QImage image = button->icon().pixmap(QSize(16, 16)).toImage();
        const QRect drawn =
            InkedArea(image, [&](int x, int y) { return qAlpha(image.pixel(x, y)) != 0; });
        // (24 - 16) / 2 across, (22 - 16) / 2 down. The faintest edge pixels
        // may vanish into the background.
        const QRect expected = drawn.translated(4, 3);
        const QRect painted = PaintedImageArea(button);
        // What was painted must lie inside the expected box and reach within 1 px of each of its
        // edges. For example, drawn (1,1) 14x14 gives expected (5,4) 14x14, and painted may shrink
        // to (6,5) 12x12 at most.
        QVERIFY2(expected.contains(painted) && painted.adjusted(-1, -1, 1, 1).contains(expected),
                 qPrintable(QStringLiteral("%1: painted %2,%3 %4x%5, expected %6,%7 %8x%9")
                                .arg(button->objectName())
                                .arg(painted.x())
                                .arg(painted.y())
                                .arg(painted.width())
                                .arg(painted.height())
                                .arg(expected.x())
                                .arg(expected.y())
                                .arg(expected.width())
                                .arg(expected.height())));
    }
}

void MainWindowLayoutTest::groupBoxCaption_startsEightPixelsIn() {
    TForm1& form = ShowActive(Build(kSmallList));
    QGroupBox* group = form.GroupBox1;
    // The caption sits in the top strip, one line of the group box's font tall.
    const int band = group->fontMetrics().height();
    const QImage shown = group->grab().toImage();

    // The caption alone, drawn from the box's top edge 8 px in.
    QImage alone(shown.size(), QImage::Format_RGB32);
    // The reference caption is drawn in black on white with the group box's font, 8 px from the
    // left.
    alone.fill(Qt::white);
    {
        QPainter painter(&alone);
        painter.setFont(group->font());
        painter.setPen(Qt::black);
        painter.drawText(QRect(8, 0, alone.width() - 8, band), Qt::AlignLeft | Qt::AlignTop,
                         group->title());
    }
    // Only dark pixels count, so the frame line and disabled grey in the band are ignored.
    const QRect caption = DarkArea(shown, QRect(0, 0, shown.width(), band));
    const QRect expected = DarkArea(alone, QRect(0, 0, alone.width(), band));
    // Two null rects would give equal left and right edges, so this makes sure the reference drew
    // some text.
    QVERIFY(!expected.isEmpty());
    // Only the horizontal extent is compared; the vertical placement of the caption is not
    // checked.
    QCOMPARE(caption.left(), expected.left());
    QCOMPARE(caption.right(), expected.right());
}

void MainWindowLayoutTest::menusToolbarAndActions_carryTheirCaptionsAndKeys() {
    TForm1& form = Build(kSmallList);
    // Exactly two top-level menus, in this order.
    const QList<QAction*> top = form.MainMenu1->actions();
    QCOMPARE(top.size(), 2);
    QCOMPARE(top[0], form.File1->menuAction());
    QCOMPARE(top[1], form.Help1->menuAction());
    QCOMPARE(form.File1->title(), QStringLiteral("ファイル(&F)"));
    QCOMPARE(form.Help1->title(), QStringLiteral("ヘルプ(&H)"));
    // The search by any part of an address, ours, before 終了 and apart from it.
    QCOMPARE(form.File1->actions(), (QList<QAction*>{form.Find1, form.N2, form.Exit1}));
    // Separator between the search item and the exit item.
    QVERIFY(form.N2->isSeparator());
    QCOMPARE(form.Help1->actions(), (QList<QAction*>{form.Download1, form.N1, form.About1}));
    QVERIFY(form.N1->isSeparator());

    QCOMPARE(form.Exit1->text(), QStringLiteral("終了(&X)"));
    QCOMPARE(form.Exit1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    QCOMPARE(form.Exit1->toolTip(), QStringLiteral("終了"));
    QCOMPARE(form.Exit1->statusTip(), QStringLiteral("アプリケーションを終了する"));
    QCOMPARE(form.Download1->text(), QStringLiteral("最新版のダウンロード(&D)"));
    QVERIFY(form.Download1->shortcut().isEmpty());
    QCOMPARE(form.About1->text(), QStringLiteral("本アプリケーションについて(&A)"));
    QCOMPARE(form.About1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
    QVERIFY(!form.Exit1->icon().isNull());
    QVERIFY(!form.About1->icon().isNull());
    QVERIFY(form.Download1->icon().isNull());
    QCOMPARE(form.Find1->text(), QStringLiteral("住所の一部から探す(&F)..."));
    QCOMPARE(form.Find1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    QCOMPARE(form.Find1->toolTip(), QStringLiteral("住所の一部から探す"));
    QVERIFY(!form.Find1->statusTip().isEmpty());
    QVERIFY(!form.Find1->icon().isNull());

    QVERIFY(!form.ToolButton1->icon().isNull());
    QVERIFY(!form.ToolButton2->icon().isNull());
    QVERIFY(!form.ToolButton3->icon().isNull());
    QVERIFY(form.ToolButton3->autoRaise());
    // ToolButton1 must either have no text or be set to show only its image.
    QVERIFY(form.ToolButton1->text().isEmpty() ||
            form.ToolButton1->toolButtonStyle() == Qt::ToolButtonIconOnly);
    QVERIFY(form.ToolButton1->autoRaise());
    QVERIFY(form.ToolButton2->autoRaise());

    // The edit actions exist as a group but carry no shortcut keys.
    QCOMPARE(form.ActionList1->actions(), (QList<QAction*>{form.EditCopy1, form.EditPaste1}));
    QCOMPARE(form.EditCopy1->text(), QStringLiteral("コピー(&C)"));
    QCOMPARE(form.EditPaste1->text(), QStringLiteral("貼り付け(&P)"));
    QVERIFY(form.EditCopy1->shortcut().isEmpty());
    QVERIFY(form.EditPaste1->shortcut().isEmpty());
}

void MainWindowLayoutTest::prefectureList_realList_placeholderThenThe47InListOrder() {
    REQUIRE_REAL_LIST_QT();
    // The real list is placed in the folder, and the window is built directly rather than through
    // Build, so this test has no about box.
    QVERIFY(gui_testing::UseRealList(*folder_));
    form_ = std::make_unique<TForm1>();

    const QStringList expected =
        QStringLiteral(
            "（なし） 北海道 青森県 岩手県 宮城県 秋田県 山形県 福島県 茨城県 栃木県 群馬県 埼玉県 "
            "千葉県 東京都 神奈川県 新潟県 富山県 石川県 福井県 山梨県 長野県 岐阜県 静岡県 愛知県 "
            "三重県 滋賀県 京都府 大阪府 兵庫県 奈良県 和歌山県 鳥取県 島根県 岡山県 広島県 山口県 "
            "徳島県 香川県 愛媛県 高知県 福岡県 佐賀県 長崎県 熊本県 大分県 宮崎県 鹿児島県 沖縄県")
            .split(u' ');
    // 48 entries: the placeholder, then the 47 in list order.
    QCOMPARE(ItemsOf(form_->ComboBox1), expected);
    QCOMPARE(form_->ComboBox1->currentIndex(), 0);
    // Loading the real list must show the user no message.
    QVERIFY(folder_->Presenter().messages.empty());

    // Dropped down, the list shows 20 of its 48 items.
    form_->show();
    form_->ComboBox1->showPopup();
    const QAbstractItemView* view = form_->ComboBox1->view();
    const int shownHeight = view->viewport()->height();
    // Row 19, the 20th item, starts inside the visible area and row 20 starts past it, so exactly
    // 20 rows show.
    QVERIFY(view->visualRect(view->model()->index(19, 0)).top() < shownHeight);
    QVERIFY(view->visualRect(view->model()->index(20, 0)).top() >= shownHeight);
    form_->ComboBox1->hidePopup();
}

void MainWindowLayoutTest::prefectureList_emptyList_placeholderAlone() {
    // An empty list file.
    TForm1& form = Build({});
    form.show();
    // With nothing loaded, only the placeholder remains and the window still opens.
    QCOMPARE(ItemsOf(form.ComboBox1), QStringList{QStringLiteral("（なし）")});
    QCOMPARE(form.ComboBox1->currentIndex(), 0);
    QVERIFY(form.isVisible());
}

void MainWindowLayoutTest::menuShortcuts_winOverTheFocusedBox_data() {
    // Each key is tried in each box. Qt's text boxes use Ctrl+A for select all, so the selection
    // checks show the box did not act on it.
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("key");
    QTest::newRow("Ctrl+E in the code box") << QStringLiteral("Edit1") << int(Qt::Key_E);
    QTest::newRow("Ctrl+A in the code box") << QStringLiteral("Edit1") << int(Qt::Key_A);
    QTest::newRow("Ctrl+E in the result box") << QStringLiteral("Memo1") << int(Qt::Key_E);
    QTest::newRow("Ctrl+A in the result box") << QStringLiteral("Memo1") << int(Qt::Key_A);
}

void MainWindowLayoutTest::menuShortcuts_winOverTheFocusedBox() {
    QFETCH(QString, box);
    QFETCH(int, key);

    TForm1& form = ShowActive(Build(kSmallList));
    // Both boxes start disabled; give each some text and the focus as the
    // behaviour would.
    form.Edit1->setEnabled(true);
    form.Edit1->setText(QStringLiteral("1234567"));
    form.Edit1->setCursorPosition(3);
    form.Memo1->setEnabled(true);
    form.Memo1->setPlainText(QStringLiteral("北海道札幌市中央区旭ケ丘"));
    auto* focused = form.findChild<QWidget*>(box);
    focused->setFocus();
    QCOMPARE(QApplication::focusWidget(), focused);

    // Any dialog the key opens is closed at once, so the test does not hang on a modal loop.
    QWidget* shown = gui_testing::WhileModal(
        [&] { QTest::keyClick(focused, Qt::Key(key), Qt::ControlModifier); },
        [](QWidget* dialog) { dialog->close(); });

    // Ctrl+E triggers Exit1: the application is marked terminated and no dialog opens. Ctrl+A
    // opens the about box modally and leaves neither box with a selection.
    if (key == Qt::Key_E) {
        QVERIFY(Application->Terminated());
        QCOMPARE(shown, nullptr);
    } else {
        QVERIFY(!Application->Terminated());
        QCOMPARE(shown, static_cast<QWidget*>(AboutBox));
        QVERIFY(!form.Edit1->hasSelectedText());
        QVERIFY(!form.Memo1->textCursor().hasSelection());
    }
    // The box kept its text: the key never reached it.
    QCOMPARE(form.Edit1->text(), QStringLiteral("1234567"));
}

void MainWindowLayoutTest::codeBox_neverHoldsMoreThanSevenCharacters_data() {
    // Text typed, text pasted after it (empty means no paste), and what the box must end up
    // holding.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nine digits typed")
        << QStringLiteral("123456789") << QString() << QStringLiteral("1234567");
    QTest::newRow("ten digits pasted")
        << QString() << QStringLiteral("1234567890") << QStringLiteral("1234567");
    // Five typed leave room for two of the five pasted: "12345" + "67" gives "1234567".
    QTest::newRow("pasted after five typed")
        << QStringLiteral("12345") << QStringLiteral("67890") << QStringLiteral("1234567");
    // Full-width digits count one character each: eight pasted, seven kept.
    QTest::newRow("full-width digits pasted")
        << QString() << QStringLiteral("１２３４５６７８") << QStringLiteral("１２３４５６７");
}

void MainWindowLayoutTest::codeBox_neverHoldsMoreThanSevenCharacters() {
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, expected);

    TForm1& form = ShowActive(Build(kSmallList));
    form.Edit1->setEnabled(true);
    // The box starts disabled, so it is enabled first to take the focus and the keys.
    form.Edit1->setFocus();
    QTest::keyClicks(form.Edit1, typed);
    if (!pasted.isEmpty()) {
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(form.Edit1, Qt::Key_V, Qt::ControlModifier);
    }
    QCOMPARE(form.Edit1->text(), expected);
}

void MainWindowLayoutTest::contextMenus_offerOneItemEach_data() {
    QTest::addColumn<QString>("box");
    // An empty clipboard column clears the clipboard; any other value is put on it.
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("code box, clipboard empty")
        << QStringLiteral("Edit1") << QString() << false << QStringLiteral("貼り付け(&P)") << false;
    QTest::newRow("code box, clipboard holds text")
        << QStringLiteral("Edit1") << QStringLiteral("0600000") << false
        << QStringLiteral("貼り付け(&P)") << true;
    // The clipboard holds text here to show that the copy item follows the selection, not the
    // clipboard.
    QTest::newRow("result box, nothing selected")
        << QStringLiteral("Memo1") << QStringLiteral("0600000") << false
        << QStringLiteral("コピー(&C)") << false;
    // The clipboard starts empty here, so after the copy it can only hold the copied text.
    QTest::newRow("result box, text selected")
        << QStringLiteral("Memo1") << QString() << true << QStringLiteral("コピー(&C)") << true;
}

void MainWindowLayoutTest::contextMenus_offerOneItemEach() {
    QFETCH(QString, box);
    QFETCH(QString, clipboard);
    QFETCH(bool, selectAll);
    QFETCH(QString, item);
    QFETCH(bool, enabled);

    TForm1& form = ShowActive(Build(kSmallList));
    if (clipboard.isEmpty()) {
        QGuiApplication::clipboard()->clear();
    } else {
        QGuiApplication::clipboard()->setText(clipboard);
    }
    form.Edit1->setEnabled(true);
    form.Edit1->setText(QStringLiteral("12"));
    form.Memo1->setEnabled(true);
    form.Memo1->setPlainText(QStringLiteral("0640941"));
    // The focus is put elsewhere first, so the check below shows that asking for the menu moves
    // the focus into the box.
    form.RadioButton1->setFocus();

    const bool codeBox = box == QStringLiteral("Edit1");
    // A QPlainTextEdit receives mouse and context-menu events on its viewport, so the request goes
    // there.
    QWidget* target = codeBox ? static_cast<QWidget*>(form.Edit1) : form.Memo1->viewport();
    if (selectAll) {
        codeBox ? form.Edit1->selectAll() : form.Memo1->selectAll();
    }
    // Sent synchronously; the menu must be open by the time sendEvent returns.
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5),
                              target->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(target, &request);

    QMenu* menu = codeBox ? form.PopupMenu1 : form.PopupMenu2;
    QMenu* other = codeBox ? form.PopupMenu2 : form.PopupMenu1;
    QVERIFY(menu->isVisible());
    QVERIFY(!other->isVisible());
    QCOMPARE(QApplication::focusWidget(), codeBox ? static_cast<QWidget*>(form.Edit1) : form.Memo1);
    // Each box offers exactly one item of its own, and the other box's menu stays closed.
    QCOMPARE(menu->actions().size(), 1);
    QAction* entry = menu->actions().constFirst();
    QCOMPARE(entry, codeBox ? form.PopupPaste1 : form.PopupCopy1);
    QCOMPARE(entry->text(), item);
    QCOMPARE(entry->isEnabled(), enabled);

    // Pasting "0600000" after "12" would give 9 characters, which the 7-character limit cuts to
    // "1206000". The copy takes all of the selected "0640941".
    if (enabled) {
        entry->trigger();
        if (codeBox) {
            QCOMPARE(form.Edit1->text(), QStringLiteral("1206000"));
        } else {
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("0640941"));
        }
    }
    // Closes the menu so no popup is left open past this test.
    menu->hide();
}

void MainWindowLayoutTest::longLists_dropDownWithTheirScrollBar() {
    TForm1& form = ShowActive(Build(kSmallList));
    // 47 items are added to each list on top of the placeholder, more than the 20 rows the
    // drop-down shows.
    for (QComboBox* list : {form.ComboBox1, form.ComboBox2, form.ComboBox3}) {
        list->setEnabled(true);
        QStringList names;
        for (int i = 0; i < 47; ++i) {
            names << QStringLiteral("名前%1").arg(i);
        }
        list->addItems(names);
        list->showPopup();
        const QAbstractItemView* view = list->view();
        // The view height divided by one row's height must come to the 20-row limit.
        QCOMPARE(view->height() / view->sizeHintForRow(0), 20);
        // QTRY waits, because the scroll bar may only appear after pending events are handled.
        QTRY_VERIFY2(view->verticalScrollBar()->isVisible(), qPrintable(list->objectName()));
        list->hidePopup();
    }
}

void MainWindowLayoutTest::controls_areNamedForScreenReaders() {
    TForm1& form = Build(kSmallList);
    // The accessible name a screen reader would announce for the widget.
    auto name = [](QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    };
    // What labels a control: the first of its "labelled by" relations.
    auto label = [](QWidget* widget) -> QObject* {
        const auto relations =
            QAccessible::queryAccessibleInterface(widget)->relations(QAccessible::Label);
        // Each relation pairs the related interface with the kind of relation. A control with no
        // label relation gives null.
        return relations.isEmpty() ? nullptr : relations.first().first->object();
    };
    QCOMPARE(label(form.ComboBox1), form.Label1);
    QCOMPARE(label(form.ComboBox2), form.Label2);
    QCOMPARE(label(form.ComboBox3), form.Label3);
    QCOMPARE(label(form.Edit1), form.Label4);
    QCOMPARE(label(form.Memo1), form.Label6);
    QCOMPARE(name(form.Edit1), QStringLiteral("郵便番号"));
    QCOMPARE(name(form.Memo1), QStringLiteral("検索結果"));
    QCOMPARE(name(form.ToolButton1), QStringLiteral("終了"));
    QCOMPARE(name(form.ToolButton2), QStringLiteral("本アプリケーションについて"));
    QCOMPARE(name(form.ToolButton3), QStringLiteral("住所の一部から探す"));
    // The about box's image must carry both a name and a description.
    QVERIFY(!name(AboutBox->ProgramIcon).isEmpty());
    QVERIFY(!QAccessible::queryAccessibleInterface(AboutBox->ProgramIcon)
                 ->text(QAccessible::Description)
                 .isEmpty());
}

void MainWindowLayoutTest::lists_areNamedByTheirLabelsAndReadAsComboBoxes() {
    TForm1& form = ShowActive(Build(kSmallList));
    const QList<std::pair<QComboBox*, QString>> lists = {
        {form.ComboBox1, QStringLiteral("都道府県")},
        {form.ComboBox2, QStringLiteral("市区町村")},
        {form.ComboBox3, QStringLiteral("町域")}};
    // Each list's accessible name is its label's text without the colon.
    for (const auto& [list, name] : lists) {
        QAccessibleInterface* list_ = QAccessible::queryAccessibleInterface(list);
        QCOMPARE(list_->text(QAccessible::Name), name);
        QCOMPARE(list_->role(), QAccessible::ComboBox);
        // The value is the current item, the placeholder at start.
        QCOMPARE(list_->text(QAccessible::Value), QStringLiteral("（なし）"));
        QCOMPARE(list_->childCount(), 1);
        // The one child is the drop-down view, and it reports the list as its parent.
        QCOMPARE(list_->child(0)->object(), list->view());
        QCOMPARE(list_->child(0)->parent(), list_);
        QVERIFY(list_->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::showMenuAction()));
    }

    // An arrow key on the prefecture list: the value follows, and the item
    // list selects the new item, where a screen reader reads it.
    QAccessibleInterface* prefectures = QAccessible::queryAccessibleInterface(form.ComboBox1);
    form.ComboBox1->setFocus();
    // Down moves from the placeholder at index 0 to the first prefecture.
    QTest::keyClick(form.ComboBox1, Qt::Key_Down);
    QCOMPARE(prefectures->text(QAccessible::Value), QStringLiteral("北海道"));
    // Exactly one cell of the drop-down view is selected, the new item.
    const auto selected = prefectures->child(0)->tableInterface()->selectedCells();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first()->text(QAccessible::Name), QStringLiteral("北海道"));

    // Pressed, as a screen reader does it: the list drops down, and again: it closes.
    prefectures->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_VERIFY(form.ComboBox1->view()->isVisible());
    prefectures->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_VERIFY(!form.ComboBox1->view()->isVisible());
}

void MainWindowLayoutTest::everyWindow_carriesTheProgramIcon() {
    // Built only to create the about box and set AboutBox.
    Build(kSmallList);
    // The same five image sizes the main window carries.
    const QList<QSize> sizes{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {256, 256}};
    QCOMPARE(AboutBox->windowIcon().availableSizes(), sizes);
    QtMessagePresenter presenter;
    // The message box is checked while it is shown, then closed so the modal call returns.
    const QWidget* box = gui_testing::WhileModal(
        [&] { presenter.ShowMessage(0, u"本文", u"情報", MessageKind::Information); },
        [&](QWidget* shown) {
            QCOMPARE(shown->windowIcon().availableSizes(), sizes);
            shown->close();
        });
    QVERIFY(box != nullptr);
}

QTEST_MAIN(MainWindowLayoutTest)
#include "MainWindowLayoutTest.moc"
