#pragma once

#include "platform/Application.h"

// Message boxes and beeps of the desktop program: a QMessageBox with the
// error or information icon and one "OK" button, and the desktop's beep.
class QtMessagePresenter : public MessagePresenter {
  public:
    void ShowMessage(WindowHandle owner, const std::u16string& text, const std::u16string& caption,
                     MessageKind kind) override;
    void Beep(unsigned type) override;
};
