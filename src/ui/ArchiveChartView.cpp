/*
 * Turns one archive, and optionally a second one laid over it, into chart series, value axes, a
 * legend and a crosshair readout over a movable PLC time range. Data flows one way: SetArchive,
 * SetOverlay and ShowColumns fill sources_ and series_, Rebuild groups visible series onto axes,
 * Redecimate thins each series to the pixel width and fits the axes, and Lay places the legend,
 * the axes and the plot and computes the ticks. Every range change goes through Clamped and
 * MoveTo, which keep the zoom history in back_ and forward_, refresh the series and emit
 * rangeChanged. The crosshair text and marks are recomputed from the thinned points whenever they
 * change.
 */
#include "ui/ArchiveChartView.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <QRubberBand>

namespace quillon::ui {

namespace {

// Colours that tell series apart, also for the colour-blind when taken with the markers.
const QColor kPalette[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28), QColor(0x2c, 0xa0, 0x2c),
                           QColor(0xff, 0x7f, 0x0e), QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b),
                           QColor(0xe3, 0x77, 0xc2), QColor(0x17, 0xbe, 0xcf), QColor(0x7f, 0x7f, 0x7f),
                           QColor(0xbc, 0xbd, 0x22)};
// The number of marker shapes; a series takes (column + 3 * source) % 6, so column 4 of the second
// archive gets marker 1 while column 4 of the first gets marker 4.
constexpr int kMarkers = 6;
// The smallest span shown, in seconds.
constexpr double kMinSpan = 60;

}  // namespace

CArchiveChartView::CArchiveChartView(QWidget* parent) : QWidget(parent) {
    // Focus is needed for the zoom and pan keys, and mouse tracking lets the crosshair follow the
    // mouse without a pressed button.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // The widget promises to paint every pixel itself, so Qt skips erasing the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 220);
    // The rubber band is a child widget, so Qt deletes it with the view.
    band_ = new QRubberBand(QRubberBand::Rectangle, this);
}

// Recomputes the time span over both sources and resets the shown range to all of it, and clears
// the history so Back and Forward never return to ranges of data no longer shown.
void CArchiveChartView::SetSource(int index, const view::CArchiveData* data, std::vector<view::ArchiveGap> gaps) {
    Source& source = sources_[index];
    source.data = data;
    source.gaps = std::move(gaps);
    source.breakRows.clear();
    for (const view::ArchiveGap& g : source.gaps) source.breakRows.push_back(g.row);
    std::sort(source.breakRows.begin(), source.breakRows.end());
    // The run starts are computed once per archive here rather than on every thinning.
    source.runStarts = data ? view::CDecimator::RunStarts(data->times) : std::vector<std::size_t>{};
    // The time axis spans both archives.
    bool any = false;
    // With no rows in either source, the span stays at 0 before the minimum span below widens it.
    first_ = last_ = 0;
    for (const Source& s : sources_)
        for (std::size_t r = 0; s.data && r < s.data->Rows(); ++r) {
            const std::uint32_t t = s.data->times[r];
            first_ = any ? std::min(first_, t) : t;
            last_ = any ? std::max(last_, t) : t;
            any = true;
        }
    // A span under a minute is widened at the end: a single row at t = 1000 gives first_ 1000 and
    // last_ 1060, which keeps XOf and TimeAt from dividing by zero.
    if (last_ - first_ < kMinSpan) last_ = first_ + static_cast<std::uint32_t>(kMinSpan);
    from_ = first_;
    to_ = last_;
    back_.clear();
    forward_.clear();
}

void CArchiveChartView::SetArchive(const view::CArchiveData* data, std::vector<view::ArchiveGap> gaps) {
    data_ = data;
    // The overlay is dropped before SetSource so that the new time span comes from the new archive
    // alone; the series are cleared too, so the caller must call ShowColumns again.
    sources_[1] = {};
    SetSource(0, data, std::move(gaps));
    highlight_.reset();
    series_.clear();
    Rebuild();
}

void CArchiveChartView::SetOverlay(const view::CArchiveData* data, std::vector<view::ArchiveGap> gaps) {
    // Only the overlay's series go; the first archive's series keep their colours and visibility.
    std::erase_if(series_, [](const Series& s) { return s.source == 1; });
    SetSource(1, data, std::move(gaps));
    Rebuild();
}

