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
constexpr int kMarkers = 6;
// The smallest span shown, in seconds.
constexpr double kMinSpan = 60;

}  // namespace

CArchiveChartView::CArchiveChartView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 220);
    band_ = new QRubberBand(QRubberBand::Rectangle, this);
}

void CArchiveChartView::SetArchive(const view::CArchiveData* data, std::vector<view::ArchiveGap> gaps) {
    data_ = data;
    gaps_ = std::move(gaps);
    breakRows_.clear();
    for (const view::ArchiveGap& g : gaps_) breakRows_.push_back(g.row);
    std::sort(breakRows_.begin(), breakRows_.end());
    first_ = last_ = 0;
    if (data_ && data_->Rows()) {
        first_ = last_ = data_->times[0];
        for (std::size_t r = 0; r < data_->Rows(); ++r) {
            first_ = std::min(first_, data_->times[r]);
            last_ = std::max(last_, data_->times[r]);
        }
    }
    if (last_ - first_ < kMinSpan) last_ = first_ + static_cast<std::uint32_t>(kMinSpan);
    from_ = first_;
    to_ = last_;
    back_.clear();
    forward_.clear();
    highlight_.reset();
    series_.clear();
    Rebuild();
}

void CArchiveChartView::ShowColumns(const std::vector<int>& columns) {
    std::vector<Series> old = std::move(series_);
    series_.clear();
    if (data_)
        for (int column : columns) {
            const view::ArchiveColumnInfo& info = data_->columns[static_cast<std::size_t>(column)];
            Series s;
            s.column = column;
            s.name = QString::fromStdString(info.Label(static_cast<std::size_t>(column) + 1));
            s.unit = QString::fromStdString(info.unit);
            s.color = kPalette[static_cast<std::size_t>(column) % std::size(kPalette)];
            s.marker = column % kMarkers;
            // A series hidden from the legend stays hidden while others come and go.
            for (const Series& o : old)
                if (o.column == column) s.visible = o.visible;
            series_.push_back(std::move(s));
        }
    Rebuild();
}

void CArchiveChartView::SetAxisPerSeries(bool perSeries) {
    axisPerSeries_ = perSeries;
    Rebuild();
}

