/*
 * Both readers parse the current text with ReadNumber; Unsigned returns the magnitude only when
 * IsUnsignedUpTo(max) passes.
 */
#include "ui/EditNumeric.h"

namespace quillon::ui {

NumberText CEditNumeric::Number() const { return ReadNumber(text().toStdString()); }

std::optional<std::uint64_t> CEditNumeric::Unsigned(std::uint64_t max) const {
    const NumberText n = Number();
    if (!n.IsUnsignedUpTo(max)) return std::nullopt;
    return n.magnitude;
}

}  // namespace quillon::ui
