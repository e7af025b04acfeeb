#include "Unit2.h"

#include <QIcon>

#include "FormSupport.h"
#include "platform/SmallTextFile.h"

TAboutBox* AboutBox = nullptr;

namespace {

// Relative to the working folder on purpose: the file is looked for where the
// program was started from, not beside the executable.
const char kAboutFile[] = "data/about.dat";

const QString kUnknownVersion = QStringLiteral("バージョンは不明です！");
const QString kUnknownDatabase = QStringLiteral("データベース情報は不明です！");

}  // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    UseFormResources();
    setupUi(this);
    setFont(FormFont());
    GiveCloseBoxOnly(this);
    setFixedSize(size());
    ProgramIcon->setPixmap(QIcon(QStringLiteral(":/icons/nupika.svg")).pixmap(ProgramIcon->size()));
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    ReadAboutFile();
    CentreOnDesktop(this);
}

void TAboutBox::ReadAboutFile() {
    const auto lines = ReadFirstNonEmptyLines(kAboutFile, 2);
    if (!lines || lines->empty()) {
        Version->setText(kUnknownVersion);
        Comments->setText(kUnknownDatabase);
    } else {
        Version->setText(ToQString((*lines)[0]));
        Comments->setText(lines->size() > 1 ? ToQString((*lines)[1]) : kUnknownDatabase);
    }
    // The version label grows with its text; the others keep their boxes.
    Version->resize(Version->sizeHint().width(), Version->height());
    // A screen reader opening the box reads the box and its button; labels
    // with no word breaks (all Japanese ones) it passes over. As the box's
    // description the two lines are read with it.
    setAccessibleDescription(Version->text() + u'\n' + Comments->text());
}