// Each index in `columns` and `overlayColumns` must be a valid column of its archive, because it
// is used unchecked; lists for a missing source are skipped.
void CArchiveChartView::ShowColumns(const std::vector<int>& columns, const std::vector<int>& overlayColumns) {
    std::vector<Series> old = std::move(series_);
    series_.clear();
    for (int source = 0; source < 2; ++source) {
        const view::CArchiveData* data = sources_[source].data;
        if (!data) continue;
        for (int column : source ? overlayColumns : columns) {
            const view::ArchiveColumnInfo& info = data->columns[static_cast<std::size_t>(column)];
            Series s;
            s.source = source;
            s.column = column;
            // Label receives the one-based column number.
            s.name = QString::fromStdString(info.Label(static_cast<std::size_t>(column) + 1));
            if (source) s.name = QStringLiteral("[2] ") + s.name;
            s.unit = QString::fromStdString(info.unit);
            // The second archive's columns take the colours from the other end of the palette.
            const std::size_t colour = source ? std::size(kPalette) - 1 - static_cast<std::size_t>(column) % std::size(kPalette)
                                              : static_cast<std::size_t>(column) % std::size(kPalette);
            s.color = kPalette[colour];
            s.marker = (column + 3 * source) % kMarkers;
            // A series hidden from the legend stays hidden while others come and go.
            for (const Series& o : old)
                if (o.column == column && o.source == source) s.visible = o.visible;
            MakeBars(s);
            series_.push_back(std::move(s));
        }
    }
    Rebuild();
}

void CArchiveChartView::SetConsumption(std::optional<view::ConsumptionPeriod> period) {
    consumption_ = period;
    for (Series& s : series_) MakeBars(s);
    Rebuild();
}

void CArchiveChartView::MakeBars(Series& s) const {
    // The unit is reset from the column each time, so switching modes never stacks suffixes.
    const view::ArchiveColumnInfo& info = DataOf(s).columns[static_cast<std::size_t>(s.column)];
    // Only counter columns become bars, and only while a consumption period is set; all bars are
    // computed here once per mode, and Redecimate only filters them.
    s.bars = consumption_ && view::IsCounterColumn(info);
    s.allBars = s.bars ? view::Consumption(DataOf(s), static_cast<std::size_t>(s.column), *consumption_) : std::vector<view::ConsumptionBar>{};
    s.shownBars.clear();
    s.unit = QString::fromStdString(info.unit);
    if (s.bars) {
        // The suffix is picked by the period enum's integer value, so these three entries follow
        // the enum's order.
        static const char* const kPer[] = {" za záznam", " za den", " za měsíc"};
        s.unit += QString::fromUtf8(kPer[static_cast<int>(*consumption_)]);
    }
}

void CArchiveChartView::SetAxisPerSeries(bool perSeries) {
    axisPerSeries_ = perSeries;
    Rebuild();
}

void CArchiveChartView::SetSeriesVisible(int index, bool visible) {
    // An index outside the series is ignored, and SeriesVisible returns false for it.
    if (index < 0 || index >= static_cast<int>(series_.size())) return;
    series_[static_cast<std::size_t>(index)].visible = visible;
    Rebuild();
}

bool CArchiveChartView::SeriesVisible(int index) const {
    return index >= 0 && index < static_cast<int>(series_.size()) && series_[static_cast<std::size_t>(index)].visible;
}

void CArchiveChartView::SetHighlight(std::optional<std::pair<std::uint32_t, std::uint32_t>> span) {
    highlight_ = span;
    update();
}

// The value axes: one per visible series, or one per unit among them; they take turns on the left
// and the right in the order of all series, so that hiding one moves no other axis across.
void CArchiveChartView::Rebuild() {
    axes_.clear();
    barSeries_ = 0;
    for (Series& s : series_)
        if (s.visible && s.bars) s.barSlot = barSeries_++;
    std::map<QString, int> axisOfUnit, sideOfUnit;
    for (std::size_t i = 0; i < series_.size(); ++i) {
        Series& s = series_[i];
        s.axis = -1;
        // The side is decided before the visibility check, so hidden series still take their turn:
        // in per-unit mode the first unit met goes left, the second right, the third left again,
        // whether or not its series are shown.
        const bool right = axisPerSeries_ ? i % 2 == 1
                                          : sideOfUnit.try_emplace(s.unit, static_cast<int>(sideOfUnit.size()) % 2).first->second == 1;
        if (!s.visible) continue;
        if (!axisPerSeries_) {
            auto [it, fresh] = axisOfUnit.try_emplace(s.unit, static_cast<int>(axes_.size()));
            if (!fresh) {
                s.axis = it->second;
                axes_[static_cast<std::size_t>(s.axis)].series.push_back(static_cast<int>(i));
                // Once an axis carries more than one series, it takes the text colour instead of a
                // series' colour.
                axes_[static_cast<std::size_t>(s.axis)].color = palette().color(QPalette::WindowText);
                continue;
            }
        }
        s.axis = static_cast<int>(axes_.size());
        Axis a;
        a.unit = s.unit;
        a.series = {static_cast<int>(i)};
        a.color = s.color;
        a.right = right;
        axes_.push_back(a);
    }
    Refresh();
}

