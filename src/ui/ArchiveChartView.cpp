#include "ui/ArchiveChartView.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QKeyEvent>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgGenerator>
#include <QTimeZone>
#include <QValueAxis>
#include <QWheelEvent>

#include "view/Decimator.h"

namespace quillon::ui {

CArchiveChartView::CArchiveChartView(QWidget* parent) : QChartView(new QChart, parent) {
    setRubberBand(QChartView::HorizontalRubberBand);
    setFocusPolicy(Qt::StrongFocus);
    chart()->legend()->setAlignment(Qt::AlignBottom);
    chart()->setMargins(QMargins(4, 4, 4, 4));
    timeAxis_ = new QDateTimeAxis;
    timeAxis_->setFormat(QStringLiteral("dd.MM.yyyy hh:mm"));
    timeAxis_->setTickCount(5);
    chart()->addAxis(timeAxis_, Qt::AlignBottom);
    connect(timeAxis_, &QDateTimeAxis::rangeChanged, this, [this] { OnAxisRangeChanged(); });
}

qreal CArchiveChartView::AxisValue(std::uint32_t time) {
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(time, QTimeZone::utc());
    return static_cast<qreal>(QDateTime(utc.date(), utc.time()).toMSecsSinceEpoch());
}

std::uint32_t CArchiveChartView::PlcTime(qreal axisValue) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(axisValue));
    const qint64 t = QDateTime(local.date(), local.time(), QTimeZone::utc()).toSecsSinceEpoch();
    return static_cast<std::uint32_t>(std::clamp<qint64>(t, 0, 0xFFFFFFFFll));
}

void CArchiveChartView::SetArchive(const view::CArchiveData* data, std::vector<view::ArchiveGap> gaps) {
    data_ = data;
    gaps_ = std::move(gaps);
    first_ = last_ = 0;
    if (data_ && data_->Rows()) {
        first_ = data_->times[0];
        last_ = data_->times[data_->Rows() - 1];
        for (std::size_t r = 0; r < data_->Rows(); ++r) {
            first_ = std::min(first_, data_->times[r]);
            last_ = std::max(last_, data_->times[r]);
        }
    }
    if (last_ == first_) last_ = first_ + 60;
    from_ = first_;
    to_ = last_;
    columns_.clear();
    Rebuild();
}

void CArchiveChartView::ShowColumns(const std::vector<int>& columns) {
    columns_ = columns;
    Rebuild();
}

void CArchiveChartView::Rebuild() {
    QChart* c = chart();
    for (QLineSeries* s : series_) {
        c->removeSeries(s);
        delete s;
    }
    series_.clear();
    for (QValueAxis* a : valueAxes_) {
        c->removeAxis(a);
        delete a;
    }
    valueAxes_.clear();
    axisOfSeries_.clear();
    // The date axis goes in again after the value axes, so that the layout leaves it its room.
    c->removeAxis(timeAxis_);
    c->addAxis(timeAxis_, Qt::AlignBottom);
    if (!data_) return;
    std::map<std::string, int> axisOfUnit;
    for (int column : columns_) {
        const view::ArchiveColumnInfo& info = data_->columns[static_cast<std::size_t>(column)];
        auto [it, fresh] = axisOfUnit.try_emplace(info.unit, static_cast<int>(valueAxes_.size()));
        if (fresh) {
            auto* axis = new QValueAxis;
            axis->setTitleText(QString::fromStdString(info.unit.empty() ? std::string("-") : info.unit));
            axis->setLabelFormat(QStringLiteral("%.6g"));
            c->addAxis(axis, valueAxes_.size() % 2 ? Qt::AlignRight : Qt::AlignLeft);
            valueAxes_.push_back(axis);
        }
        auto* s = new QLineSeries;
        s->setName(QString::fromStdString(info.Label(static_cast<std::size_t>(column) + 1)));
        c->addSeries(s);
        s->attachAxis(timeAxis_);
        s->attachAxis(valueAxes_[static_cast<std::size_t>(it->second)]);
        series_.push_back(s);
        axisOfSeries_.push_back(it->second);
    }
    SetRange(from_, to_);
}

void CArchiveChartView::SetRange(std::uint32_t from, std::uint32_t to) {
    if (to <= from) to = from + 1;
    from_ = from;
    to_ = to;
    settingRange_ = true;
    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(AxisValue(from))),
                        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(AxisValue(to))));
    settingRange_ = false;
    Redecimate();
}

void CArchiveChartView::ShowAll() { SetRange(first_, last_); }

void CArchiveChartView::Zoom(double factor, double anchor) {
    const double span = static_cast<double>(to_ - from_);
    const double at = from_ + span * anchor;
    const double newSpan = std::max(60.0, span * factor);
    const double from = std::clamp(at - newSpan * anchor, 0.0, 4294967295.0);
    SetRange(static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(std::min(4294967295.0, from + newSpan)));
}

void CArchiveChartView::Pan(double share) {
    const double shift = static_cast<double>(to_ - from_) * share;
    const double from = std::clamp(from_ + shift, 0.0, 4294967295.0 - (to_ - from_));
    SetRange(static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(from + (to_ - from_)));
}

void CArchiveChartView::OnAxisRangeChanged() {
    if (settingRange_) return;
    // The rubber band or the chart's own zoom set the axis: follow it.
    from_ = PlcTime(static_cast<qreal>(timeAxis_->min().toMSecsSinceEpoch()));
    to_ = std::max(from_ + 1, PlcTime(static_cast<qreal>(timeAxis_->max().toMSecsSinceEpoch())));
    Redecimate();
}

