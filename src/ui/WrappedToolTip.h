#pragma once
// A tooltip text broken into lines that fit a width in the tooltip's font (a plain tooltip is one
// line as wide as its text).

#include <QString>

namespace quillon::ui {

QString WrappedToolTip(const QString& text, int maxWidth = 200);

}  // namespace quillon::ui
