#include "Unit1.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>

#include "FormSupport.h"
#include "Unit2.h"

TForm1* Form1 = nullptr;

namespace {

const AnsiString kNoItem = Ansi(u"（なし）\n");

// A context-menu item that shows an action's caption and enabled state and
// runs the action when chosen.
void MirrorAction(QAction* item, QAction* action) {
    auto follow = [item, action] {
        item->setText(action->text());
        item->setEnabled(action->isEnabled());
    };
    follow();
    QObject::connect(action, &QAction::changed, item, follow);
    QObject::connect(item, &QAction::triggered, action, &QAction::trigger);
}

// The edit actions work on whichever edit box has the focus.
template <typename Command>
void WithFocusedEditBox(Command command) {
    QWidget* focused = QApplication::focusWidget();
    if (auto* edit = qobject_cast<QLineEdit*>(focused)) {
        command(edit);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(focused)) {
        command(memo);
    }
}

bool HasSelection(const QLineEdit* box) {
    return box->hasSelectedText();
}
bool HasSelection(const QPlainTextEdit* box) {
    return box->textCursor().hasSelection();
}

bool ClipboardHoldsText() {
    return !QGuiApplication::clipboard()->text().isEmpty();
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent), PrevPrefIndex(0), PrevCityIndex(0), SearchProg(nullptr) {
    UseFormResources();
    setupUi(this);
    SetUpWindow();
    SetUpEditActions();
    ConnectHandlers();

    try {
        // The store only uses the handle as the owner of its message boxes, so
        // asking for it must not force the native window into being: 0 is fine.
        SearchProg = new SearchProgram(static_cast<WindowHandle>(internalWinId()));
        const AnsiString names = SearchProg->BuildPrefectureFiles();
        SetListText(ComboBox1, kNoItem + names);
        ComboBox1->setCurrentIndex(0);
    } catch (...) {
        // The window is not going to exist, so neither is its cache.
        FormDestroy();
        throw;
    }
}

TForm1::~TForm1() {
    FormDestroy();
}

void TForm1::SetUpWindow() {
    setFont(FormFont());
    Label5->setFont(FormFont());
    setWindowIcon(QIcon(QStringLiteral(":/icons/nupika.svg")));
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
    // The layout's positions inside the group box count from its outer edge,
    // with the frame line running through the middle of the title, so the
    // first radio button sits just below the line rather than on it.
    GroupBox1->setStyleSheet(QStringLiteral(
        "QGroupBox#GroupBox1 { border: 1px solid palette(mid); margin-top: 6px; }"
        "QGroupBox#GroupBox1::title { subcontrol-origin: margin; left: 8px; padding: 0 2px;"
        " background-color: palette(window); }"));
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    layout()->activate();
    CentreOnDesktop(this);

    // Codes are typed directly: no kana-kanji conversion in the lists or the code box.
    for (QWidget* box : {static_cast<QWidget*>(ComboBox1), static_cast<QWidget*>(ComboBox2),
                         static_cast<QWidget*>(ComboBox3), static_cast<QWidget*>(Edit1)}) {
        box->setAttribute(Qt::WA_InputMethodEnabled, false);
    }

    // The menu's shortcuts must win over the edit boxes' own Ctrl+A and Ctrl+E.
    Edit1->installEventFilter(this);
    Memo1->installEventFilter(this);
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
            [] { WithFocusedEditBox([](auto* box) { box->copy(); }); });
    connect(EditPaste1, &QAction::triggered, this,
            [] { WithFocusedEditBox([](auto* box) { box->paste(); }); });

    connect(Edit1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        ShowEditPopup(PopupMenu1, Edit1, Edit1->mapToGlobal(pos));
    });
    // A scroll area reports the position in its viewport's coordinates.
    connect(Memo1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        ShowEditPopup(PopupMenu2, Memo1, Memo1->viewport()->mapToGlobal(pos));
    });
}

void TForm1::ConnectHandlers() {
    // Radio buttons run their handler when they become checked, not on every click.
    connect(RadioButton1, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked) {
            RadioButton1Click();
        }
    });
    connect(RadioButton2, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked) {
            RadioButton2Click();
        }
    });
    // activated comes from the user alone, so the lists the handlers fill
    // themselves never run a handler.
    connect(ComboBox1, &QComboBox::activated, this, &TForm1::ComboBox1Change);
    connect(ComboBox2, &QComboBox::activated, this, &TForm1::ComboBox2Change);
    connect(ComboBox3, &QComboBox::activated, this, &TForm1::ComboBox3Change);
    connect(Edit1, &QLineEdit::textChanged, this, &TForm1::Edit1Change);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(ToolButton1, &QToolButton::clicked, this, &TForm1::Exit1Click);
    connect(ToolButton2, &QToolButton::clicked, this, &TForm1::About1Click);
    connect(Exit1, &QAction::triggered, this, &TForm1::Exit1Click);
    connect(About1, &QAction::triggered, this, &TForm1::About1Click);
    connect(Download1, &QAction::triggered, this, &TForm1::Download1Click);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        if (pressed == Exit1->shortcut() || pressed == About1->shortcut()) {
            // Kept from the box and left unaccepted: the menu's shortcut fires.
            event->ignore();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::ShowEditPopup(QMenu* menu, QWidget* box, const QPoint& globalPos) {
    box->setFocus(Qt::PopupFocusReason);
    UpdateEditActions();
    menu->popup(globalPos);
}

// The edit actions are only offered through the context menus, so their state
// is worked out when one of those opens.
void TForm1::UpdateEditActions() {
    bool canCopy = false;
    bool canPaste = false;
    WithFocusedEditBox([&](auto* box) {
        canCopy = HasSelection(box);
        canPaste = !box->isReadOnly() && ClipboardHoldsText();
    });
    EditCopy1->setEnabled(canCopy);
    EditPaste1->setEnabled(canPaste);
}

void TForm1::RadioButton1Click() {}

void TForm1::RadioButton2Click() {}

void TForm1::ComboBox1Change() {}

void TForm1::ComboBox2Change() {}

void TForm1::ComboBox3Change() {}

void TForm1::Edit1Change() {}

void TForm1::Button1Click() {}

void TForm1::Button2Click() {}

void TForm1::Exit1Click() {
    Application->Terminate();
}

void TForm1::About1Click() {
    AboutBox->exec();
}

void TForm1::Download1Click() {}

void TForm1::FormDestroy() {
    if (SearchProg != nullptr) {
        delete SearchProg;
    }
}
