// How the archive's chart draws itself: title, plot with gaps and series, axes, legend, crosshair.

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>

#include "ui/ArchiveChartView.h"

namespace quillon::ui {

namespace {

// The gap and highlight fills are translucent (alpha 70, 60 and 60 of 255), so the grid and the
// series painted after them still show through.
const QColor kLongStep(255, 165, 0, 70);
const QColor kMissing(220, 0, 0, 60);
const QColor kHighlight(30, 120, 255, 60);
// Sets the width and height of every marker in pixels, and also the spacing PaintSeries needs
// before it puts a marker on every point (2.5 marker widths per point).
constexpr double kMarkerSize = 7;

// Draws with the painter's current pen and brush, centred on `at` in a size × size box: 0 a
// circle, 1 a square, 2 a triangle pointing up, 3 a diamond, 4 a triangle pointing down, and any
// other shape an unfilled X.
void DrawMarker(QPainter& painter, int shape, QPointF at, double size) {
    const double r = size / 2;
    switch (shape) {
    case 0: painter.drawEllipse(at, r, r); break;
    case 1: painter.drawRect(QRectF(at.x() - r, at.y() - r, size, size)); break;
    case 2: painter.drawPolygon(QPolygonF({at + QPointF(0, -r), at + QPointF(r, r), at + QPointF(-r, r)})); break;
    case 3: painter.drawPolygon(QPolygonF({at + QPointF(0, -r), at + QPointF(r, 0), at + QPointF(0, r), at + QPointF(-r, 0)})); break;
    case 4: painter.drawPolygon(QPolygonF({at + QPointF(0, r), at + QPointF(r, -r), at + QPointF(-r, -r)})); break;
    default:
        painter.drawLine(at + QPointF(-r, -r), at + QPointF(r, r));
        painter.drawLine(at + QPointF(-r, r), at + QPointF(r, -r));
        break;
    }
}

}  // namespace

// The screen goes through the same Paint that ExportPng and ExportSvg use, so saved images match
// what is shown.
void CArchiveChartView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Paint(painter);
}

// Order matters: background and title first, then the plot frame and axes, then the gaps, the
// highlight and the series clipped to the plot, and last the legend and the crosshair, which stay
// on top.
void CArchiveChartView::Paint(QPainter& painter) const {
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor text = palette().color(QPalette::Text);
    painter.setPen(text);
    painter.drawText(QRectF(8, 0, width() - 16, titleHeight_), Qt::AlignVCenter | Qt::AlignLeft, Title());
    // With no data at all only the title is drawn; data with zero rows gets the centred notice
    // instead of a plot.
    if (!data_ || data_->Rows() == 0) {
        painter.drawText(rect(), Qt::AlignCenter,
                         data_ ? QStringLiteral("Archiv neobsahuje žádné záznamy.") : QString());
        return;
    }
    painter.setPen(QColor(0, 0, 0, 60));
    painter.drawRect(plot_);
    PaintAxes(painter);

    painter.save();
    // The clip keeps bands, bars and lines that reach past the shown time or value range off the
    // axes and legend. The save/restore pair also undoes the antialiasing that PaintSeries and
    // PaintBars switch off.
    painter.setClipRect(plot_);
    // Gaps: orange for a long step, red for missing records and for time or IDs going back.
    for (const view::ArchiveGap& g : sources_[0].gaps) {
        // timeBefore can be later than timeAfter when time goes back, so min and max order the
        // band's edges; bands lying wholly outside from_..to_ are skipped.
        const std::uint32_t a = std::min(g.timeBefore, g.timeAfter), b = std::max(g.timeBefore, g.timeAfter);
        if (b < from_ || a > to_) continue;
        double x0 = XOf(a), x1 = XOf(b);
        // A band narrower than 3 px is widened to 3 px about its centre so a short gap stays
        // visible when zoomed out. For example, 100..100.5 becomes 98.75..101.75.
        if (x1 - x0 < 3) x0 = (x0 + x1) / 2 - 1.5, x1 = x0 + 3;
        painter.fillRect(QRectF(x0, plot_.top(), x1 - x0, plot_.height()),
                         g.kind == view::GapKind::LongStep ? kLongStep : kMissing);
    }
    // highlight_ is the time span of the rows picked in the table. It is widened to at least 2 px
    // so that a single row, where both ends are equal, still shows.
    if (highlight_) {
        double x0 = XOf(highlight_->first), x1 = XOf(highlight_->second);
        if (x1 - x0 < 2) x0 = (x0 + x1) / 2 - 1, x1 = x0 + 2;
        painter.fillRect(QRectF(x0, plot_.top(), x1 - x0, plot_.height()), kHighlight);
    }
    // Series are drawn in series_ order, so a later series paints over an earlier one where they
    // cross.
    for (const Series& s : series_)
        if (s.visible && s.axis >= 0) s.bars ? PaintBars(painter, s) : PaintSeries(painter, s);
    painter.restore();

    PaintLegend(painter);
    PaintCrosshair(painter);
    // When no series is visible, the hint to pick values is written over the plot, after the
    // legend.
    if (series_.empty() || std::none_of(series_.begin(), series_.end(), [](const Series& s) { return s.visible; })) {
        painter.setPen(text);
        painter.drawText(plot_, Qt::AlignCenter, QStringLiteral("Zvolte hodnoty v seznamu vpravo."));
    }
}