void CArchiveChartView::Refresh() {
    Redecimate();
    update();
}

// Thins every visible series for the range shown and fits the value axes to what it shows.
void CArchiveChartView::Redecimate() {
    // Lay runs first because the thinning needs the plot's pixel width, which depends on the axes'
    // widths.
    Lay();  // the plot's width first, from the last axes
    if (!data_) return;
    // At least 50 pixel columns, so a tiny widget still gets a usable number of points.
    const auto pixels = static_cast<unsigned>(std::max(50.0, plot_.width()));
    for (Series& s : series_) {
        s.points.clear();
        s.shownBars.clear();
        if (!s.visible) continue;
        if (s.bars) {
            for (const view::ConsumptionBar& b : s.allBars)
                if (b.to >= from_ && b.from <= to_) s.shownBars.push_back(b);
            continue;
        }
        const auto column = static_cast<std::size_t>(s.column);
        const view::CArchiveData& data = DataOf(s);
        // Columns without an extremes index are passed as nullptr.
        const view::CExtremesIndex* index = column < data.extremes.size() ? &data.extremes[column] : nullptr;
        s.points = view::CDecimator::Decimate(data.times, data.values[column], from_, to_, pixels, index,
                                              sources_[static_cast<std::size_t>(s.source)].runStarts);
    }
    for (Axis& a : axes_) {
        // These start inverted, so an axis with no point in range is caught by the check below and
        // gets 0 to 1.
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        for (int i : a.series) {
            const Series& s = series_[static_cast<std::size_t>(i)];
            for (const view::SeriesPoint& p : s.points)
                if (p.time >= from_ && p.time <= to_) lo = std::min(lo, p.value), hi = std::max(hi, p.value);
            // Bars stand on zero.
            for (const view::ConsumptionBar& b : s.shownBars) lo = std::min({lo, b.value, 0.0}), hi = std::max({hi, b.value, 0.0});
        }
        if (lo > hi) lo = 0, hi = 1;
        // For example, values 10 to 30 give a margin of 1 and the axis runs 9 to 31; a flat 200
        // gives max(1, 10) = 10 and runs 190 to 210, so lo is always below hi for YOf.
        const double margin = hi > lo ? (hi - lo) * 0.05 : std::max(1.0, std::abs(hi) * 0.05);
        a.lo = lo - margin;
        a.hi = hi + margin;
    }
    Lay();  // again: the labels of the new ranges decide the axes' widths
    // The mouse's last position is reused so the readout matches the new points without a mouse
    // move.
    if (mouse_) UpdateCrosshair(*mouse_);  // its values follow the points
}

