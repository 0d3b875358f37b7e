/*
 * Paints a flat progress bar: a base background, a translucent highlight over the filled fraction,
 * centred text and a one-pixel border. SetPos stores the percentage and text and schedules a
 * repaint.
 */
#include "ui/StaticProgress.h"

#include <algorithm>

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace quillon::ui {

CStaticProgress::CStaticProgress(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize CStaticProgress::sizeHint() const {
    return {250, std::max(24, fontMetrics().height() + 10)};
}

void CStaticProgress::SetPos(unsigned newPercent, const QString* newText) {
    percent = newPercent;
    // Without a text, the percentage is shown, e.g. 42 gives "42%".
    text = newText ? *newText : QStringLiteral("%1%").arg(newPercent);
    update();
}

int CStaticProgress::FilledWidth() const {
    // The percentage is capped at 100 before scaling: 30 on a 250 px bar fills 75 px.
    return static_cast<int>(std::min(percent, 100u) * static_cast<unsigned>(width()) / 100u);
}

void CStaticProgress::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    if (percent != 0) {
        QColor fill = palette().color(QPalette::Highlight);
        fill.setAlpha(110);
        painter.fillRect(QRect(0, 0, FilledWidth(), height()), fill);
    }
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace quillon::ui