void CArchiveChartView::SetSeriesVisible(int index, bool visible) {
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
// and the right.
void CArchiveChartView::Rebuild() {
    axes_.clear();
    std::map<QString, int> axisOfUnit;
    for (std::size_t i = 0; i < series_.size(); ++i) {
        Series& s = series_[i];
        s.axis = -1;
        if (!s.visible) continue;
        if (!axisPerSeries_) {
            auto [it, fresh] = axisOfUnit.try_emplace(s.unit, static_cast<int>(axes_.size()));
            if (!fresh) {
                s.axis = it->second;
                axes_[static_cast<std::size_t>(s.axis)].series.push_back(static_cast<int>(i));
                axes_[static_cast<std::size_t>(s.axis)].color = palette().color(QPalette::WindowText);
                continue;
            }
        }
        s.axis = static_cast<int>(axes_.size());
        Axis a;
        a.unit = s.unit;
        a.series = {static_cast<int>(i)};
        a.color = s.color;
        a.right = axes_.size() % 2 == 1;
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
    Lay();  // the plot's width first, from the last axes
    if (!data_) return;
    const auto pixels = static_cast<unsigned>(std::max(50.0, plot_.width()));
    for (Series& s : series_) {
        s.points.clear();
        if (!s.visible) continue;
        const auto column = static_cast<std::size_t>(s.column);
        const view::CExtremesIndex* index = column < data_->extremes.size() ? &data_->extremes[column] : nullptr;
        s.points = view::CDecimator::Decimate(data_->times, data_->values[column], from_, to_, pixels, index);
    }
    for (Axis& a : axes_) {
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        for (int i : a.series)
            for (const view::SeriesPoint& p : series_[static_cast<std::size_t>(i)].points)
                if (p.time >= from_ && p.time <= to_) lo = std::min(lo, p.value), hi = std::max(hi, p.value);
        if (lo > hi) lo = 0, hi = 1;
        const double margin = hi > lo ? (hi - lo) * 0.05 : std::max(1.0, std::abs(hi) * 0.05);
        a.lo = lo - margin;
        a.hi = hi + margin;
    }
    Lay();  // again: the labels of the new ranges decide the axes' widths
}

// Where the title, the axes, the plot and the legend go, and the ticks for that room.
void CArchiveChartView::Lay() {
    const QFontMetrics fm(font());
    const int line = fm.height();
    titleHeight_ = line + 8;
    timeAxisHeight_ = 2 * line + 10;
    // The legend: entries in rows as wide as the widget.
    legend_.assign(series_.size(), QRect());
    int x = 8, y = 0, rows = series_.empty() ? 0 : 1;
    for (std::size_t i = 0; i < series_.size(); ++i) {
        const int w = 34 + fm.horizontalAdvance(series_[i].name);
        if (x > 8 && x + w > width() - 8) x = 8, y += line + 4, ++rows;
        legend_[i] = QRect(x, y, std::min(w, width() - 16), line + 2);
        x += w + 12;
    }
    const int legendHeight = rows * (line + 4) + (rows ? 4 : 0);
    const double top = titleHeight_, bottom = height() - timeAxisHeight_ - legendHeight;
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
    if (!data_ || data_->Rows() == 0) return;  // no times to show, not the calendar's first day
    timeTicks_ = view::NiceTimeTicks(from_, to_, std::max(2, static_cast<int>(plot_.width() / (fm.horizontalAdvance(QStringLiteral("00.00.0000")) + 24))));
}

std::pair<std::uint32_t, std::uint32_t> CArchiveChartView::Clamped(double from, double to) const {
    // Within the archive's times and a twentieth of their span around them.
    const double margin = std::max(kMinSpan, (static_cast<double>(last_) - first_) * 0.05);
    const double lo = std::max(0.0, first_ - margin), hi = std::min(4294967295.0, last_ + margin);
    const double span = std::clamp(to - from, kMinSpan, hi - lo);
    from = std::clamp(from, lo, hi - span);
    return {static_cast<std::uint32_t>(std::llround(from)), static_cast<std::uint32_t>(std::llround(from + span))};
}

void CArchiveChartView::Remember() {
    if (!back_.empty() && back_.back() == std::pair(from_, to_)) return;
    back_.emplace_back(from_, to_);
    forward_.clear();
}

void CArchiveChartView::MoveTo(std::uint32_t from, std::uint32_t to, bool remember) {
    const auto [f, t] = Clamped(from, to);
    if (remember && (f != from_ || t != to_)) Remember();
    from_ = f;
    to_ = t;
    Refresh();
    if (mouse_) UpdateCrosshair(*mouse_);
    Q_EMIT rangeChanged();
}

void CArchiveChartView::SetRange(std::uint32_t from, std::uint32_t to) { MoveTo(from, to, true); }

void CArchiveChartView::ShowAll() { MoveTo(first_, last_, true); }

void CArchiveChartView::Zoom(double factor, double anchor) {
    const double span = static_cast<double>(to_) - from_;
    const double at = from_ + span * anchor;
    const double newSpan = std::max(kMinSpan, span * factor);
    const auto [f, t] = Clamped(at - newSpan * anchor, at - newSpan * anchor + newSpan);
    MoveTo(f, t, true);
}

void CArchiveChartView::Pan(double share) {
    const double shift = (static_cast<double>(to_) - from_) * share;
    const auto [f, t] = Clamped(from_ + shift, to_ + shift);
    MoveTo(f, t, true);
}

bool CArchiveChartView::Back() {
    if (back_.empty()) return false;
    forward_.emplace_back(from_, to_);
    const auto [f, t] = back_.back();
    back_.pop_back();
    MoveTo(f, t, false);
    return true;
}

bool CArchiveChartView::Forward() {
    if (forward_.empty()) return false;
    back_.emplace_back(from_, to_);
    const auto [f, t] = forward_.back();
    forward_.pop_back();
    MoveTo(f, t, false);
    return true;
}

QStringList CArchiveChartView::SeriesNames() const {
    QStringList names;
    for (const Series& s : series_) names << s.name;
    return names;
}

int CArchiveChartView::PointCount() const {
    int n = 0;
    for (const Series& s : series_) n += static_cast<int>(s.points.size());
    return n;
}

QString CArchiveChartView::AxisTitle(int axis) const {
    const Axis& a = axes_.at(static_cast<std::size_t>(axis));
    QString title = a.unit.isEmpty() ? QStringLiteral("-") : a.unit;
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
    return plot_.left() + (static_cast<double>(time) - from_) / (static_cast<double>(to_) - from_) * plot_.width();
}

std::uint32_t CArchiveChartView::TimeAt(double x) const {
    const double t = from_ + (x - plot_.left()) / plot_.width() * (static_cast<double>(to_) - from_);
    return static_cast<std::uint32_t>(std::clamp(std::llround(t), 0ll, 4294967295ll));
}

double CArchiveChartView::YOf(const Axis& axis, double value) const {
    return plot_.bottom() - (value - axis.lo) / (axis.hi - axis.lo) * plot_.height();
}

QRect CArchiveChartView::LegendEntry(int index) const { return legend_.at(static_cast<std::size_t>(index)); }

QString CArchiveChartView::Title() const {
    QString title = data_ ? QString::fromStdString(data_->path.filename().string()) : QString();
    if (data_ && data_->Rows())
        title += QStringLiteral("   %1 – %2 (čas PLC)")
                     .arg(QString::fromStdString(view::FormatViewTime(from_)), QString::fromStdString(view::FormatViewTime(to_)));
    return title;
}

// A line never leads across a gap (missing records, a long step, the time going back, a new
// start of the IDs): the rows of a gap are sorted, and each pair of neighbouring points asks once.
bool CArchiveChartView::BreakBetween(std::size_t rowBefore, std::size_t rowAfter) const {
    const auto it = std::upper_bound(breakRows_.begin(), breakRows_.end(), rowBefore);
    return it != breakRows_.end() && *it <= rowAfter;
}

std::optional<std::size_t> CArchiveChartView::NearestRow(QPointF at) const {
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

void CArchiveChartView::UpdateCrosshair(QPointF at) {
    crosshair_.clear();
    if (!data_ || !plot_.contains(at)) return;
    const char separator = data_->decimalComma ? ',' : '.';
    std::optional<std::uint32_t> time;
    QStringList values;
    for (const Series& s : series_) {
        if (!s.visible || s.points.empty()) continue;
        // The point nearest to the mouse in time: a row of the file, as thinned points all are.
        const view::SeriesPoint* best = nullptr;
        for (const view::SeriesPoint& p : s.points)
            if (!best || std::abs(XOf(p.time) - at.x()) < std::abs(XOf(best->time) - at.x())) best = &p;
        if (!time) time = best->time;
        QString line = QStringLiteral("%1: %2").arg(s.name, QString::fromStdString(view::FormatViewValue(best->value, separator)));
        if (!s.unit.isEmpty()) line += QLatin1Char(' ') + s.unit;
        if (best->time != *time) line += QStringLiteral("  (%1)").arg(QString::fromStdString(view::FormatViewTime(best->time)));
        values << line;
    }
    crosshair_ << QString::fromStdString(view::FormatViewTime(time.value_or(TimeAt(at.x())))) << values;
}

}  // namespace quillon::ui
