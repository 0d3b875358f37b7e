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
#include "view/Consumption.h"
#include "view/Decimator.h"

class QRubberBand;

namespace quillon::ui {

class CArchiveChartView : public QWidget {
    Q_OBJECT
public:
    explicit CArchiveChartView(QWidget* parent = nullptr);

    // The archive to show (kept by the caller while the view shows it) and its gaps.
    void SetArchive(const view::CArchiveData* data, std::vector<view::ArchiveGap> gaps);
    // A second archive over the first on the same time axis (the same meter before and after a
    // change, or another archive of the PLC); nullptr takes it away. Kept by the caller meanwhile.
    void SetOverlay(const view::CArchiveData* data, std::vector<view::ArchiveGap> gaps);
    // Shows these value columns of the archive and of the second one.
    void ShowColumns(const std::vector<int>& columns, const std::vector<int>& overlayColumns = {});
    // One value axis for each series (the default) or one for each unit.
    void SetAxisPerSeries(bool perSeries);
    bool AxisPerSeries() const { return axisPerSeries_; }
    // Counter columns (energy, volume) as bars of their consumption per period, or (nullopt) as
    // the counters' readings; other columns stay lines.
    void SetConsumption(std::optional<view::ConsumptionPeriod> period);
    std::optional<view::ConsumptionPeriod> Consumption() const { return consumption_; }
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
    // An archive shown: its rows and where its lines break.
    struct Source {
        const view::CArchiveData* data = nullptr;
        std::vector<view::ArchiveGap> gaps;
        std::vector<std::size_t> breakRows;  // sorted: rows a line never leads to
        std::vector<std::size_t> runStarts;  // rows where the time goes back, for the thinning
    };
    struct Series {
        int source = 0;  // 0: the archive, 1: the second one
        int column = 0;
        QString name, unit;
        QColor color;
        int marker = 0;
        bool visible = true;
        bool bars = false;                          // drawn as consumption bars
        int barSlot = 0;                            // its place among the visible series of bars
        std::vector<view::ConsumptionBar> allBars;  // the whole file's, made once per mode
        std::vector<view::ConsumptionBar> shownBars;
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
    void MakeBars(Series& s) const;
    void Refresh();
    void Redecimate();
    void Lay();
    void MoveTo(std::uint32_t from, std::uint32_t to, bool remember);
    // One step through the zoom history: the range shown goes onto `away`, the last of `toward` is shown.
    bool Step(std::vector<std::pair<std::uint32_t, std::uint32_t>>& toward,
              std::vector<std::pair<std::uint32_t, std::uint32_t>>& away);
    void Remember();
    std::pair<std::uint32_t, std::uint32_t> Clamped(double from, double to) const;
    double YOf(const Axis& axis, double value) const;
    std::uint32_t TimeAt(double x) const;
    void UpdateCrosshair(QPointF at);
    const view::SeriesPoint* PointUnder(const Series& s, double x) const;
    std::optional<std::size_t> NearestRow(QPointF at) const;
    bool BreakBetween(const Series& s, std::size_t rowBefore, std::size_t rowAfter) const;
    const view::CArchiveData& DataOf(const Series& s) const { return *sources_[static_cast<std::size_t>(s.source)].data; }
    void SetSource(int index, const view::CArchiveData* data, std::vector<view::ArchiveGap> gaps);
    void Paint(QPainter& painter) const;
    void PaintSeries(QPainter& painter, const Series& s) const;
    void PaintBars(QPainter& painter, const Series& s) const;
    void PaintAxes(QPainter& painter) const;
    void PaintLegend(QPainter& painter) const;
    void PaintCrosshair(QPainter& painter) const;

    const view::CArchiveData* data_ = nullptr;  // the archive (sources_[0])
    Source sources_[2];
    std::vector<Series> series_;
    std::vector<Axis> axes_;
    bool axisPerSeries_ = true;
    std::optional<view::ConsumptionPeriod> consumption_;
    int barSeries_ = 0;  // visible series drawn as bars, side by side within each period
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
    std::vector<QColor> crosshairColors_;
    std::vector<std::pair<QPointF, QColor>> crosshairMarks_;  // the points the values belong to
};

}  // namespace quillon::ui
