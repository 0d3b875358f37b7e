#pragma once
// The archive viewer: what an archive CSV holds — a chart of the chosen value columns, the table
// of its rows, its summary and gaps. The file is read on a worker thread behind a progress bar and
// is never written.

#include <atomic>
#include <memory>

#include <QWidget>

#include "view/ArchiveData.h"
#include "view/ArchiveSummary.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QToolButton;
class QProgressBar;
class QPushButton;
class QTableView;
class QThread;

namespace quillon::ui {

class CArchiveChartView;
class CArchiveTableModel;
class CQtPrompter;

class CArchiveViewDlg : public QWidget {
    Q_OBJECT
public:
    explicit CArchiveViewDlg(QWidget* parent = nullptr);
    ~CArchiveViewDlg() override;

    // Starts reading `path`; loaded() or failed() tells the end.
    void Open(const QString& path);
    // Starts reading a second archive to chart over the first; overlayLoaded() or failed() tells the end.
    void OpenOverlay(const QString& path);
    const view::CArchiveData* Overlay() const { return overlay_.get(); }
    bool Loading() const { return worker_ != nullptr; }

    bool ExportPng(const QString& path);
    bool ExportSvg(const QString& path);
    // The rows of the span the chart shows, as CSV for a spreadsheet.
    bool ExportSpan(const QString& path);
    // The rows picked in the table onto the clipboard (Ctrl+C), as CSV.
    void CopyRows();

    const view::CArchiveData* Data() const { return shown_.get(); }
    const view::CArchiveSummary* Summary() const { return summary_.get(); }
    CArchiveChartView* Chart() const { return chart_; }
    QTableView* Table() const { return table_; }
    QListWidget* Columns() const { return columns_; }
    QListWidget* Gaps() const { return gaps_; }
    QLabel* SummaryLine() const { return summaryLine_; }
    QProgressBar* Progress() const { return progress_; }
    QToolButton* BackButton() const { return back_; }
    QToolButton* ForwardButton() const { return forward_; }
    QCheckBox* AxisPerSeries() const { return axisPerSeries_; }
    QComboBox* CounterView() const { return counterView_; }

Q_SIGNALS:
    void loaded();
    void overlayLoaded();
    void failed();

private:
    void Load(const QString& path, bool overlay);
    void Loaded(bool ok);
    void OverlayLoaded();
    void ShowArchive();
    void ShowChart();
    void ColumnsChanged();
    void GoToGap(int index);
    void OnExport(bool svg);
    void OnExportSpan();
    void RowsPicked();
    void RowPicked(std::size_t row);
    void RangeChanged();
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::unique_ptr<CQtPrompter> prompter_;
    std::unique_ptr<view::CArchiveData> loading_, shown_;
    std::unique_ptr<view::CArchiveSummary> loadingSummary_, summary_;
    std::unique_ptr<view::CArchiveData> overlay_;  // the second archive over the first
    bool loadingOverlay_ = false;
    std::unique_ptr<CArchiveTableModel> model_;
    QThread* worker_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<int> percent_{0};
    QString path_;

    CArchiveChartView* chart_;
    QTableView* table_;
    QListWidget* columns_;
    QListWidget* gaps_;
    QLabel* summaryLine_;
    QProgressBar* progress_;
    QPushButton *png_, *svg_, *span_, *second_;
    QToolButton *back_, *forward_;
    QCheckBox* axisPerSeries_;
    QComboBox* counterView_;
};

}  // namespace quillon::ui
