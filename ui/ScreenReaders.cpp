#include "ScreenReaders.h"

#include <QAccessibleWidget>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QStyle>
#include <QWindow>

namespace {

class DividingLineAccessible : public QAccessibleWidget {
  public:
    explicit DividingLineAccessible(QFrame* line)
        : QAccessibleWidget(line, QAccessible::Separator) {}

    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? QString() : QAccessibleWidget::text(kind);
    }

    // Shown to the eye only: a screen reader reviewing the window passes it.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
};

// A key sequence's first key in the accelerator form of the accessibility
// bus ("<Control>e"), which screen readers turn into what they say.
QString AcceleratorOf(const QKeySequence& sequence) {
    if (sequence.isEmpty()) {
        return {};
    }
    const QKeyCombination key = sequence[0];
    QString accelerator;
    const Qt::KeyboardModifiers modifiers = key.keyboardModifiers();
    if (modifiers & Qt::ControlModifier) {
        accelerator += QStringLiteral("<Control>");
    }
    if (modifiers & Qt::AltModifier) {
        accelerator += QStringLiteral("<Alt>");
    }
    if (modifiers & Qt::ShiftModifier) {
        accelerator += QStringLiteral("<Shift>");
    }
    if (modifiers & Qt::MetaModifier) {
        accelerator += QStringLiteral("<Super>");
    }
    const QString name = QKeySequence(key.key()).toString(QKeySequence::PortableText);
    return accelerator + (name.size() == 1 ? name.toLower() : name);
}

// The letter after "&" in a caption, the item's access key.
QString AccessKeyOf(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) == u'&') {
            if (caption.at(i + 1) != u'&') {
                return caption.at(i + 1).toLower();
            }
            ++i;
        }
    }
    return {};
}

// A caption as read: "終了(&X)" is "終了(X)", "&&" is "&".
QString WithoutAmpersands(const QString& caption) {
    QString read;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == u'&' && i + 1 < caption.size()) {
            ++i;
        }
        read += caption.at(i);
    }
    return read;
}

// An item of a menu or of the menu bar, as Qt's own shows it, except that its
// key binding is "access key;;accelerator", the form that screen readers
// read the shortcut from.
class MenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    MenuItemAccessible(QWidget* owner, QAction* action) : owner_(owner), action_(action) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    bool isValid() const override { return !action_.isNull() && !owner_.isNull(); }
    QObject* object() const override { return action_; }
    QWindow* window() const override {
        return owner_ != nullptr ? owner_->window()->windowHandle() : nullptr;
    }

    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(owner_);
    }
    int childCount() const override { return action_->menu() != nullptr ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && action_->menu() != nullptr
                   ? QAccessible::queryAccessibleInterface(action_->menu())
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && action_->menu() != nullptr && child->object() == action_->menu()
                   ? 0
                   : -1;
    }
    QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }

    QRect rect() const override {
        if (auto* bar = qobject_cast<QMenuBar*>(owner_)) {
            return bar->actionGeometry(action_).translated(bar->mapToGlobal(QPoint(0, 0)));
        }
        if (auto* menu = qobject_cast<QMenu*>(owner_)) {
            return menu->actionGeometry(action_).translated(menu->mapToGlobal(QPoint(0, 0)));
        }
        return {};
    }
    QAccessible::Role role() const override {
        return action_->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!owner_->isVisible() || !action_->isVisible()) {
            state.invisible = true;
        }
        state.focusable = !action_->isSeparator();
        state.focused = ActiveAction() == action_;
        state.hotTracked = owner_->style()->styleHint(QStyle::SH_Menu_MouseTracking) != 0;
        state.disabled = action_->isSeparator() || !action_->isEnabled();
        state.checkable = action_->isCheckable();
        state.checked = action_->isChecked();
        return state;
    }
    QString text(QAccessible::Text kind) const override {
        switch (kind) {
            case QAccessible::Name:
                return WithoutAmpersands(action_->text());
            case QAccessible::Accelerator:
                return action_->shortcut().isEmpty()
                           ? AccessKeyOf(action_->text())
                           : action_->shortcut().toString(QKeySequence::NativeText);
            default:
                return {};
        }
    }
    void setText(QAccessible::Text kind, const QString& text) override {
        if (kind == QAccessible::Name) {
            action_->setText(text);
        }
    }

    QStringList actionNames() const override {
        if (action_->isSeparator()) {
            return {};
        }
        return {action_->menu() != nullptr ? showMenuAction() : pressAction()};
    }
    void doAction(const QString& name) override {
        if (!action_->isEnabled()) {
            return;
        }
        if (name == pressAction()) {
            action_->trigger();
        } else if (name == showMenuAction()) {
            if (action_->menu() != nullptr && action_->menu()->isVisible()) {
                action_->menu()->hide();
            } else if (auto* bar = qobject_cast<QMenuBar*>(owner_)) {
                bar->setActiveAction(action_);
            } else if (auto* menu = qobject_cast<QMenu*>(owner_)) {
                menu->setActiveAction(action_);
            }
        }
    }
    QStringList keyBindingsForAction(const QString& /*name*/) const override {
        return {AccessKeyOf(action_->text()), QString(), AcceleratorOf(action_->shortcut())};
    }

  private:
    QAction* ActiveAction() const {
        if (auto* bar = qobject_cast<QMenuBar*>(owner_)) {
            return bar->activeAction();
        }
        if (auto* menu = qobject_cast<QMenu*>(owner_)) {
            return menu->activeAction();
        }
        return nullptr;
    }

    QPointer<QWidget> owner_;
    QPointer<QAction> action_;
};

