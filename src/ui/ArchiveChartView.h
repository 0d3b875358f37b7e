#pragma once
// The archive's chart: the chosen value columns over the PLC's own time (a plain calendar time,
// never shifted by the PC's time zone), one value axis per series or per unit, round ticks, the
// gaps shaded and the line broken at each of them. Each series is thinned to min/max per pixel
// column of the range shown, again whenever the range changes, so zooming stays fluid for a
// million rows.
// Mouse: drag to zoom into a span, click to pick the nearest row, wheel to zoom, right-drag to pan,
// right-click to zoom out, click a legend entry to hide or show its series; the crosshair shows
// the time and every visible series' value under the mouse. Keys: + and - zoom, arrows pan, Home
// shows everything, Alt+Left and Alt+Right go back and forward through the zoom history.

#include <cstdint>
#include <optional>
#include <vector>

#include <QElapsedTimer>
#include <QWidget>

#include "view/ArchiveSummary.h"
#include "view/AxisTicks.h"
#include "view/Decimator.h"

class QRubberBand;

namespace quillon::ui {

class CArchiveChartView : public QWidget {
    Q_OBJECT
public:
    explicit CArchiveChartView(QWidget* parent = nullptr);

    // The archive to show (kept by the caller while the view shows it) and its gaps.
    void SetArchive(const view::CArchiveData* data, std::vector<view::ArchiveGap> gaps);
    // Shows these value columns.
    void ShowColumns(const std::vector<int>& columns);
    // One value axis for each series (the default) or one for each unit.
    void SetAxisPerSeries(bool perSeries);
    bool AxisPerSeries() const { return axisPerSeries_; }
    // A series (index into the shown columns) hidden or shown, as a click on its legend entry does.
    void SetSeriesVisible(int index, bool visible);
    bool SeriesVisible(int index) const;
    // The span of the rows picked in the table, marked on the chart; an empty optional clears it.
    void SetHighlight(std::optional<std::pair<std::uint32_t, std::uint32_t>> span);
    std::optional<std::pair<std::uint32_t, std::uint32_t>> Highlight() const { return highlight_; }

    // The time range shown (PLC time), and setting it. The range stays within the archive's
    // times and a margin; SetRange goes into the zoom history, as every move of the user does.
    std::uint32_t From() const { return from_; }
    std::uint32_t To() const { return to_; }
    void SetRange(std::uint32_t from, std::uint32_t to);
    void ShowAll();
    void Zoom(double factor, double anchor = 0.5);  // factor < 1 zooms in; anchor: share of the width
    void Pan(double share);                         // share of the width, positive to later times
    bool Back();
    bool Forward();
    bool CanGoBack() const { return !back_.empty(); }
    bool CanGoForward() const { return !forward_.empty(); }

    QStringList SeriesNames() const;
    // Points drawn in all visible series together.
    int PointCount() const;
    // What the axes show: value axes from left to right, their titles and tick labels.
    int ValueAxisCount() const { return static_cast<int>(axes_.size()); }
    QString AxisTitle(int axis) const;
    QStringList AxisLabels(int axis) const;
    QStringList TimeLabels() const;
    // Where things are, in the widget: a PLC time's x, the plot area, a series' legend entry.
    double XOf(std::uint32_t time) const;
    QRectF PlotArea() const { return plot_; }
    QRect LegendEntry(int index) const;
    // The crosshair's lines (time, then "name: value unit" per visible series); empty when the
    // mouse is not over the plot.
    QStringList CrosshairLines() const { return crosshair_; }

    bool ExportPng(const QString& path);
    bool ExportSvg(const QString& path);
    // The chart's title line: file name and time range (PLC time); exports carry it too.
    QString Title() const;

Q_SIGNALS:
    void rangeChanged();
    void rowPicked(std::size_t row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Series {
        int column = 0;
        QString name, unit;
        QColor color;
        int marker = 0;
        bool visible = true;
        int axis = -1;
        std::vector<view::SeriesPoint> points;
    };
    struct Axis {
        QString unit;
        std::vector<int> series;
        double lo = 0, hi = 1;
        view::ValueTicks ticks;
        bool right = false;
        int width = 0;
        QColor color;
    };

    void Rebuild();
    void Refresh();
    void Redecimate();
    void Lay();
    void MoveTo(std::uint32_t from, std::uint32_t to, bool remember);
    void Remember();
    std::pair<std::uint32_t, std::uint32_t> Clamped(double from, double to) const;
    double YOf(const Axis& axis, double value) const;
    std::uint32_t TimeAt(double x) const;
    void UpdateCrosshair(QPointF at);
    std::optional<std::size_t> NearestRow(QPointF at) const;
    bool BreakBetween(std::size_t rowBefore, std::size_t rowAfter) const;
    void Paint(QPainter& painter) const;
    void PaintSeries(QPainter& painter, const Series& s) const;
    void PaintAxes(QPainter& painter) const;
    void PaintLegend(QPainter& painter) const;
    void PaintCrosshair(QPainter& painter) const;

    const view::CArchiveData* data_ = nullptr;
    std::vector<view::ArchiveGap> gaps_;
    std::vector<std::size_t> breakRows_;  // sorted: rows a line never leads to
    std::vector<Series> series_;
    std::vector<Axis> axes_;
    bool axisPerSeries_ = true;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> highlight_;
    std::uint32_t from_ = 0, to_ = 0, first_ = 0, last_ = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> back_, forward_;
    QElapsedTimer lastWheel_;

    QRectF plot_;
    int titleHeight_ = 0, timeAxisHeight_ = 0;
    view::TimeTicks timeTicks_;
    std::vector<QRect> legend_;  // per series

    QRubberBand* band_ = nullptr;
    QPoint pressAt_;
    bool selecting_ = false, panning_ = false, panned_ = false;
    std::optional<QPointF> mouse_;
    QStringList crosshair_;
};

}  // namespace quillon::ui
