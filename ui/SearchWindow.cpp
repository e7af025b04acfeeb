#include "SearchWindow.h"

#include <QAbstractListModel>
#include <QAccessible>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QScreen>
#include <QShortcut>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "FormSupport.h"

// The rows of the last search, as the list shows them: the code, a
// full-width space, and the address. The first row carries the count for
// screen readers, which read a row's description with it as the list takes
// the focus, and not the list's own.
class MatchModel : public QAbstractListModel {
  public:
    explicit MatchModel(QObject* parent) : QAbstractListModel(parent) {}

    // The list is told of a new search as one change, whatever its size.
    void SetRows(std::vector<AddressSearch::Row> rows, const QString& count) {
        beginResetModel();
        rows_ = std::move(rows);
        count_ = count;
        endResetModel();
    }

    QString Code(int row) const {
        return QString::fromStdString(rows_.at(static_cast<std::size_t>(row)).code);
    }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (index.parent().isValid() || index.row() < 0 ||
            static_cast<std::size_t>(index.row()) >= rows_.size()) {
            return {};
        }
        if (role == Qt::AccessibleDescriptionRole && index.row() == 0) {
            return count_;
        }
        if (role != Qt::DisplayRole) {
            return {};
        }
        const AddressSearch::Row& row = rows_[static_cast<std::size_t>(index.row())];
        return QString::fromStdString(row.code) + u'　' + QString::fromStdString(row.address);
    }

  private:
    std::vector<AddressSearch::Row> rows_;
    QString count_;
};

namespace {

// Told with the count, for whoever reaches the list without seeing it.
const QString kListGuidance = QStringLiteral(
    "Enter キーで、選んだ郵便番号の住所をメイン画面に表示します。"
    "上矢印キーで先頭から入力欄に戻ります");

}  // namespace

SearchWindow::SearchWindow(std::unique_ptr<const AddressSearch> index, QWidget* main)
    : QDialog(main), index_(std::move(index)), matches_(new MatchModel(this)) {
    UseFormResources();
    setupUi(this);
    setFont(FormFont());
    setWindowIcon(ApplicationIcon());
    MatchList->setModel(matches_);
    // Written addresses are typed with kana-kanji conversion, unlike codes.
    PartEdit->setAttribute(Qt::WA_InputMethodEnabled, true);
    ShowCount(0, 0);

    connect(PartEdit, &QLineEdit::textChanged, this, Guarded(this, &SearchWindow::PartEditChange));
    connect(MatchList, &QAbstractItemView::doubleClicked, this,
            Guarded(this, &SearchWindow::ChooseRow));
    PartEdit->installEventFilter(this);
    MatchList->installEventFilter(this);
    // Ctrl+F here too: back to the box, its text selected for a new search.
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(find, &QShortcut::activated, this, &SearchWindow::ShowBeside);
}

SearchWindow::~SearchWindow() = default;

void SearchWindow::ShowBeside() {
    if (!placed_) {
        placed_ = true;
        QWidget* mainWindow = parentWidget();
        const QScreen* screen = mainWindow != nullptr ? mainWindow->screen() : nullptr;
        if (screen != nullptr) {
            // The frame's own size is known once it is shown; the main window's
            // is the best guess until then.
            const QSize frame = mainWindow->frameGeometry().size() - mainWindow->size();
            // As tall as the main window, so that the two line up.
            const QSize wanted(width(), std::max(height(), mainWindow->height()));
            const QRect placed =
                BesideWindow(mainWindow->frameGeometry(), wanted + frame,
                             minimumWidth() + frame.width(), screen->availableGeometry());
            resize(placed.size() - frame);
            move(placed.topLeft());
        }
    }
    show();
    raise();
    activateWindow();
    PartEdit->setFocus(Qt::ActiveWindowFocusReason);
    PartEdit->selectAll();
}

void SearchWindow::reject() {
    QDialog::reject();
    if (QWidget* mainWindow = parentWidget()) {
        mainWindow->activateWindow();
    }
}

bool SearchWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::InputMethod && watched == PartEdit) {
        // The box takes it first: a committed text changes the box's text,
        // a composed one only what it shows. Either way the list follows.
        composing_ = static_cast<QInputMethodEvent*>(event)->preeditString();
        PartEdit->event(event);
        PartEditChange();
        return true;
    }
    if (event->type() == QEvent::FocusIn && watched == MatchList) {
        // The first row is current as the list takes the focus, never before:
        // a screen reader would take a current row moving in a list without
        // the focus for a move of the focus.
        if (!MatchList->currentIndex().isValid() && matches_->rowCount({}) > 0) {
            MatchList->setCurrentIndex(matches_->index(0));
        }
        // Qt tells screen readers of the list taking the focus once this
        // event is through, after the row: the row is told of again then,
        // or the list alone is read.
        QMetaObject::invokeMethod(this, &SearchWindow::TellCurrentRow, Qt::QueuedConnection);
        return false;
    }
    if (event->type() != QEvent::KeyPress) {
        return QDialog::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (watched == PartEdit) {
        if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_PageDown) &&
            matches_->rowCount({}) > 0) {
            EnterList();
            return true;
        }
        if (IsEnterKey(*key)) {
            // The first match, or the row last chosen in the list.
            const QModelIndex current = MatchList->currentIndex();
            ChooseRow(current.isValid() ? current : matches_->index(0));
            return true;
        }
    } else if (watched == MatchList) {
        if (IsEnterKey(*key)) {
            ChooseRow(MatchList->currentIndex());
            return true;
        }
        if (key->key() == Qt::Key_Up && MatchList->currentIndex().row() == 0) {
            PartEdit->setFocus(Qt::BacktabFocusReason);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SearchWindow::TellCurrentRow() {
    const QModelIndex current = MatchList->currentIndex();
    if (QAccessible::isActive() && MatchList->hasFocus() && current.isValid()) {
        // A list without headers numbers its rows as its children.
        QAccessibleEvent focus(MatchList, QAccessible::Focus);
        focus.setChild(current.row());
        QAccessible::updateAccessibility(&focus);
    }
}

QString SearchWindow::Shown() const {
    QString shown = PartEdit->text();
    return shown.insert(PartEdit->cursorPosition(), composing_);
}

void SearchWindow::PartEditChange() {
    const QString part = Shown();
    if (part == searched_) {
        return;
    }
    searched_ = part;
    AddressSearch::Result found = index_->Search(part.toStdU16String(), kRowsShown);
    const std::size_t shown = found.rows.size();
    ShowCount(found.total, shown);
    matches_->SetRows(std::move(found.rows), CountLabel->text());
}

void SearchWindow::ChooseRow(const QModelIndex& row) {
    if (row.isValid() && row.model() == matches_) {
        emit CodeChosen(matches_->Code(row.row()));
    }
}

void SearchWindow::EnterList() {
    MatchList->setFocus(Qt::TabFocusReason);
}

void SearchWindow::ShowCount(std::size_t total, std::size_t shown) {
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QString count;
    if (total == 0) {
        count =
            searched_.trimmed().isEmpty() ? QString() : QStringLiteral("該当する住所はありません");
    } else if (shown < total) {
        count = QStringLiteral("%1 件中 先頭の %2 件")
                    .arg(japanese.toString(static_cast<qulonglong>(total)),
                         japanese.toString(static_cast<qulonglong>(shown)));
    } else {
        count = QStringLiteral("%1 件").arg(japanese.toString(static_cast<qulonglong>(total)));
    }
    CountLabel->setText(count);
    MatchList->setAccessibleDescription(count.isEmpty() ? kListGuidance
                                                        : count + u'。' + kListGuidance);
}
