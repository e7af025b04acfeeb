#include "Unit1.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>
#include <array>
#include <utility>

#include "EditActions.h"
#include "FormSupport.h"
#include "ListAccessible.h"
#include "ScreenReaders.h"
#include "SearchWindow.h"
#include "Unit2.h"
#include "platform/Exceptions.h"
#include "postal/AddressSearch.h"
#include "postal/CodeForm.h"

TForm1* Form1 = nullptr;

namespace {

// A list's placeholder item, alone or followed by the store's names.
constexpr std::u16string_view kPlaceholder = u"（なし）";
constexpr std::size_t kCodeDigits = 7;

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent), PrevPrefIndex(0), PrevCityIndex(0) {
    UseFormResources();
    setupUi(this);
    SetUpWindow();
    SetUpEditActions();
    ConnectHandlers();

    try {
        // The store only uses the handle as the owner of its message boxes, so
        // asking for it must not force the native window into being: 0 is fine.
        SearchProg = std::make_unique<SearchProgram>(static_cast<WindowHandle>(internalWinId()));
        FillList(ComboBox1, SearchProg->BuildPrefectureFiles());
    } catch (...) {
        // The window is not going to exist, so neither is its cache.
        FormDestroy();
        throw;
    }
}

TForm1::~TForm1() {
    // The focus moves while the widgets are taken down, after this part of
    // the window is gone.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    FormDestroy();
}

void TForm1::SetUpWindow() {
    // Menus, context menus, drop-down lists, tooltips and message boxes are
    // windows of their own, and so are styled controls as far as fonts go:
    // they take the application's font, not this window's.
    QApplication::setFont(FormFont());
    // The layout's positions inside the group box count from its outer edge,
    // with the frame line running through the middle of the title, so the
    // first radio button sits just below the line rather than on it. The
    // title's text starts 8 px in (the style draws it 2 px inside the
    // title's box), and the line breaks off under the title alone.
    // Some styles drop a list down as a menu as tall as the screen, with no
    // scroll bar; the plain list popup keeps to 20 items and shows a scroll
    // bar when there are more. A list makes its popup once, as the style
    // then says, and a font change (just below) makes it: the sheet that
    // asks for the plain popup comes first, and is the group box's, which
    // reaches the lists inside it anyway.
    // The result box draws its frame as a border: at scales such as 1.25
    // and 1.5 the style's own frame line falls under the box's scroll bars,
    // and its right and bottom edges vanish.
    GroupBox1->setStyleSheet(QStringLiteral(
        "QGroupBox#GroupBox1 { border: 1px solid palette(mid); margin-top: 6px; }"
        "QGroupBox#GroupBox1::title { subcontrol-origin: margin; left: 6px; padding: 0;"
        " background-color: palette(window); }"
        "QComboBox { combobox-popup: 0; }"
        "QPlainTextEdit#Memo1 { border: 1px solid palette(mid); }"));
    setFont(FormFont());
    Label5->setFont(FormFont());
    // The result box's border rule makes it a styled control too.
    Memo1->setFont(FormFont());
    Edit1->setFont(CodeBoxFont());
    // Every window of the program carries its icon: the About box and the
    // message boxes too.
    QApplication::setWindowIcon(ApplicationIcon());
    setWindowIcon(ApplicationIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    // The client area below the menu bar is fixed; the window takes whatever
    // height the menu bar needs on top of it and cannot be resized.
    centralwidget->setFixedSize(616, 466);
    // Toolbar buttons of 24 x 22 side by side, the first 8 px from the left
    // edge. The toolbar's layout takes its margins from the style, so the
    // style is told to leave none, and a blank item makes the 8 px.
    ToolBar1->setStyleSheet(
        QStringLiteral("QToolBar { border: 0; margin: 0; padding: 0; spacing: 0; }"));
    auto* leftEdge = new QWidget(ToolBar1);
    leftEdge->setFixedSize(8, 22);
    ToolBar1->insertWidget(ToolBar1->actions().constFirst(), leftEdge);
    ToolButton1->setFixedSize(24, 22);
    ToolButton2->setFixedSize(24, 22);
    ToolButton3->setFixedSize(24, 22);
    // A toolbar draws its buttons' images at its own icon size, not theirs.
    ToolBar1->setIconSize(QSize(16, 16));
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    layout()->activate();
    CentreOnDesktop(this);

    // Codes are typed directly: no kana-kanji conversion in the lists or the code box.
    for (QWidget* box : {static_cast<QWidget*>(ComboBox1), static_cast<QWidget*>(ComboBox2),
                         static_cast<QWidget*>(ComboBox3), static_cast<QWidget*>(Edit1)}) {
        box->setAttribute(Qt::WA_InputMethodEnabled, false);
    }
    for (QComboBox* list : {ComboBox1, ComboBox2, ComboBox3}) {
        NameListForScreenReaders(list);
    }
    ShowAsDividingLine(Bevel1);
    GiveMenuItemsTheirShortcuts();
    OpenWithF10(MainMenu1);

    // The menu's shortcuts must win over the edit boxes' own Ctrl+A and Ctrl+E,
    // the result box's own copy keys copy as the copy button does, and the
    // mode buttons' arrow keys leave the focus where the mode handlers put it.
    Edit1->installEventFilter(this);
    Memo1->installEventFilter(this);
    RadioButton1->installEventFilter(this);
    RadioButton2->installEventFilter(this);
    // Return and the keypad's Enter press the focused push button.
    Button1->installEventFilter(this);
    Button2->installEventFilter(this);
}

void TForm1::SetUpEditActions() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(PopupPaste1);
    MirrorAction(PopupPaste1, EditPaste1);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    PopupMenu2->addAction(PopupCopy1);
    MirrorAction(PopupCopy1, EditCopy1);

    connect(EditCopy1, &QAction::triggered, this,
            [] { WithFocusedEditBox([](auto* box) { CopySelection(box); }); });
    connect(EditPaste1, &QAction::triggered, this, [this] {
        if (QApplication::focusWidget() == Edit1) {
            PasteCode(QClipboard::Clipboard);
        } else {
            WithFocusedEditBox([](auto* box) { box->paste(); });
        }
    });

    connect(Edit1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        ShowEditPopup(PopupMenu1, Edit1, Edit1->mapToGlobal(pos));
    });
    // A scroll area reports the position in its viewport's coordinates.
    connect(Memo1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        ShowEditPopup(PopupMenu2, Memo1, Memo1->viewport()->mapToGlobal(pos));
    });
}

