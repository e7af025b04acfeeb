#pragma once

#include <QDialog>

#include "ui_Unit2.h"

// The About box: the program's name, the version line and the database line
// of data/about.dat. Built once at start-up, then only shown and hidden. It
// closes by its button (Enter too), its close box and Escape.
class TAboutBox : public QDialog, public Ui::TAboutBox {
    Q_OBJECT

  public:
    explicit TAboutBox(QWidget* parent = nullptr);

  private:
    void ReadAboutFile();
};

// The one About box of the running program.
extern TAboutBox* AboutBox;