// Where the title, the axes, the plot and the legend go, and the ticks for that room.
void CArchiveChartView::Lay() {
    const QFontMetrics fm(font());
    const int line = fm.height();
    titleHeight_ = line + 8;
    timeAxisHeight_ = 2 * line + 10;
    // The legend: entries in rows as wide as the widget.
    legend_.assign(series_.size(), QRect());
    // Legend entries wrap to a new row when the next one would pass the right edge; the first
    // entry of a row never wraps, so one long name stays on its own row and is cut to the widget's
    // width.
    int x = 8, y = 0, rows = series_.empty() ? 0 : 1;
    for (std::size_t i = 0; i < series_.size(); ++i) {
        const int w = 34 + fm.horizontalAdvance(series_[i].name);
        if (x > 8 && x + w > width() - 8) x = 8, y += line + 4, ++rows;
        legend_[i] = QRect(x, y, std::min(w, width() - 16), line + 2);
        x += w + 12;
    }
    const int legendHeight = rows * (line + 4) + (rows ? 4 : 0);
    const double top = titleHeight_, bottom = height() - timeAxisHeight_ - legendHeight;
    // The legend is laid out from y = 0 and then moved below the time axis, at the bottom of the
    // widget.
    for (QRect& r : legend_) r.translate(0, static_cast<int>(bottom) + timeAxisHeight_);
    // The value axes' ticks for the plot's height; their labels decide their widths.
    const int maxTicks = std::max(2, static_cast<int>((bottom - top) / (2.5 * line)));
    const char separator = data_ && data_->decimalComma ? ',' : '.';
    double left = 4, right = width() - 4;
    for (Axis& a : axes_) {
        a.ticks = view::NiceValueTicks(a.lo, a.hi, maxTicks, separator);
        int widest = 0;
        for (const std::string& l : a.ticks.labels) widest = std::max(widest, fm.horizontalAdvance(QString::fromStdString(l)));
        a.width = widest + line + 14;  // labels, ticks and the title turned on its side
        (a.right ? right : left) += a.right ? -a.width : a.width;
    }
    if (axes_.empty()) left = 12, right = width() - 12;
    // The last time label may reach past the plot's right edge.
    right = std::min(right, width() - 4.0 - fm.horizontalAdvance(QStringLiteral("00.00.0000")) / 2.0);
    plot_ = QRectF(left, top, std::max(10.0, right - left), std::max(10.0, bottom - top));
    timeTicks_ = {};
    // Without rows, the time ticks stay empty instead of being computed for a range starting at
    // time 0.
    if (!data_ || data_->Rows() == 0) return;  // no times to show, not the calendar's first day
    timeTicks_ = view::NiceTimeTicks(from_, to_, std::max(2, static_cast<int>(plot_.width() / (fm.horizontalAdvance(QStringLiteral("00.00.0000")) + 24))));
}

// For times 0 to 1000 the margin is max(60, 50) = 60, so the allowed window is 0 to 1060 (the
// lower end is cut at 0); the span is held between 60 s and that window, and the start is moved so
// the whole span fits.
std::pair<std::uint32_t, std::uint32_t> CArchiveChartView::Clamped(double from, double to) const {
    // Within the archive's times and a twentieth of their span around them.
    const double margin = std::max(kMinSpan, (static_cast<double>(last_) - first_) * 0.05);
    const double lo = std::max(0.0, first_ - margin), hi = std::min(4294967295.0, last_ + margin);
    const double span = std::clamp(to - from, kMinSpan, hi - lo);
    from = std::clamp(from, lo, hi - span);
    return {static_cast<std::uint32_t>(std::llround(from)), static_cast<std::uint32_t>(std::llround(from + span))};
}

void CArchiveChartView::Remember() {
    // The same range twice in a row is stored once, and every new range clears the forward steps.
    if (!back_.empty() && back_.back() == std::pair(from_, to_)) return;
    back_.emplace_back(from_, to_);
    forward_.clear();
}

void CArchiveChartView::MoveTo(std::uint32_t from, std::uint32_t to, bool remember) {
    const auto [f, t] = Clamped(from, to);
    // Only a real change is recorded, so a move that Clamped undoes leaves the history alone.
    if (remember && (f != from_ || t != to_)) Remember();
    from_ = f;
    to_ = t;
    Refresh();
    Q_EMIT rangeChanged();
}

void CArchiveChartView::SetRange(std::uint32_t from, std::uint32_t to) { MoveTo(from, to, true); }

void CArchiveChartView::ShowAll() { MoveTo(first_, last_, true); }

void CArchiveChartView::Zoom(double factor, double anchor) {
    const double span = static_cast<double>(to_) - from_;
    // The time under the anchor stays put: a span of 0 to 1000 zoomed by 0.5 at anchor 0.25 keeps
    // t = 250 at a quarter of the width and shows 125 to 625.
    const double at = from_ + span * anchor;
    const double newSpan = std::max(kMinSpan, span * factor);
    const auto [f, t] = Clamped(at - newSpan * anchor, at - newSpan * anchor + newSpan);
    MoveTo(f, t, true);
}

void CArchiveChartView::Pan(double share) {
    // The shift is a share of the shown span, so a pan of 0.1 over 1000 s moves by 100 s, and
    // Clamped stops it at the window's edge.
    const double shift = (static_cast<double>(to_) - from_) * share;
    const auto [f, t] = Clamped(from_ + shift, to_ + shift);
    MoveTo(f, t, true);
}

