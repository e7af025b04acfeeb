#include "ListAccessible.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QItemSelectionModel>

#include "ScreenReaders.h"

namespace {

// A screen reader reads a closed list's value as its text (Orca does), so the
// current item is given as read-only text of one line.
class ListAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit ListAccessible(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return List()->currentText();
        }
        return QAccessibleWidget::text(kind);
    }

    int childCount() const override { return List()->view() != nullptr ? 1 : 0; }

    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(List()->view()) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && child->object() == List()->view() ? 0 : -1;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override {
        if (name != showMenuAction() && name != pressAction()) {
            QAccessibleWidget::doAction(name);
        } else if (List()->view()->isVisible()) {
            List()->hidePopup();
        } else {
            List()->showPopup();
        }
    }

    // The text: the current item, never selected, the caret at its start.
    QString text(int startOffset, int endOffset) const override {
        return Item().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(Item().size()); }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int /*position*/) override {}
    int selectionCount() const override { return 0; }
    void selection(int /*selectionIndex*/, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = 0;
    }
    void addSelection(int /*startOffset*/, int /*endOffset*/) override {}
    void removeSelection(int /*selectionIndex*/) override {}
    void setSelection(int /*selectionIndex*/, int /*startOffset*/, int /*endOffset*/) override {}
    QRect characterRect(int /*offset*/) const override { return {}; }
    int offsetAtPoint(const QPoint& /*point*/) const override { return -1; }
    void scrollToSubstring(int /*startIndex*/, int /*endIndex*/) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = offset;
        *endOffset = offset;
        return {};
    }

  private:
    QComboBox* List() const { return static_cast<QComboBox*>(widget()); }
    QString Item() const { return List()->currentText(); }
};

// A closed list leaves its item list where it was when it last dropped down.
// The list with the focus has its current item selected there, where a
// screen reader looks for it; any other keeps none, so that nothing stale is
// read from it. Moving the current item of a list without the focus (the
// program refilling a list below the one the user steps through) would be
// announced as a move of the focus into that list.
void FollowCurrentItem(QComboBox* list, int index) {
    QAbstractItemView* view = list->view();
    if (list->hasFocus()) {
        view->setCurrentIndex(
            list->model()->index(index, list->modelColumn(), list->rootModelIndex()));
    } else if (view->selectionModel() != nullptr) {
        view->selectionModel()->clear();
    }
}

}  // namespace

void NameListForScreenReaders(QComboBox* list) {
    UseAccessibleInterface(list, new ListAccessible(list));
    QObject::connect(list, &QComboBox::currentIndexChanged, list,
                     [list](int index) { FollowCurrentItem(list, index); });
}