void CArchiveChartView::Redecimate() {
    if (!data_) return;
    const auto pixels = static_cast<unsigned>(std::max(50.0, chart()->plotArea().width()));
    std::vector<std::pair<double, double>> ranges(valueAxes_.size(), {HUGE_VAL, -HUGE_VAL});
    for (std::size_t i = 0; i < series_.size(); ++i) {
        const auto column = static_cast<std::size_t>(columns_[i]);
        const view::CExtremesIndex* index = column < data_->extremes.size() ? &data_->extremes[column] : nullptr;
        const auto points = view::CDecimator::Decimate(data_->times, data_->values[column], from_, to_, pixels, index);
        QList<QPointF> list;
        list.reserve(static_cast<qsizetype>(points.size()));
        // The wall-time shift of the axis is the same across the range unless summer time
        // begins or ends in it; only then is each point converted on its own.
        const qreal shiftFrom = AxisValue(from_) - from_ * 1000.0, shiftTo = AxisValue(to_) - to_ * 1000.0;
        auto x = [&](std::uint32_t t) { return shiftFrom == shiftTo ? t * 1000.0 + shiftFrom : AxisValue(t); };
        auto& range = ranges[static_cast<std::size_t>(axisOfSeries_[i])];
        for (const view::SeriesPoint& p : points) {
            list.append(QPointF(x(p.time), p.value));
            if (p.time >= from_ && p.time <= to_) range = {std::min(range.first, p.value), std::max(range.second, p.value)};
        }
        series_[i]->replace(list);
    }
    for (std::size_t a = 0; a < valueAxes_.size(); ++a) {
        auto [lo, hi] = ranges[a];
        if (lo > hi) lo = 0, hi = 1;
        const double margin = hi > lo ? (hi - lo) * 0.05 : std::max(1.0, std::abs(hi) * 0.05);
        valueAxes_[a]->setRange(lo - margin, hi + margin);
    }
    viewport()->update();
}

QStringList CArchiveChartView::SeriesNames() const {
    QStringList names;
    for (const QLineSeries* s : series_) names << s->name();
    return names;
}

int CArchiveChartView::PointCount() const {
    int n = 0;
    for (const QLineSeries* s : series_) n += static_cast<int>(s->count());
    return n;
}

bool CArchiveChartView::ExportPng(const QString& path) { return grab().save(path, "PNG"); }

bool CArchiveChartView::ExportSvg(const QString& path) {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(size());
    svg.setViewBox(rect());
    svg.setTitle(QStringLiteral("Quillon"));
    QPainter painter;
    if (!painter.begin(&svg)) return false;
    render(&painter);
    return painter.end();
}

void CArchiveChartView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Plus: Zoom(0.5); break;
    case Qt::Key_Minus: Zoom(2.0); break;
    case Qt::Key_Left: Pan(-0.2); break;
    case Qt::Key_Right: Pan(0.2); break;
    case Qt::Key_Home: ShowAll(); break;
    default: QChartView::keyPressEvent(event); return;
    }
    event->accept();
}

void CArchiveChartView::wheelEvent(QWheelEvent* event) {
    const QRectF plot = chart()->plotArea();
    const double anchor = plot.width() > 0 ? std::clamp((event->position().x() - plot.left()) / plot.width(), 0.0, 1.0) : 0.5;
    Zoom(event->angleDelta().y() > 0 ? 0.8 : 1.25, anchor);
    event->accept();
}

void CArchiveChartView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        panning_ = true;
        panned_ = false;
        panStart_ = event->position().toPoint();
        event->accept();
        return;
    }
    QChartView::mousePressEvent(event);
}

void CArchiveChartView::mouseMoveEvent(QMouseEvent* event) {
    if (panning_) {
        const QPoint now = event->position().toPoint();
        const double width = chart()->plotArea().width();
        if (width > 0 && now.x() != panStart_.x()) {
            Pan(-(now.x() - panStart_.x()) / width);
            panStart_ = now;
            panned_ = true;
        }
        event->accept();
        return;
    }
    QChartView::mouseMoveEvent(event);
}

void CArchiveChartView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton && panning_) {
        panning_ = false;
        if (!panned_) Zoom(2.0);
        event->accept();
        return;
    }
    QChartView::mouseReleaseEvent(event);
}

void CArchiveChartView::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    Redecimate();
}

void CArchiveChartView::drawForeground(QPainter* painter, const QRectF& rect) {
    QChartView::drawForeground(painter, rect);
    if (!data_ || series_.empty()) return;
    const QRectF plot = chart()->plotArea();
    const double span = static_cast<double>(to_ - from_);
    painter->save();
    painter->setPen(Qt::NoPen);
    for (const view::ArchiveGap& g : gaps_) {
        if (g.timeAfter < from_ || g.timeBefore > to_) continue;
        const QColor color = g.kind == view::GapKind::LongStep ? QColor(255, 165, 0, 70) : QColor(220, 0, 0, 70);
        double x0 = plot.left() + (static_cast<double>(std::max(g.timeBefore, from_)) - from_) / span * plot.width();
        double x1 = plot.left() + (static_cast<double>(std::min(g.timeAfter, to_)) - from_) / span * plot.width();
        if (x1 - x0 < 3) x0 -= 1.5, x1 = x0 + 3;
        painter->fillRect(QRectF(x0, plot.top(), x1 - x0, plot.height()), color);
    }
    painter->restore();
}

}  // namespace quillon::ui