bool CArchiveChartView::Step(std::vector<std::pair<std::uint32_t, std::uint32_t>>& toward,
                             std::vector<std::pair<std::uint32_t, std::uint32_t>>& away) {
    if (toward.empty()) return false;
    away.emplace_back(from_, to_);
    const auto [f, t] = toward.back();
    toward.pop_back();
    // MoveTo does not record here, since that would clear the forward steps this step has just
    // filled.
    MoveTo(f, t, false);
    return true;
}

bool CArchiveChartView::Back() { return Step(back_, forward_); }

bool CArchiveChartView::Forward() { return Step(forward_, back_); }

QStringList CArchiveChartView::SeriesNames() const {
    QStringList names;
    for (const Series& s : series_) names << s.name;
    return names;
}

int CArchiveChartView::PointCount() const {
    int n = 0;
    // Hidden series have no points after Redecimate, so only visible ones count.
    for (const Series& s : series_) n += static_cast<int>(s.points.size() + s.shownBars.size());
    return n;
}

QString CArchiveChartView::AxisTitle(int axis) const {
    const Axis& a = axes_.at(static_cast<std::size_t>(axis));
    QString title = a.unit.isEmpty() ? QStringLiteral("-") : a.unit;
    // A tick offset common to all labels goes in front of the unit in the title.
    if (!a.ticks.offsetText.empty()) title = QString::fromStdString(a.ticks.offsetText) + QLatin1Char(' ') + title;
    return title;
}

QStringList CArchiveChartView::AxisLabels(int axis) const {
    QStringList labels;
    for (const std::string& l : axes_.at(static_cast<std::size_t>(axis)).ticks.labels) labels << QString::fromStdString(l);
    return labels;
}

QStringList CArchiveChartView::TimeLabels() const {
    QStringList labels;
    for (const std::string& l : timeTicks_.labels) labels << QString::fromStdString(l);
    return labels;
}

double CArchiveChartView::XOf(std::uint32_t time) const {
    // The range is always at least 60 s wide, so the division is safe; times outside the range map
    // outside the plot.
    return plot_.left() + (static_cast<double>(time) - from_) / (static_cast<double>(to_) - from_) * plot_.width();
}

std::uint32_t CArchiveChartView::TimeAt(double x) const {
    const double t = from_ + (x - plot_.left()) / plot_.width() * (static_cast<double>(to_) - from_);
    // Rounded and clamped to the 32-bit range of PLC times.
    return static_cast<std::uint32_t>(std::clamp(std::llround(t), 0ll, 4294967295ll));
}

double CArchiveChartView::YOf(const Axis& axis, double value) const {
    return plot_.bottom() - (value - axis.lo) / (axis.hi - axis.lo) * plot_.height();
}

QRect CArchiveChartView::LegendEntry(int index) const { return legend_.at(static_cast<std::size_t>(index)); }

QString CArchiveChartView::Title() const {
    QString title = data_ ? QString::fromStdString(data_->path.filename().string()) : QString();
    if (sources_[1].data) title += QStringLiteral(" + [2] ") + QString::fromStdString(sources_[1].data->path.filename().string());
    if (data_ && data_->Rows())
        title += QStringLiteral("   %1 – %2 (čas PLC)")
                     .arg(QString::fromStdString(view::FormatViewTime(from_)), QString::fromStdString(view::FormatViewTime(to_)));
    return title;
}

// A line never leads across a gap (missing records, a long step, the time going back, a new
// start of the IDs): the rows of a gap are sorted, and each pair of neighbouring points asks once.
bool CArchiveChartView::BreakBetween(const Series& s, std::size_t rowBefore, std::size_t rowAfter) const {
    const std::vector<std::size_t>& rows = sources_[static_cast<std::size_t>(s.source)].breakRows;
    // The first break row after rowBefore decides: with breakRows {5, 9}, rows 4 to 5 break
    // because 5 ≤ 5, while rows 5 to 7 do not, so a gap's row starts a new line and no line leads
    // into it.
    const auto it = std::upper_bound(rows.begin(), rows.end(), rowBefore);
    return it != rows.end() && *it <= rowAfter;
}

