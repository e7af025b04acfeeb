#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>

class QAction;
class QKeyEvent;

// The edit commands of the window's two text boxes: copy and paste through
// the context menus and the keys that ask for those menus.

// A context-menu item that shows an action's caption and enabled state and
// runs the action when chosen.
void MirrorAction(QAction* item, QAction* action);

// Lines of the result box are kept apart by "\n"; pasted elsewhere they want
// "\r\n", whichever way the text reaches the clipboard.
void PutOnClipboard(QString text);

void CopySelection(QLineEdit* box);
void CopySelection(QPlainTextEdit* box);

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

// The edit actions are only offered through the context menus, so their state
// is worked out, for the focused box, when one of those opens.
void UpdateEditActions(QAction* copy, QAction* paste);

// Shift+F10, the other key that asks for a context menu.
bool IsContextMenuKey(const QKeyEvent& key);

// What the Menu key does: the box's context menu at its text cursor.
void ShowKeyboardContextMenu(QWidget* box);
