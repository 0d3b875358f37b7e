#pragma once
// Free entry of a number or a list; the caller reads the text with the program's number reading.

#include <optional>

#include "ui/DialogPositionable.h"

class QLineEdit;

namespace quillon::ui {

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
    QLineEdit* Edit() const { return edit_; }

private:
    QLineEdit* edit_ = nullptr;
};

}  // namespace quillon::ui
