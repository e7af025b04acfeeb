#pragma once

#include <QClipboard>
#include <QMainWindow>
#include <memory>

#include "LinkOpener.h"
#include "postal/SearchProgram.h"
#include "ui_Unit1.h"

class AddressSearch;
class QMenu;
class SearchWindow;

// The main window: the two search modes, the result box and the commands.
// It owns the store for as long as it lives.
class TForm1 : public QMainWindow, public Ui::TForm1 {
    Q_OBJECT

  public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Item of ComboBox1 when the city list was last filled; 0 when none is.
    int PrevPrefIndex;
    // Item of ComboBox2 when the town list was last filled; 0 when none is.
    int PrevCityIndex;
    std::unique_ptr<SearchProgram> SearchProg;

    QMenu* PopupMenu1;
    QMenu* PopupMenu2;
    // The search by any part of an address: made when it is first opened,
    // with its index, and kept from then on.
    SearchWindow* Search = nullptr;

  public slots:
    void RadioButton1Click();
    void RadioButton2Click();
    void ComboBox1Change();
    void ComboBox2Change();
    void ComboBox3Change();
    void Edit1Change();
    void Button1Click();
    void Button2Click();
    void Exit1Click();
    void About1Click();
    void Download1Click();
    void FormDestroy();
    // Opens the search by any part of an address (menu, toolbar, Ctrl+F).
    void Find1Click();
    // Shows a code's addresses as the code search does, the result box
    // focused and the window active: for a row chosen in the search.
    void ShowCode(const QString& code);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void SetUpWindow();
    void SetUpEditActions();
    void ConnectHandlers();
    // A key on a mode button, handled by the button, then the focus moved
    // where a mode handler it ran put it.
    bool ModeButtonKey(QObject* button, QEvent* event);
    // Gives the focus to a box of the mode just chosen, and remembers it.
    void MoveModeFocus(QWidget* box);
    // Makes the checked mode button the only Tab stop of the two.
    void KeepCheckedModeTabStop();
    void ShowEditPopup(QMenu* menu, QWidget* box, const QPoint& globalPos);
    void PasteCode(QClipboard::Mode mode);

    // A list of the cascade changed to another item: the town list, the search
    // and the result close; unless the placeholder was chosen, the list below
    // is filled from the store and opened, and the chosen item remembered.
    void OpenNextList(QComboBox* list, int& prevIndex, QLabel* nextLabel, QComboBox* next,
                      AnsiString (SearchProgram::*lookup)(AnsiString));
    // Leaves a list with its placeholder item alone, chosen, and disabled.
    void CloseList(QLabel* label, QComboBox* list);
    // The placeholder item followed by the store's names, item 0 chosen.
    void FillList(QComboBox* list, const AnsiString& names);
    // No result shown and nothing to copy.
    void CloseResult();
    // The search's index, built from the list as the store holds it; after a
    // failure, said in an error box, none.
    std::unique_ptr<const AddressSearch> BuildSearchIndex();

    // Where the last mode handler put the focus (see ModeButtonKey).
    QWidget* modeFocus_ = nullptr;
};

// The main window of the running program.
extern TForm1* Form1;
