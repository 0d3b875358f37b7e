// What the archive's chart does with keys and the mouse, and its exports.

#include <algorithm>

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QSvgGenerator>
#include <QWheelEvent>

#include "ui/ArchiveChartView.h"

namespace quillon::ui {

namespace {
// A press that moves less than this is a click.
constexpr int kDragPixels = 4;
// A wheel turn this soon after the last one belongs to the same zoom in the history.
constexpr qint64 kWheelGestureMs = 600;
}  // namespace

void CArchiveChartView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Redecimate();
}

void CArchiveChartView::keyPressEvent(QKeyEvent* event) {
    const bool alt = event->modifiers() & Qt::AltModifier;
    switch (event->key()) {
    case Qt::Key_Plus: Zoom(0.5); break;
    case Qt::Key_Minus: Zoom(2.0); break;
    case Qt::Key_Left: alt ? (void)Back() : Pan(-0.2); break;
    case Qt::Key_Right: alt ? (void)Forward() : Pan(0.2); break;
    case Qt::Key_Home: ShowAll(); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void CArchiveChartView::wheelEvent(QWheelEvent* event) {
    if (event->angleDelta().y() == 0) return;
    const double anchor = plot_.width() > 0 ? std::clamp((event->position().x() - plot_.left()) / plot_.width(), 0.0, 1.0) : 0.5;
    // One turn of the wheel, however many steps, is one entry of the history.
    const bool sameGesture = lastWheel_.isValid() && lastWheel_.elapsed() < kWheelGestureMs;
    const double factor = event->angleDelta().y() > 0 ? 0.8 : 1.25;
    const double span = static_cast<double>(to_) - from_, at = from_ + span * anchor;
    const auto [f, t] = Clamped(at - span * factor * anchor, at - span * factor * anchor + span * factor);
    MoveTo(f, t, !sameGesture);
    lastWheel_.start();
    event->accept();
}

void CArchiveChartView::mousePressEvent(QMouseEvent* event) {
    pressAt_ = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        panning_ = true;
        panned_ = false;
    } else if (event->button() == Qt::LeftButton) {
        // A click on a legend entry hides or shows its series.
        for (std::size_t i = 0; i < legend_.size(); ++i)
            if (legend_[i].contains(pressAt_)) {
                SetSeriesVisible(static_cast<int>(i), !series_[i].visible);
                event->accept();
                return;
            }
        selecting_ = plot_.contains(event->position());
    }
    event->accept();
}

void CArchiveChartView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint now = event->position().toPoint();
    if (panning_) {
        if (plot_.width() > 0 && now.x() != pressAt_.x()) {
            // The whole drag is one entry of the history.
            const double shift = -(now.x() - pressAt_.x()) / plot_.width() * (static_cast<double>(to_) - from_);
            const auto [f, t] = Clamped(from_ + shift, to_ + shift);
            MoveTo(f, t, !panned_);
            pressAt_ = now;
            panned_ = true;
        }
    } else if (selecting_ && std::abs(now.x() - pressAt_.x()) >= kDragPixels) {
        const double a = std::clamp<double>(std::min(now.x(), pressAt_.x()), plot_.left(), plot_.right());
        const double b = std::clamp<double>(std::max(now.x(), pressAt_.x()), plot_.left(), plot_.right());
        band_->setGeometry(QRect(QPoint(static_cast<int>(a), static_cast<int>(plot_.top())),
                                 QPoint(static_cast<int>(b), static_cast<int>(plot_.bottom()))));
        band_->show();
    }
    mouse_ = event->position();
    UpdateCrosshair(*mouse_);
    update();
    event->accept();
}

void CArchiveChartView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint now = event->position().toPoint();
    if (event->button() == Qt::RightButton && panning_) {
        panning_ = false;
        if (!panned_) Zoom(2.0);
    } else if (event->button() == Qt::LeftButton && selecting_) {
        selecting_ = false;
        band_->hide();
        if (std::abs(now.x() - pressAt_.x()) >= kDragPixels) {
            std::uint32_t a = TimeAt(std::min(now.x(), pressAt_.x())), b = TimeAt(std::max(now.x(), pressAt_.x()));
            // A span of more than ten minutes starts and ends on whole minutes: the title reads better.
            if (b - a > 600) a = (a + 30) / 60 * 60, b = (b + 30) / 60 * 60;
            SetRange(a, b);
        } else if (const auto row = NearestRow(event->position())) {
            Q_EMIT rowPicked(*row);
        }
    }
    event->accept();
}

void CArchiveChartView::leaveEvent(QEvent* event) {
    mouse_.reset();
    crosshair_.clear();
    update();
    QWidget::leaveEvent(event);
}

bool CArchiveChartView::ExportPng(const QString& path) {
    QImage image(size() * devicePixelRatio(), QImage::Format_ARGB32);
    image.setDevicePixelRatio(devicePixelRatio());
    QPainter painter(&image);
    Paint(painter);
    painter.end();
    return image.save(path, "PNG");
}

bool CArchiveChartView::ExportSvg(const QString& path) {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(size());
    svg.setViewBox(rect());
    svg.setTitle(Title());
    QPainter painter;
    if (!painter.begin(&svg)) return false;
    Paint(painter);
    return painter.end();
}

}  // namespace quillon::ui
