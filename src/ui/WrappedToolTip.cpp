/*
 * Greedy word wrap for tooltips: each line-feed paragraph is filled word by word while its pixel
 * width in the tooltip font stays within maxWidth.
 */
#include "ui/WrappedToolTip.h"

#include <QFontMetrics>
#include <QStringList>
#include <QToolTip>

namespace quillon::ui {

QString WrappedToolTip(const QString& text, int maxWidth) {
    const QFontMetrics fm(QToolTip::font());
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            // The first word of a line never breaks, so one word wider than maxWidth stands alone
            // on an overlong line.
            if (!line.isEmpty() && fm.horizontalAdvance(longer) > maxWidth) {
                lines << line;
                line = word;
            } else {
                line = longer;
            }
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace quillon::ui
