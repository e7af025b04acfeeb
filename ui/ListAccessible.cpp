#include "ListAccessible.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>

namespace {

class ListAccessible : public QAccessibleWidget {
  public:
    explicit ListAccessible(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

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

  private:
    QComboBox* List() const { return static_cast<QComboBox*>(widget()); }
};

}  // namespace

void NameListForScreenReaders(QComboBox* list) {
    // Qt keeps one interface per object, made on first demand (the items the
    // form puts in may have made it already): ours takes its place.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(list)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
    QAccessible::registerAccessibleInterface(new ListAccessible(list));

    // A closed list leaves its item list where it was when it last dropped
    // down; a screen reader reads the current item there.
    QObject::connect(list, &QComboBox::currentIndexChanged, list, [list](int index) {
        list->view()->setCurrentIndex(
            list->model()->index(index, list->modelColumn(), list->rootModelIndex()));
    });
}