std::optional<std::size_t> CArchiveChartView::NearestRow(QPointF at) const {
    // Only points within 20 pixels count, and the closest wins across all visible series.
    double best = 20 * 20;  // pixels, squared
    std::optional<std::size_t> row;
    for (const Series& s : series_) {
        if (!s.visible || s.axis < 0) continue;
        const Axis& a = axes_[static_cast<std::size_t>(s.axis)];
        for (const view::SeriesPoint& p : s.points) {
            const double dx = XOf(p.time) - at.x(), dy = YOf(a, p.value) - at.y();
            if (dx * dx + dy * dy < best) best = dx * dx + dy * dy, row = p.row;
        }
    }
    return row;
}

// The point of a series the crosshair at `x` reads: the nearer end of the line under it, or a point
// within a few pixels; none in a gap or beyond the series' ends. Thinned points are rows of the file.
const view::SeriesPoint* CArchiveChartView::PointUnder(const Series& s, double x) const {
    constexpr double kNear = 8;
    const view::SeriesPoint* best = nullptr;
    auto consider = [&](const view::SeriesPoint& p) {
        if (!best || std::abs(XOf(p.time) - x) < std::abs(XOf(best->time) - x)) best = &p;
    };
    for (std::size_t i = 0; i < s.points.size(); ++i) {
        const view::SeriesPoint& p = s.points[i];
        // Points near the mouse count even without a line to a neighbour, so isolated points are
        // still found.
        if (std::abs(XOf(p.time) - x) <= kNear) consider(p);
        if (i + 1 < s.points.size()) {
            const view::SeriesPoint& q = s.points[i + 1];
            const double a = XOf(p.time), b = XOf(q.time);
            // Between two points joined by a line, the nearer end is taken; a new run or a gap
            // between them leaves the mouse in empty space.
            if (x > std::min(a, b) && x < std::max(a, b) && !q.newRun && !BreakBetween(s, p.row, q.row))
                consider(std::abs(a - x) <= std::abs(b - x) ? p : q);
        }
    }
    return best;
}

void CArchiveChartView::UpdateCrosshair(QPointF at) {
    crosshair_.clear();
    crosshairColors_.clear();
    crosshairMarks_.clear();
    // Outside the plot, all three lists stay empty, which removes the crosshair.
    if (!data_ || !plot_.contains(at)) return;
    const char separator = data_->decimalComma ? ',' : '.';
    std::optional<std::uint32_t> time;
    QStringList values;
    const std::uint32_t mouseTime = TimeAt(at.x());
    for (const Series& s : series_) {
        if (s.visible && s.bars) {
            // The bar under the mouse, if any.
            for (const view::ConsumptionBar& b : s.shownBars)
                if (mouseTime > b.from && mouseTime <= b.to) {
                    QString line = QStringLiteral("%1: %2 %3 (%4 – %5)")
                                       .arg(s.name, QString::fromStdString(view::FormatViewValue(b.value, separator)), s.unit,
                                            QString::fromStdString(view::FormatViewTime(b.from)),
                                            QString::fromStdString(view::FormatViewTime(b.to)));
                    if (b.reset) line += QStringLiteral(", počitadlo kleslo");
                    values << line;
                    crosshairColors_.push_back(s.color);
                    break;
                }
            continue;
        }
        if (!s.visible) continue;
        const view::SeriesPoint* best = PointUnder(s, at.x());
        if (!best) continue;
        // The first series that has a point sets the time shown on the top line; a series whose
        // point lies at another time appends its own time.
        if (!time) time = best->time;
        QString line = QStringLiteral("%1: %2").arg(s.name, QString::fromStdString(view::FormatViewValue(best->value, separator)));
        if (!s.unit.isEmpty()) line += QLatin1Char(' ') + s.unit;
        if (best->time != *time) line += QStringLiteral("  (%1)").arg(QString::fromStdString(view::FormatViewTime(best->time)));
        values << line;
        crosshairColors_.push_back(s.color);
        crosshairMarks_.emplace_back(QPointF(XOf(best->time), YOf(axes_[static_cast<std::size_t>(s.axis)], best->value)), s.color);
    }
    // With no series point under the mouse, the top line shows the mouse's time.
    crosshair_ << QString::fromStdString(view::FormatViewTime(time.value_or(mouseTime))) << values;
    // The colour list gets an entry for the time line first, so it lines up with crosshair_ entry
    // for entry.
    crosshairColors_.insert(crosshairColors_.begin(), palette().color(QPalette::Text));
}

}  // namespace quillon::ui
