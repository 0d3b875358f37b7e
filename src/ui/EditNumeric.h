#pragma once
// The edit of every numeric field. Any text can be typed; the dialog reads it with the program's
// number reading when the user confirms, and says what is wrong with it then.

#include <cstdint>
#include <optional>

#include "support/NumberText.h"
#include "ui/EditShowPasswd.h"

namespace quillon::ui {

class CEditNumeric : public CEditShowPasswd {
    Q_OBJECT
public:
    explicit CEditNumeric(QWidget* parent = nullptr) : CEditShowPasswd(parent) { revealKey = Qt::ControlModifier; }

    NumberText Number() const;
    // The text as a whole non-negative number of at most `max`; nothing when it is not one.
    std::optional<std::uint64_t> Unsigned(std::uint64_t max) const;
};

}  // namespace quillon::ui
