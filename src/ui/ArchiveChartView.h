#pragma once
// The archive's chart: the chosen value columns over time, one value axis per unit, a day-first
// date axis, the gaps shaded. Each series is thinned to min/max per pixel column of the range
// shown, again whenever the range changes, so zooming stays fluid for a million rows.
// Mouse: drag to zoom into a span, wheel to zoom, right-drag to pan, right-click to zoom out;
// keys: + and - zoom, arrows pan, Home shows everything.

#include <cstdint>
#include <vector>

#include <QChartView>

#include "view/ArchiveSummary.h"

class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

namespace quillon::ui {

class CArchiveChartView : public QChartView {
    Q_OBJECT
public:
    explicit CArchiveChartView(QWidget* parent = nullptr);

    // The archive to show (kept by the caller while the view shows it) and its gaps.
    void SetArchive(const view::CArchiveData* data, std::vector<view::ArchiveGap> gaps);
    // Shows these value columns.
    void ShowColumns(const std::vector<int>& columns);
    // The time range shown (PLC time), and setting it.
    std::uint32_t From() const { return from_; }
    std::uint32_t To() const { return to_; }
    void SetRange(std::uint32_t from, std::uint32_t to);
    void ShowAll();
    void Zoom(double factor, double anchor = 0.5);  // factor < 1 zooms in; anchor: share of the width
    void Pan(double share);                         // share of the width, positive to later times

    QStringList SeriesNames() const;
    // Points drawn in all series together.
    int PointCount() const;

    bool ExportPng(const QString& path);
    bool ExportSvg(const QString& path);

    // PLC time as a chart's date-axis value and back (the axis shows the wall time of the file).
    static qreal AxisValue(std::uint32_t time);
    static std::uint32_t PlcTime(qreal axisValue);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    void Rebuild();
    void Redecimate();
    void OnAxisRangeChanged();

    const view::CArchiveData* data_ = nullptr;
    std::vector<view::ArchiveGap> gaps_;
    std::vector<int> columns_;
    std::vector<QLineSeries*> series_;
    std::vector<QValueAxis*> valueAxes_;     // one per unit
    std::vector<int> axisOfSeries_;
    QDateTimeAxis* timeAxis_ = nullptr;
    std::uint32_t from_ = 0, to_ = 0, first_ = 0, last_ = 0;
    bool settingRange_ = false;
    bool panning_ = false, panned_ = false;
    QPoint panStart_;
};

}  // namespace quillon::ui