void TForm1::ConnectHandlers() {
    KeepCheckedModeTabStop();
    connect(qApp, &QApplication::focusChanged, this, &TForm1::KeepCheckedModeTabStop);
    connect(RadioButton1, &QRadioButton::toggled, this, &TForm1::KeepCheckedModeTabStop);
    // Radio buttons run their handler when they become checked, not on every click.
    connect(RadioButton1, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked) {
            Guarded(this, &TForm1::RadioButton1Click)();
        }
    });
    connect(RadioButton2, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked) {
            Guarded(this, &TForm1::RadioButton2Click)();
        }
    });
    // activated comes from the user alone, so the lists the handlers fill
    // themselves never run a handler.
    connect(ComboBox1, &QComboBox::activated, this, Guarded(this, &TForm1::ComboBox1Change));
    connect(ComboBox2, &QComboBox::activated, this, Guarded(this, &TForm1::ComboBox2Change));
    connect(ComboBox3, &QComboBox::activated, this, Guarded(this, &TForm1::ComboBox3Change));
    connect(Edit1, &QLineEdit::textChanged, this, Guarded(this, &TForm1::Edit1Change));
    connect(Button1, &QPushButton::clicked, this, Guarded(this, &TForm1::Button1Click));
    connect(Button2, &QPushButton::clicked, this, Guarded(this, &TForm1::Button2Click));
    connect(ToolButton1, &QToolButton::clicked, this, Guarded(this, &TForm1::Exit1Click));
    connect(ToolButton2, &QToolButton::clicked, this, Guarded(this, &TForm1::About1Click));
    connect(ToolButton3, &QToolButton::clicked, this, Guarded(this, &TForm1::Find1Click));
    connect(Exit1, &QAction::triggered, this, Guarded(this, &TForm1::Exit1Click));
    connect(About1, &QAction::triggered, this, Guarded(this, &TForm1::About1Click));
    connect(Download1, &QAction::triggered, this, Guarded(this, &TForm1::Download1Click));
    connect(Find1, &QAction::triggered, this, Guarded(this, &TForm1::Find1Click));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        if (pressed == Exit1->shortcut() || pressed == About1->shortcut() ||
            pressed == Find1->shortcut()) {
            // Kept from the box and left unaccepted: the menu's shortcut fires.
            event->ignore();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (watched == RadioButton1 || watched == RadioButton2) {
            return ModeButtonKey(watched, event);
        }
        if (watched == Memo1 && key->matches(QKeySequence::Copy)) {
            CopySelection(Memo1);
            return true;
        }
        if (watched == Edit1 && key->matches(QKeySequence::Paste)) {
            PasteCode(QClipboard::Clipboard);
            return true;
        }
        if ((watched == Button1 || watched == Button2) && IsEnterKey(*key)) {
            static_cast<QPushButton*>(watched)->click();
            return true;
        }
        if ((watched == Edit1 || watched == Memo1) && IsContextMenuKey(*key)) {
            ShowKeyboardContextMenu(static_cast<QWidget*>(watched));
            return true;
        }
    }
    // The middle button pastes the primary selection where it is let go.
    if (watched == Edit1 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton &&
        QGuiApplication::clipboard()->supportsSelection()) {
        Edit1->deselect();
        PasteCode(QClipboard::Selection);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// A code pasted as people write it ("452-0961", "〒452-0961", full-width
// digits, a copied line with its break) goes in as its seven digits; any
// other text goes in as it stands, cut to the box's length.
void TForm1::PasteCode(QClipboard::Mode mode) {
    const QString pasted = QGuiApplication::clipboard()->text(mode);
    const auto code = NormalizePastedCode(pasted.toStdU16String());
    Edit1->insert(code ? QString::fromStdString(*code) : pasted);
}

// Qt's arrow keys on a mode button check the other button, whose handler
// moves the focus to the list or code box of its mode, and then put the focus
// on that other button after all, where digits typed next go nowhere and the
// next arrow key switches back. The handler's move is made again to win.
bool TForm1::ModeButtonKey(QObject* button, QEvent* event) {
    modeFocus_ = nullptr;
    button->event(event);
    if (modeFocus_ != nullptr) {
        modeFocus_->setFocus(Qt::OtherFocusReason);
    }
    // An ignored key still goes on to the group box, as it would have.
    return true;
}

void TForm1::MoveModeFocus(QWidget* box) {
    box->setFocus();
    modeFocus_ = box;
}

// Qt makes whichever mode button last took the focus the Tab stop, even one
// that a press let go outside left unchecked, and then Tab never reaches the
// checked one. The unchecked one still takes the focus from a click.
void TForm1::KeepCheckedModeTabStop() {
    for (QRadioButton* button : {RadioButton1, RadioButton2}) {
        button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void TForm1::ShowEditPopup(QMenu* menu, QWidget* box, const QPoint& globalPos) {
    box->setFocus(Qt::PopupFocusReason);
    UpdateEditActions(EditCopy1, EditPaste1);
    menu->popup(globalPos);
}

void TForm1::RadioButton1Click() {
    Label1->setEnabled(true);
    ComboBox1->setEnabled(true);
    MoveModeFocus(ComboBox1);
    Label4->setEnabled(false);
    // Emptying a box that held text runs Edit1Change; the steps below set
    // what it sets anyway.
    Edit1->setText(QString());
    Edit1->setEnabled(false);
    Label5->setEnabled(false);
    Button1->setEnabled(false);
    CloseResult();
}

void TForm1::RadioButton2Click() {
    PrevPrefIndex = 0;
    PrevCityIndex = 0;
    // The city and town lists keep their items: they are rebuilt when a
    // prefecture is next chosen.
    for (auto [label, list] : {std::pair{Label1, ComboBox1}, std::pair{Label2, ComboBox2},
                               std::pair{Label3, ComboBox3}}) {
        label->setEnabled(false);
        list->setCurrentIndex(0);
        list->setEnabled(false);
    }
    Label4->setEnabled(true);
    Edit1->setEnabled(true);
    MoveModeFocus(Edit1);
    Label5->setEnabled(true);
    Button1->setEnabled(false);
    CloseResult();
}

void TForm1::ComboBox1Change() {
    // The same prefecture chosen again: the lists below and the result stand.
    if (ComboBox1->currentIndex() == PrevPrefIndex) {
        return;
    }
    PrevCityIndex = 0;
    CloseList(Label2, ComboBox2);
    // Loading the prefecture's cities also loads it into the store, where the
    // town and code lookups look for it.
    OpenNextList(ComboBox1, PrevPrefIndex, Label2, ComboBox2, &SearchProgram::GetCities);
}

void TForm1::ComboBox2Change() {
    if (ComboBox2->currentIndex() == PrevCityIndex) {
        return;
    }
    OpenNextList(ComboBox2, PrevCityIndex, Label3, ComboBox3, &SearchProgram::GetTowns);
}

void TForm1::ComboBox3Change() {
    Button1->setEnabled(ComboBox3->currentIndex() != 0);
    CloseResult();
}

void TForm1::Edit1Change() {
    // Only the first seven bytes of the 932 form decide. The copy is cut to
    // the buffer: seven pasted double-byte characters are 14 bytes.
    std::array<char, 12> code{};
    const AnsiString text = ToAnsi(Edit1->text());
    text.copy(code.data(), code.size() - 1);
    CloseResult();
    // A shorter text ends in the buffer's zero bytes, which are no digits.
    Button1->setEnabled(std::all_of(code.begin(), code.begin() + kCodeDigits,
                                    [](char byte) { return byte >= '0' && byte <= '9'; }));
}

void TForm1::Button1Click() {
    AnsiString result;
    if (RadioButton1->isChecked()) {
        // The store answers from the prefecture that choosing it loaded.
        result = SearchProg->GetPostalCode(ToAnsi(ComboBox2->currentText()),
                                           ToAnsi(ComboBox3->currentText()));
    } else {
        result = SearchProg->GetAddresses(ToAnsi(Edit1->text()));
    }
    // Disabling the focused search button would hand the focus on along the
    // tab chain to the checked mode button, where the next arrow key would
    // switch modes and wipe the result. It goes to the result box, where Tab
    // would go next, before the button is disabled and before the result is
    // in, as a screen reader needs it.
    Label6->setEnabled(true);
    Memo1->setEnabled(true);
    FocusBeforeText(Button1, Memo1);
    Button1->setEnabled(false);
    Memo1->setPlainText(result == NoResult()
                            ? QStringLiteral("該当するデータが見つかりませんでした！")
                            : ToQString(result));
    Button2->setEnabled(true);
}

void TForm1::Button2Click() {
    PutOnClipboard(Memo1->toPlainText());
    MessageBeep(MB_ICONERROR);
    ShowMessageDialog(u"検索結果をテキストデータとして任意の箇所に貼り付けられます！",
                      MessageKind::Information);
}

void TForm1::Exit1Click() {
    Application->Terminate();
}

void TForm1::About1Click() {
    AboutBox->exec();
}

void TForm1::Download1Click() {
    if (OpenLatestVersionLink()) {
        return;
    }
    // One report for every failure, with no word on which it was.
    MessageBeep(MB_ICONERROR);
    ShowMessageDialog(u"エラーが発生したため、処理を中止します！", MessageKind::Error);
}

void TForm1::Find1Click() {
    if (Search == nullptr) {
        std::unique_ptr<const AddressSearch> index = BuildSearchIndex();
        if (index == nullptr) {
            return;
        }
        Search = new SearchWindow(std::move(index), this);
        connect(Search, &SearchWindow::CodeChosen, this, Guarded(this, &TForm1::ShowCode));
    }
    Search->ShowBeside();
}

std::unique_ptr<const AddressSearch> TForm1::BuildSearchIndex() {
    std::u16string reason;
    {
        // It reads the whole list once more: a moment on the national list.
        const WaitCursor wait;
        try {
            return std::make_unique<const AddressSearch>(SearchProg->AllRecords);
        } catch (const Exception& e) {
            reason = e.Message();
        } catch (const std::bad_alloc&) {
            reason =
                u"メモリーが足りません。"
                u"ほかのアプリケーションを終了してから、もう一度開いてください";
        }
    }
    // The rest of the program goes on as before; only the search stays shut.
    MessageBeep(MB_ICONERROR);
    ShowMessageDialog(u"住所の一部から探す画面を開けません。\n" + reason, MessageKind::Error);
    return nullptr;
}

void TForm1::ShowCode(const QString& code) {
    // As the user would: code mode, the code typed, 検索 pressed. The focus
    // is in the search window, so nothing here is heard until this window is
    // active again, with the result box focused and its text in.
    RadioButton2->setChecked(true);
    Edit1->setText(code);
    // The code box is not where the focus goes: the result box names the
    // code to a screen reader, until the result goes.
    Memo1->setAccessibleDescription(QStringLiteral("郵便番号 %1 の住所").arg(code));
    Button1->setFocus();
    Button1Click();
    Memo1->setFocus();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void TForm1::CloseList(QLabel* label, QComboBox* list) {
    label->setEnabled(false);
    SetListText(list, Ansi(kPlaceholder));
    list->setCurrentIndex(0);
    list->setEnabled(false);
}

void TForm1::OpenNextList(QComboBox* list, int& prevIndex, QLabel* nextLabel, QComboBox* next,
                          AnsiString (SearchProgram::*lookup)(AnsiString)) {
    CloseList(Label3, ComboBox3);
    Button1->setEnabled(false);
    CloseResult();
    if (list->currentIndex() == 0) {
        prevIndex = 0;
        return;
    }
    FillList(next, ((*SearchProg).*lookup)(ToAnsi(list->currentText())));
    prevIndex = list->currentIndex();
    nextLabel->setEnabled(true);
    next->setEnabled(true);
}

void TForm1::FillList(QComboBox* list, const AnsiString& names) {
    SetListText(list, Ansi(kPlaceholder) + "\n" + names);
    list->setCurrentIndex(0);
}

void TForm1::CloseResult() {
    Memo1->setAccessibleDescription(QString());
    Label6->setEnabled(false);
    Memo1->setPlainText(QString());
    Memo1->setEnabled(false);
    Button2->setEnabled(false);
}

void TForm1::FormDestroy() {
    // Deleting the store removes the cache; a second call finds none.
    SearchProg.reset();
}
