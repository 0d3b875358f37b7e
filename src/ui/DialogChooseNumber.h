#pragma once
// Free entry of a number or a list; the caller reads the text with the program's number reading.

#include <optional>

#include "ui/DialogPositionable.h"

namespace quillon::ui {

class CEditNumeric;

class CDialogChooseNumber : public CDialogPositionable {
    Q_OBJECT
public:
    explicit CDialogChooseNumber(QWidget* parent = nullptr);

    QString title;
    std::optional<unsigned> unsignedValue;
    std::optional<int> signedValue;
    QString initialText;
    QString entered;  // after OK

    int exec() override;
    void Build();
    CEditNumeric* Edit() const { return edit_; }

private:
    CEditNumeric* edit_ = nullptr;
};

}  // namespace quillon::ui
