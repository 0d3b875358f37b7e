#pragma once
// The program's pictures: the four message pictures, the program icon and the settings button's
// icon, drawn from the vector images in the resources at the screen's resolution.

#include <QIcon>
#include <QPixmap>

#include "support/Prompter.h"

namespace quillon::ui {

// The 40 × 40 (logical pixels) picture of a message kind.
QPixmap MessagePicture(MsgKind kind, qreal devicePixelRatio = 1.0);
QIcon ProgramIcon();
QIcon SettingsIcon();
// A picture of the resource `name` (":/pictures/NAME.svg") at `size` logical pixels.
QPixmap RenderPicture(const QString& name, QSize size, qreal devicePixelRatio = 1.0);

}  // namespace quillon::ui
