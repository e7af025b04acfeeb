/*
 * Context-menu helpers for the window's text boxes. MirrorAction keeps a menu item in step with an
 * action, and UpdateEditActions enables copy and paste for whichever box has the focus. Copying
 * from a plain-text box goes through PutOnClipboard, which turns each line feed into CR LF. The
 * keyboard path sends a keyboard context-menu event at the text cursor.
 */
#include "EditActions.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTextDocumentFragment>

namespace {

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

void MirrorAction(QAction* item, QAction* action) {
    auto follow = [item, action] {
        item->setText(action->text());
        item->setEnabled(action->isEnabled());
    };
    follow();
    // Later changes to the action's caption or state are copied over; the connection ends when the
    // item is destroyed.
    QObject::connect(action, &QAction::changed, item, follow);
    QObject::connect(item, &QAction::triggered, action, &QAction::trigger);
}

void PutOnClipboard(QString text) {
    // "a\nb" becomes "a\r\nb".
    text.replace(u'\n', QStringLiteral("\r\n"));
    QGuiApplication::clipboard()->setText(text);
}

void CopySelection(QLineEdit* box) {
    box->copy();
}
void CopySelection(QPlainTextEdit* box) {
    PutOnClipboard(box->textCursor().selection().toPlainText());
}

void UpdateEditActions(QAction* copy, QAction* paste) {
    bool canCopy = false;
    bool canPaste = false;
    // With no edit box in focus, both stay disabled.
    WithFocusedEditBox([&](auto* box) {
        canCopy = HasSelection(box);
        // Paste needs a writable box and non-empty text on the clipboard.
        canPaste = !box->isReadOnly() && ClipboardHoldsText();
    });
    copy->setEnabled(canCopy);
    paste->setEnabled(canPaste);
}

bool IsContextMenuKey(const QKeyEvent& key) {
    return key.key() == Qt::Key_F10 && key.modifiers() == Qt::ShiftModifier;
}

void ShowKeyboardContextMenu(QWidget* box) {
    // The text cursor's rectangle, in the box's own coordinates, also mapped to the screen for the
    // event.
    const QPoint pos = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, pos, box->mapToGlobal(pos));
    QCoreApplication::sendEvent(box, &menuEvent);
}
