#pragma once

#include <QDialog>
#include <cstddef>
#include <memory>

#include "postal/AddressSearch.h"
#include "ui_SearchWindow.h"

class MatchModel;

// The search by any part of an address: a box and the list of the addresses
// that hold what it says, in kanji or as a reading, across the whole country,
// following every change of the box. A row chosen (Enter, a double click)
// is handed to whoever listens to CodeChosen; the window stays as it is. A
// window of its own beside the main one, not modal; Escape and its close box
// hide it, and it comes back as it was left.
class SearchWindow : public QDialog, public Ui::SearchWindow {
    Q_OBJECT

  public:
    // No more rows than these are shown; the count says how many there are.
    static constexpr std::size_t kRowsShown = 500;

    // `main` is the window it belongs to and is placed beside.
    SearchWindow(std::unique_ptr<const AddressSearch> index, QWidget* main);
    ~SearchWindow() override;

    // Shows the window (beside the main one the first time), active, with
    // the box's text selected for a new search.
    void ShowBeside();

  signals:
    // The code of the row chosen, seven digits.
    void CodeChosen(const QString& code);

  public slots:
    // Escape and the close box: hidden, and the keyboard back in the main
    // window, whatever the window manager would choose.
    void reject() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Searches for what the box shows, whenever that changes.
    void PartEditChange();
    // What the box shows: its text, and in it, at the caret, what the input
    // method is still composing (あさひ before it is turned into 旭).
    QString Shown() const;
    void ChooseRow(const QModelIndex& row);
    // The count as shown and as a screen reader hears it with the list.
    void ShowCount(std::size_t total, std::size_t shown);
    // Into the list from the box, its current row chosen where it has none.
    void EnterList();
    // Tells screen readers which row of the list has the focus.
    void TellCurrentRow();

    std::unique_ptr<const AddressSearch> index_;
    MatchModel* matches_;
    bool placed_ = false;
    QString composing_;
    QString searched_;
};