// Qt asks the factories for an action's interface when a menu or the menu
// bar reads its items: an action that one of them holds gets ours.
QAccessibleInterface* MenuItemFactory(const QString& className, QObject* object) {
    auto* action = qobject_cast<QAction*>(object);
    if (action == nullptr || className != QStringLiteral("QAction")) {
        return nullptr;
    }
    for (QObject* holder : action->associatedObjects()) {
        if (qobject_cast<QMenu*>(holder) != nullptr || qobject_cast<QMenuBar*>(holder) != nullptr) {
            return new MenuItemAccessible(static_cast<QWidget*>(holder), action);
        }
    }
    return nullptr;
}

}  // namespace

void UseAccessibleInterface(QObject* object, QAccessibleInterface* ours) {
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(object)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
    QAccessible::registerAccessibleInterface(ours);
}

void ShowAsDividingLine(QFrame* line) {
    UseAccessibleInterface(line, new DividingLineAccessible(line));
}

void GiveMenuItemsTheirShortcuts() {
    static const bool installed = [] {
        QAccessible::installFactory(MenuItemFactory);
        return true;
    }();
    (void)installed;
}

namespace {

// Left and Right in an open menu open the next menu of the bar, as F10 opens
// the first: with none of its items chosen, so that a screen reader says
// which menu it is. Qt would choose its first item and then give the focus
// back to the window's control below the menus, where a screen reader
// follows it, and the new menu would go unheard.
class MenuBarKeys : public QObject {
  public:
    explicit MenuBarKeys(QMenuBar* bar) : QObject(bar), bar_(bar) { bar->installEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != bar_ || event->type() != QEvent::KeyPress) {
            return false;
        }
        const int key = static_cast<QKeyEvent*>(event)->key();
        QAction* open = bar_->activeAction();
        if ((key != Qt::Key_Left && key != Qt::Key_Right) || open == nullptr ||
            open->menu() == nullptr || !open->menu()->isVisible()) {
            return false;
        }
        const bool forward = (key == Qt::Key_Right) != bar_->isRightToLeft();
        if (QAction* next = NextMenu(open, forward ? 1 : -1)) {
            // Closed first: the bar that switches menus itself hands the focus
            // back to the window once the next menu is open.
            open->menu()->hide();
            bar_->setActiveAction(next);
        }
        return true;
    }

  private:
    // The menu `step` places on from `from`, round the bar.
    QAction* NextMenu(QAction* from, qsizetype step) const {
        const QList<QAction*> menus = bar_->actions();
        const qsizetype count = menus.size();
        qsizetype at = menus.indexOf(from);
        for (qsizetype tried = 0; tried < count; ++tried) {
            at = (at + step + count) % count;
            QAction* menu = menus.at(at);
            if (menu->menu() != nullptr && menu->isVisible() && menu->isEnabled()) {
                return menu;
            }
        }
        return nullptr;
    }

    QMenuBar* bar_;
};

}  // namespace

void OpenWithF10(QMenuBar* bar) {
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), bar->window());
    QObject::connect(f10, &QShortcut::activated, bar, [bar] {
        const QList<QAction*> menus = bar->actions();
        if (!menus.isEmpty()) {
            bar->setActiveAction(menus.constFirst());
        }
    });
    new MenuBarKeys(bar);
}

void FocusBeforeText(QWidget* from, QWidget* to) {
    if (from->hasFocus()) {
        to->setFocus(Qt::TabFocusReason);
    }
}
