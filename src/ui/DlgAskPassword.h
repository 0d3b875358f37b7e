#pragma once
// Asks for the connection password when the read-out control file wants it asked.

#include <cstdint>

#include "ui/Dialog.h"

namespace quillon {
class CPrompter;
}

namespace quillon::ui {

class CEditShowPasswd;

class CDlgAskPassword : public CDialog {
    Q_OBJECT
public:
    explicit CDlgAskPassword(CPrompter& prompter, QWidget* parent = nullptr);

    std::uint32_t password = 0;  // valid after OK
    CEditShowPasswd* Edit() const { return edit_; }
    void OnOk();

private:
    CPrompter& prompter_;
    CEditShowPasswd* edit_;
};

}  // namespace quillon::ui
