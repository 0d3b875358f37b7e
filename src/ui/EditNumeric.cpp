#include "ui/EditNumeric.h"

namespace quillon::ui {

NumberText CEditNumeric::Number() const { return ReadNumber(text().toStdString()); }

std::optional<std::uint64_t> CEditNumeric::Unsigned(std::uint64_t max) const {
    const NumberText n = Number();
    if (n.empty || !n.unsignedOk || n.stopChar != 0 || n.magnitude > max) return std::nullopt;
    return n.magnitude;
}

}  // namespace quillon::ui