void CArchiveChartView::PaintSeries(QPainter& painter, const Series& s) const {
    const Axis& axis = axes_[static_cast<std::size_t>(s.axis)];
    // A thinned series zigzags within each pixel column: a plain one-pixel line draws it as fast
    // as the raster allows (a smoothed wide one would take a second for a million rows).
    const bool dense = static_cast<double>(s.points.size()) > plot_.width();
    painter.setRenderHint(QPainter::Antialiasing, !dense);
    // The second archive's lines are dashed.
    painter.setPen(dense ? QPen(s.color, 0) : QPen(s.color, 1.5, s.source ? Qt::DashLine : Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    // The line is broken where the file has a gap or its time goes back; a lone point between two
    // breaks still shows as a marker.
    QPolygonF line;
    std::vector<QPointF> lone;
    // Draws the collected run as a polyline if it has two or more points; a run of one point goes
    // to lone so it can still get a marker. Then the next run starts empty.
    auto flush = [&] {
        if (line.size() > 1) painter.drawPolyline(line);
        else if (line.size() == 1) lone.push_back(line.front());
        line.clear();
    };
    for (std::size_t i = 0; i < s.points.size(); ++i) {
        const view::SeriesPoint& p = s.points[i];
        // A point that starts a new run, or that BreakBetween separates from the previous row,
        // ends the current run and begins the next one.
        if (i > 0 && (p.newRun || BreakBetween(s, s.points[i - 1].row, p.row))) flush();
        line << QPointF(XOf(p.time), YOf(axis, p.value));
    }
    // The last run is still pending after the loop and is drawn here.
    flush();
    // Markers where points stand apart (not on a thinned million), and on every lone point.
    const bool sparse = static_cast<double>(s.points.size()) <= plot_.width() / (2.5 * kMarkerSize);
    // Markers are filled with the background colour, so they look hollow over the line and are
    // outlined with the series pen.
    painter.setBrush(palette().color(QPalette::Base));
    if (sparse)
        for (const view::SeriesPoint& p : s.points) DrawMarker(painter, s.marker, {XOf(p.time), YOf(axis, p.value)}, kMarkerSize);
    else
        for (const QPointF& p : lone) DrawMarker(painter, s.marker, p, kMarkerSize);
}

// Consumption bars from zero; where more bars than pixels are shown, each pixel column shows the
// largest and the smallest of its bars. A counter that went down marks its bar in red.
void CArchiveChartView::PaintBars(QPainter& painter, const Series& s) const {
    const Axis& axis = axes_[static_cast<std::size_t>(s.axis)];
    // The pixel row of value 0 on the series' axis; bars grow up from it or hang down from it.
    const double zero = YOf(axis, 0);
    QColor fill = s.color;
    // A fill alpha of 200 is used when more than one bar series shares the periods, and 140
    // otherwise.
    fill.setAlpha(barSeries_ > 1 ? 200 : 140);
    const QColor reset(220, 0, 0);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Column mode applies when there are more bars than half the plot width in pixels; for
    // example, 300 bars on a 500 px plot.
    if (static_cast<double>(s.shownBars.size()) > plot_.width() / 2) {
        // There is one slot per whole pixel, plus one so that an x equal to the plot width still
        // has a slot.
        const auto columns = static_cast<std::size_t>(plot_.width()) + 1;
        // hi and lo start at 0, so a column's line always reaches the zero value: from the tallest
        // bar down to the deepest negative bar, or down to zero when all bars have one sign.
        std::vector<double> hi(columns, 0), lo(columns, 0);
        std::vector<char> marked(columns, 0);
        for (const view::ConsumptionBar& b : s.shownBars) {
            // Bar ends are taken as offsets into the plot and clamped to 0..width. A bar partly
            // outside the span fills only visible columns, and a wide bar updates every column it
            // covers.
            const double a = std::clamp(XOf(b.from) - plot_.left(), 0.0, plot_.width());
            const double e = std::clamp(XOf(b.to) - plot_.left(), 0.0, plot_.width());
            for (auto x = static_cast<std::size_t>(a); x <= static_cast<std::size_t>(e) && x < columns; ++x) {
                hi[x] = std::max(hi[x], b.value);
                lo[x] = std::min(lo[x], b.value);
                marked[x] |= b.reset;
            }
        }
        for (std::size_t x = 0; x < columns; ++x) {
            const double px = plot_.left() + static_cast<double>(x);
            painter.setPen(fill);
            // A column with no bars, or only bars of zero, draws no line.
            if (hi[x] > 0 || lo[x] < 0) painter.drawLine(QPointF(px, YOf(axis, hi[x])), QPointF(px, YOf(axis, lo[x])));
            if (marked[x]) {
                painter.setPen(reset);
                // A column holding any reset bar gets a 6 px red tick at the top of the plot.
                painter.drawLine(QPointF(px, plot_.top()), QPointF(px, plot_.top() + 6));
            }
        }
        return;
    }
    for (const view::ConsumptionBar& b : s.shownBars) {
        // Each series of bars takes its share of the period.
        const double share = (XOf(b.to) - XOf(b.from)) / std::max(1, barSeries_);
        double x0 = XOf(b.from) + share * s.barSlot, x1 = x0 + share;
        // A bar wider than 4 px loses a pixel on each side, so 20 px becomes 18 px.
        if (x1 - x0 > 4) x0 += 1, x1 -= 1;  // a pixel between neighbours
        // min and max of the zero row and the value row let negative bars hang below zero; the bar
        // is always at least 1 px wide.
        const QRectF bar(QPointF(x0, std::min(zero, YOf(axis, b.value))), QPointF(std::max(x1, x0 + 1), std::max(zero, YOf(axis, b.value))));
        painter.fillRect(bar, fill);
        // A reset bar gets a 2 px red outline and a red downward triangle (shape 4) at the top of
        // the plot above it.
        if (b.reset) {
            painter.setPen(QPen(reset, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(bar);
            painter.setBrush(reset);
            DrawMarker(painter, 4, QPointF(bar.center().x(), plot_.top() + 5), kMarkerSize);
        }
    }
}

void CArchiveChartView::PaintAxes(QPainter& painter) const {
    const QFontMetrics fm(font());
    const QColor text = palette().color(QPalette::Text);
    const QColor grid(0, 0, 0, 25);
    // Time: ticks and grid lines, labels of one or two lines under the plot.
    for (std::size_t i = 0; i < timeTicks_.times.size(); ++i) {
        // timeTicks_.times and timeTicks_.labels are read by the same index; each label sits in a
        // 120 px box centred on its tick.
        const double x = XOf(timeTicks_.times[i]);
        painter.setPen(grid);
        painter.drawLine(QPointF(x, plot_.top()), QPointF(x, plot_.bottom()));
        painter.setPen(text);
        painter.drawLine(QPointF(x, plot_.bottom()), QPointF(x, plot_.bottom() + 4));
        const QString label = QString::fromStdString(timeTicks_.labels[i]);
        painter.drawText(QRectF(x - 60, plot_.bottom() + 5, 120, timeAxisHeight_ - 5), Qt::AlignHCenter | Qt::AlignTop, label);
    }
    // Value axes outward from the plot, each in its series' colour; the first axis's ticks make the grid.
    double left = plot_.left(), right = plot_.right();
    for (std::size_t n = 0; n < axes_.size(); ++n) {
        const Axis& a = axes_[n];
        const double edge = a.right ? right : left;
        const double dir = a.right ? 1 : -1;
        painter.setPen(a.color);
        painter.drawLine(QPointF(edge, plot_.top()), QPointF(edge, plot_.bottom()));
        for (std::size_t i = 0; i < a.ticks.values.size(); ++i) {
            const double y = YOf(a, a.ticks.values[i]);
            // Ticks more than half a pixel outside the plot are skipped along with their labels.
            if (y < plot_.top() - 0.5 || y > plot_.bottom() + 0.5) continue;
            if (n == 0) {
                painter.setPen(grid);
                painter.drawLine(QPointF(plot_.left(), y), QPointF(plot_.right(), y));
                // The pen goes back to the axis colour after the grid line, for the tick and its
                // label.
                painter.setPen(a.color);
            }
            painter.drawLine(QPointF(edge, y), QPointF(edge + dir * 4, y));
            const QString label = QString::fromStdString(a.ticks.labels[i]);
            // The label width is the axis width minus room for the rotated title (one font height)
            // and 10 px for the tick and padding. For example, a 70 px axis with a 14 px font
            // leaves 46 px.
            const double w = a.width - fm.height() - 10;
            const QRectF box(a.right ? edge + 6 : edge - 6 - w, y - fm.height() / 2.0, w, fm.height());
            painter.drawText(box, (a.right ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, label);
        }
        // The title on its side at the axis's outer edge, never wider than the plot is high.
        painter.save();
        // The title's centre is half a font height plus 2 px in from the axis' outer edge.
        // Rotating by 90° on the right reads top to bottom; -90° on the left reads bottom to top.
        const double x = a.right ? edge + a.width - fm.height() / 2.0 - 2 : edge - a.width + fm.height() / 2.0 + 2;
        painter.translate(x, plot_.center().y());
        painter.rotate(a.right ? 90 : -90);
        const QString title = fm.elidedText(AxisTitle(static_cast<int>(n)), Qt::ElideMiddle, static_cast<int>(plot_.height()));
        // After rotation the origin is the title's centre, so this box centred on 0,0 runs along
        // the plot's height.
        painter.drawText(QRectF(-plot_.height() / 2, -fm.height() / 2.0, plot_.height(), fm.height()), Qt::AlignCenter, title);
        painter.restore();
        (a.right ? right : left) += dir * a.width;
    }
}

// legend_[i] is the box of series_[i]; mousePressEvent tests clicks against the same boxes. A
// hidden series is drawn in grey.
void CArchiveChartView::PaintLegend(QPainter& painter) const {
    const QFontMetrics fm(font());
    for (std::size_t i = 0; i < series_.size(); ++i) {
        const Series& s = series_[i];
        const QRect r = legend_[i];
        const QColor color = s.visible ? s.color : QColor(170, 170, 170);
        // The sample line runs 20 px from left + 2 to left + 22 with the marker at left + 12; the
        // name starts 28 px in and is cut short with an ellipsis to fit.
        const QPointF mid(r.left() + 12, r.center().y() + 0.5);
        painter.setPen(QPen(color, 1.5));
        painter.drawLine(mid - QPointF(10, 0), mid + QPointF(10, 0));
        painter.setBrush(palette().color(QPalette::Base));
        DrawMarker(painter, s.marker, mid, kMarkerSize);
        painter.setPen(s.visible ? palette().color(QPalette::Text) : color);
        const QRect textBox = r.adjusted(28, 0, 0, 0);
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, fm.elidedText(s.name, Qt::ElideRight, textBox.width()));
    }
}

void CArchiveChartView::PaintCrosshair(QPainter& painter) const {
    // Needs both crosshair texts, which leaveEvent clears, and a mouse position.
    if (crosshair_.isEmpty() || !mouse_) return;
    const QFontMetrics fm(font());
    const double x = mouse_->x();
    painter.setPen(QPen(QColor(0, 0, 0, 120), 1, Qt::DashLine));
    painter.drawLine(QPointF(x, plot_.top()), QPointF(x, plot_.bottom()));
    painter.setBrush(Qt::NoBrush);
    // Each entry of crosshairMarks_ gets a ring of radius 4 in its own colour.
    for (const auto& [at, color] : crosshairMarks_) {
        painter.setPen(QPen(color, 2));
        painter.drawEllipse(at, 4, 4);
    }
    int w = 0;
    for (const QString& l : crosshair_) w = std::max(w, fm.horizontalAdvance(l));
    // The box fits the widest line, plus one font height per line and 8 px of padding.
    const double h = crosshair_.size() * fm.height() + 8;
    QRectF box(x + 12, plot_.top() + 6, w + 12, h);
    // The box sits 12 px right of the cursor. If that passes the plot's right edge it moves to end
    // 12 px left of the cursor, and then it is kept from passing the left edge.
    if (box.right() > plot_.right()) box.moveRight(x - 12);
    box.moveLeft(std::max(box.left(), plot_.left()));
    painter.setPen(QColor(0, 0, 0, 90));
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.drawRect(box);
    int y = static_cast<int>(box.top()) + 4;
    // Line i is drawn in crosshairColors_ at the same index, starting 4 px below the box top.
    for (int i = 0; i < crosshair_.size(); ++i, y += fm.height()) {
        painter.setPen(crosshairColors_.at(static_cast<std::size_t>(i)));
        painter.drawText(QRectF(box.left() + 6, y, w + 2, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, crosshair_[i]);
    }
}

}  // namespace quillon::ui
