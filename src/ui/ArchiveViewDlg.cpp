/*
 * Shows one archive CSV in a window with a summary line, a chart with its tools, a list of columns
 * to chart, a list of gaps and problems, and a table of rows. Load reads the file on a QThread
 * into loading_ and loadingSummary_, and a timer polls the progress. A queued call then runs
 * Loaded, which moves the result into shown_ and summary_, or into overlay_ for a second archive.
 * The chart and the table model refer to the shown data, so both are detached before that data is
 * replaced. Each list item stores its archive (UserRole: 0 first, 1 second) and its column index
 * (UserRole + 1), and ColumnsChanged builds the chart's column sets from these.
 */
#include "ui/ArchiveViewDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/ArchiveChartView.h"
#include "ui/ArchiveTableModel.h"
#include "ui/Pictures.h"
#include "ui/QtPrompter.h"
#include "view/ArchiveLoader.h"
#include "view/RowsCsv.h"

namespace quillon::ui {

namespace {
// Columns charted when a file opens.
constexpr int kFirstShown = 4;
}  // namespace

CArchiveViewDlg::CArchiveViewDlg(QWidget* parent)
    : QWidget(parent, Qt::Window), prompter_(std::make_unique<CQtPrompter>(this)) {
    // Closing deletes the window, and the destructor first waits for any running load.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Archiv CSV"));
    setWindowIcon(ProgramIcon());

    summaryLine_ = new QLabel;
    summaryLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    progress_ = new QProgressBar;
    progress_->setRange(0, 100);
    progress_->setFormat(QStringLiteral("Načítání %p %"));
    progress_->hide();
    png_ = new QPushButton(QStringLiteral("Uložit graf &PNG..."));
    svg_ = new QPushButton(QStringLiteral("Uložit graf &SVG..."));
    span_ = new QPushButton(QStringLiteral("Uložit výřez &CSV..."));
    span_->setToolTip(QStringLiteral("Záznamy z časového rozsahu grafu jako CSV pro tabulkový procesor"));
    // Export buttons stay disabled until ShowChart has put an archive on the chart.
    for (QPushButton* b : {png_, svg_, span_}) b->setEnabled(false);
    second_ = new QPushButton(QStringLiteral("&Druhý archiv..."));
    second_->setToolTip(QStringLiteral("Zobrazit v grafu přes tento archiv ještě jiný (týž měřič před a po výměně, jiný archiv automatu)"));
    // A second archive can only be loaded once a first one is shown (see OpenOverlay).
    second_->setEnabled(false);
    auto* top = new QHBoxLayout;
    top->addWidget(summaryLine_, 1);
    top->addWidget(progress_, 1);
    top->addWidget(second_);
    top->addWidget(span_);
    top->addWidget(png_);
    top->addWidget(svg_);

    back_ = new QToolButton;
    back_->setArrowType(Qt::LeftArrow);
    back_->setToolTip(QStringLiteral("Předchozí rozsah grafu (Alt+←)"));
    forward_ = new QToolButton;
    forward_->setArrowType(Qt::RightArrow);
    forward_->setToolTip(QStringLiteral("Následující rozsah grafu (Alt+→)"));
    back_->setEnabled(false);
    forward_->setEnabled(false);
    axisPerSeries_ = new QCheckBox(QStringLiteral("&Osa pro každou hodnotu"));
    // The box starts checked; only a later toggle calls SetAxisPerSeries.
    axisPerSeries_->setChecked(true);
    axisPerSeries_->setToolTip(QStringLiteral("Jinak mají hodnoty se stejnou jednotkou společnou osu"));
    counterView_ = new QComboBox;
    // Index 0 shows the counter values; indexes 1..3 map to ConsumptionPeriod 0..2 in the handler
    // below.
    counterView_->addItems({QStringLiteral("stav"), QStringLiteral("spotřeba za záznam"), QStringLiteral("spotřeba za den"),
                            QStringLiteral("spotřeba za měsíc")});
    counterView_->setToolTip(QStringLiteral("Počitadla energie a objemu jako stav, nebo jako sloupce spotřeby "
                                            "(pokles počitadla je vyznačen červeně)"));
    auto* counterLabel = new QLabel(QStringLiteral("&Počitadla:"));
    counterLabel->setBuddy(counterView_);
    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(0, 0, 0, 0);
    tools->addWidget(back_);
    tools->addWidget(forward_);
    tools->addSpacing(12);
    tools->addWidget(counterLabel);
    tools->addWidget(counterView_);
    tools->addSpacing(12);
    tools->addWidget(axisPerSeries_);
    tools->addStretch(1);

    chart_ = new CArchiveChartView;
    auto* chartBox = new QWidget;
    auto* chartLayout = new QVBoxLayout(chartBox);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->addLayout(tools);
    chartLayout->addWidget(chart_, 1);
    columns_ = new QListWidget;
    gaps_ = new QListWidget;
    auto* side = new QWidget;
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(new QLabel(QStringLiteral("Hodnoty v grafu")));
    sideLayout->addWidget(columns_, 3);
    sideLayout->addWidget(new QLabel(QStringLiteral("Mezery v záznamech")));
    sideLayout->addWidget(gaps_, 2);
    auto* upper = new QSplitter(Qt::Horizontal);
    upper->addWidget(chartBox);
    upper->addWidget(side);
    upper->setStretchFactor(0, 1);
    upper->setStretchFactor(1, 0);
    side->setMaximumWidth(380);
    chart_->setMinimumSize(480, 300);
    upper->setSizes({760, 320});

    table_ = new QTableView;
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(false);
    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(upper);
    split->addWidget(table_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setSizes({460, 260});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    resize(1100, 760);

    // ShowArchive and OverlayLoaded block signals while filling the list, so this runs only for
    // the user's changes and for their own explicit calls.
    connect(columns_, &QListWidget::itemChanged, this, [this] { ColumnsChanged(); });
    // Clearing the list reports row -1, which GoToGap ignores.
    connect(gaps_, &QListWidget::currentRowChanged, this, [this](int row) { GoToGap(row); });
    connect(png_, &QPushButton::clicked, this, [this] { OnExport(false); });
    connect(svg_, &QPushButton::clicked, this, [this] { OnExport(true); });
    connect(span_, &QPushButton::clicked, this, [this] { OnExportSpan(); });
    connect(second_, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Druhý archiv"), QFileInfo(path_).path(),
                                                          QStringLiteral("Soubor CSV (*.csv)"));
        if (!file.isEmpty()) OpenOverlay(file);
    });
    // Back and Forward go straight to the chart; their enabled state follows rangeChanged through
    // RangeChanged.
    connect(back_, &QToolButton::clicked, chart_, &CArchiveChartView::Back);
    connect(forward_, &QToolButton::clicked, chart_, &CArchiveChartView::Forward);
    connect(axisPerSeries_, &QCheckBox::toggled, chart_, &CArchiveChartView::SetAxisPerSeries);
    connect(counterView_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // For example, "spotřeba za den" at index 2 becomes period 1.
        chart_->SetConsumption(index <= 0 ? std::nullopt : std::optional(static_cast<view::ConsumptionPeriod>(index - 1)));
    });
    connect(chart_, &CArchiveChartView::rangeChanged, this, [this] { RangeChanged(); });
    connect(chart_, &CArchiveChartView::rowPicked, this, [this](std::size_t row) { RowPicked(row); });
    // The table would copy only its current cell.
    table_->installEventFilter(this);
}

// The platform's copy key on the table copies all selected rows as CSV through CopyRows; returning
// true keeps the table from copying one cell.
bool CArchiveViewDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        CopyRows();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The worker thread writes into this object's members, so it must end before they go. Setting
// stop_ makes the progress callback return false, and wait joins the thread.
CArchiveViewDlg::~CArchiveViewDlg() {
    if (worker_) {
        stop_ = true;
        worker_->wait();
        delete worker_;
    }
}

// Only the stop is flagged here; with WA_DeleteOnClose the destructor then waits for the thread.
void CArchiveViewDlg::closeEvent(QCloseEvent* event) {
    stop_ = true;
    QWidget::closeEvent(event);
}

void CArchiveViewDlg::Open(const QString& path) { Load(path, false); }

void CArchiveViewDlg::OpenOverlay(const QString& path) {
    // An overlay is only taken when a first archive is shown.
    if (shown_) Load(path, true);
}

void CArchiveViewDlg::Load(const QString& path, bool overlay) {
    // A call made during a load is ignored, not queued.
    if (worker_) return;
    loadingOverlay_ = overlay;
    if (!overlay) {
        path_ = path;
        setWindowTitle(QStringLiteral("Archiv CSV - %1").arg(QFileInfo(path).fileName()));
    }
    summaryLine_->hide();
    progress_->setValue(0);
    progress_->show();
    stop_ = false;
    percent_ = 0;
    // The thread fills a fresh object; shown_ is left alone until Loaded, so the shown archive
    // stays usable meanwhile.
    loading_ = std::make_unique<view::CArchiveData>();
    // The worker only posts its share read; the window picks it up with a timer, so a fast
    // read floods nothing.
    auto* tick = new QTimer(this);
    // Every 50 ms the timer copies the worker's last percentage to the bar.
    connect(tick, &QTimer::timeout, this, [this] { progress_->setValue(percent_); });
    tick->start(50);
    const std::filesystem::path file = path.toStdString();
    // The thread touches loading_, loadingSummary_, percent_, stop_ and prompter_; Loaded reads
    // them only after joining it.
    worker_ = QThread::create([this, file, tick] {
        view::LoadOptions options;
        options.progress = [this](unsigned percent) {
            percent_ = static_cast<int>(percent);
            return !stop_.load();
        };
        // A stop request counts as failure even when the read itself succeeded.
        const bool ok = view::LoadArchive(file, *loading_, *prompter_, options) && !stop_;
        if (ok) loadingSummary_ = std::make_unique<view::CArchiveSummary>(*loading_);
        // The result is handed to the window's thread by a queued call; the timer is deleted
        // there, where it lives.
        QMetaObject::invokeMethod(this, [this, ok, tick] {
            tick->deleteLater();
            Loaded(ok);
        }, Qt::QueuedConnection);
    });
    worker_->start();
}

void CArchiveViewDlg::Loaded(bool ok) {
    // The thread posts this call as its last step, so the wait joins it promptly.
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    progress_->hide();
    summaryLine_->show();
    // On failure the partly read data is dropped, and only a failed first archive changes the
    // summary text.
    if (!ok) {
        loading_.reset();
        // A second archive that cannot be shown leaves the first as it was.
        if (!loadingOverlay_) summaryLine_->setText(QStringLiteral("Soubor nelze zobrazit."));
        Q_EMIT failed();
        return;
    }
    if (loadingOverlay_) {
        OverlayLoaded();
        return;
    }
    // The model and the chart refer to the data: replace them together.
    chart_->SetArchive(nullptr, {});
    overlay_.reset();
    table_->setModel(nullptr);
    model_.reset();
    shown_ = std::move(loading_);
    summary_ = std::move(loadingSummary_);
    ShowArchive();
    // The chart's first drawing goes in an event of its own: the window's thread never does the
    // table and the chart of a million rows in one go.
    QTimer::singleShot(0, this, [this] {
        // This guards the case where no archive is shown by the time the timer fires.
        if (!shown_) return;
        ShowChart();
        Q_EMIT loaded();
    });
}

void CArchiveViewDlg::ShowArchive() {
    const view::CArchiveData& d = *shown_;
    const view::CArchiveSummary& s = *summary_;
    // Each part after the row count is added only when it has a value; the burst part needs more
    // than one record per burst.
    QString line = QStringLiteral("Záznamů: %1").arg(s.rows);
    if (s.rows)
        line += QStringLiteral("   od %1   do %2").arg(QString::fromStdString(view::FormatViewTime(s.firstTime)),
                                                     QString::fromStdString(view::FormatViewTime(s.lastTime)));
    if (s.period) line += QStringLiteral("   perioda %1").arg(QString::fromStdString(view::DurationText(s.period)));
    if (s.burstRecords > 1)
        line += QStringLiteral("   dávka %1 × %2").arg(s.burstRecords).arg(QString::fromStdString(view::DurationText(s.burstStep)));
    line += QStringLiteral("   mezer: %1").arg(s.gaps.size());
    if (s.problems) line += QStringLiteral("   problémů: %1").arg(s.problems);
    if (d.HasStatus()) line += QStringLiteral("   (se stavy z kontrolního souboru)");
    summaryLine_->setText(line);

    model_ = std::make_unique<CArchiveTableModel>(d);
    table_->setModel(model_.get());
    // Each setModel brings a new selection model, so the connection is made again for every
    // archive.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { RowsPicked(); });
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    for (int c = 0; c < model_->columnCount(); ++c) table_->setColumnWidth(c, model_->ColumnWidth(c, table_->fontMetrics()));

    columns_->blockSignals(true);
    columns_->clear();
    for (std::size_t c = 0; c < d.columns.size(); ++c) {
        const auto& info = d.columns[c];
        auto* item = new QListWidgetItem(QString::fromStdString(info.Label(c + 1)));
        // UserRole 0 marks a column of the first archive, and UserRole + 1 holds its 0-based
        // column index.
        item->setData(Qt::UserRole, 0);
        item->setData(Qt::UserRole + 1, static_cast<int>(c));
        // A column without any number is not drawn at first; date-time values are times, not
        // measurements, and are never drawn.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const bool numbers = s.columns[c].count > 0;
        // Only columns 0..3 (kFirstShown is 4) that hold at least one number start checked.
        item->setCheckState(numbers && static_cast<int>(c) < kFirstShown ? Qt::Checked : Qt::Unchecked);
        if (info.IsDateTime()) item->setFlags(item->flags() & ~Qt::ItemIsEnabled);  // shown greyed
        columns_->addItem(item);
    }
    columns_->blockSignals(false);
    gaps_->clear();
    for (const view::ArchiveGap& g : s.gaps)
        gaps_->addItem(QStringLiteral("%1\n%2 – %3").arg(QString::fromStdString(view::GapText(g, s.period)),
                                                        QString::fromStdString(view::FormatViewTime(g.timeBefore)),
                                                        QString::fromStdString(view::FormatViewTime(g.timeAfter))));
    // Rows and cells that do not read, after the gaps (picking one goes nowhere on the chart).
    for (const view::ArchiveProblem& p : d.problems)
        gaps_->addItem(QStringLiteral("řádek %1, sloupec %2: %3").arg(p.line).arg(p.column).arg(QString::fromStdString(p.text)));
    // The problem list can hold fewer entries than problemCount; the rest are summed up in one
    // line.
    if (d.problemCount > d.problems.size())
        gaps_->addItem(QStringLiteral("… a dalších %1").arg(d.problemCount - d.problems.size()));
}

// The second archive's columns join the list, marked "[2]"; those of the numbers ticked for the
// first archive are ticked.
void CArchiveViewDlg::OverlayLoaded() {
    // The summary is moved into a local; its gaps are later moved into the chart.
    const std::unique_ptr<view::CArchiveSummary> summary = std::move(loadingSummary_);
    // The chart lets go of the old overlay before overlay_ replaces it.
    chart_->SetOverlay(nullptr, {});
    overlay_ = std::move(loading_);
    columns_->blockSignals(true);
    // Earlier overlay items are removed from the end so indexes stay valid; takeItem hands back
    // the item, which is then deleted.
    for (int i = columns_->count() - 1; i >= 0; --i)
        if (columns_->item(i)->data(Qt::UserRole).toInt() == 1) delete columns_->takeItem(i);
    // Indexed by column number: an overlay column is ticked when the first archive's column of the
    // same index is ticked and the overlay column has numbers. Overlay columns past the first
    // archive's count start unticked.
    std::vector<bool> ticked(overlay_->columns.size());
    for (int i = 0; i < columns_->count(); ++i) {
        const auto column = static_cast<std::size_t>(columns_->item(i)->data(Qt::UserRole + 1).toInt());
        if (column < ticked.size()) ticked[column] = columns_->item(i)->checkState() == Qt::Checked;
    }
    for (std::size_t c = 0; c < overlay_->columns.size(); ++c) {
        const auto& info = overlay_->columns[c];
        auto* item = new QListWidgetItem(QStringLiteral("[2] ") + QString::fromStdString(info.Label(c + 1)));
        item->setData(Qt::UserRole, 1);
        item->setData(Qt::UserRole + 1, static_cast<int>(c));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked[c] && summary->columns[c].count > 0 ? Qt::Checked : Qt::Unchecked);
        if (info.IsDateTime()) item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
        columns_->addItem(item);
    }
    columns_->blockSignals(false);
    // The chart gets the overlay after the list is rebuilt, and ColumnsChanged then sends it both
    // column sets.
    chart_->SetOverlay(overlay_.get(), std::move(summary->gaps));
    setWindowTitle(QStringLiteral("Archiv CSV - %1 + [2] %2")
                       .arg(QFileInfo(path_).fileName(), QString::fromStdString(overlay_->path.filename().string())));
    ColumnsChanged();
    Q_EMIT overlayLoaded();
}

void CArchiveViewDlg::ShowChart() {
    // summary_ keeps its gaps, because GoToGap indexes them by list row.
    chart_->SetArchive(shown_.get(), summary_->gaps);
    ColumnsChanged();
    for (QPushButton* b : {png_, svg_, span_, second_}) b->setEnabled(true);
}

void CArchiveViewDlg::ColumnsChanged() {
    // shown[0] collects the first archive's ticked columns and shown[1] the second's, sorted by
    // each item's UserRole.
    std::vector<int> shown[2];
    for (int i = 0; i < columns_->count(); ++i)
        if (columns_->item(i)->checkState() == Qt::Checked)
            shown[columns_->item(i)->data(Qt::UserRole).toInt() ? 1 : 0].push_back(columns_->item(i)->data(Qt::UserRole + 1).toInt());
    chart_->ShowColumns(shown[0], shown[1]);
}

void CArchiveViewDlg::GoToGap(int index) {
    if (!summary_ || !shown_ || index < 0) return;
    // The problems follow the gaps: one picked goes to its row in the table and the chart.
    if (const auto p = static_cast<std::size_t>(index) - summary_->gaps.size();
        static_cast<std::size_t>(index) >= summary_->gaps.size() && p < shown_->problems.size()) {
        if (shown_->Rows() == 0) return;
        // The problem's row is clamped to the last row.
        const std::size_t row = std::min(shown_->problems[p].row, shown_->Rows() - 1);
        // The window spans ten periods each side, with a period of at least 60 s; a 300 s period
        // gives ±3000 s. The test before subtracting keeps the start from wrapping below zero.
        const std::uint32_t t = shown_->times[row], around = std::max<std::uint32_t>(summary_->period, 60) * 10;
        chart_->SetRange(t > around ? t - around : 0, t + around);
        RowPicked(row);
        return;
    }
    if (static_cast<std::size_t>(index) >= summary_->gaps.size()) return;
    const view::ArchiveGap& g = summary_->gaps[static_cast<std::size_t>(index)];
    // For each side, twice the larger of the gap length and the period (at least 60 s) is used.
    // For example, a gap from 1000 to 1600 with a 300 s period gives around = 1200, mid = 1300 and
    // a range of 100..2500.
    const std::uint32_t around = std::max<std::uint32_t>(g.timeAfter > g.timeBefore ? g.timeAfter - g.timeBefore : 0,
                                                         std::max<std::uint32_t>(summary_->period, 60)) * 2;
    // The two times are halved before adding so their sum cannot overflow 32 bits.
    const std::uint32_t mid = g.timeBefore / 2 + g.timeAfter / 2;
    chart_->SetRange(mid > around ? mid - around : 0, mid + around);
    const QModelIndex row = model_->index(static_cast<int>(g.row), 0);
    table_->scrollTo(row, QAbstractItemView::PositionAtCenter);
    // Selecting the row also fires RowsPicked, which highlights it on the chart.
    table_->selectRow(row.row());
}

void CArchiveViewDlg::RangeChanged() {
    back_->setEnabled(chart_->CanGoBack());
    forward_->setEnabled(chart_->CanGoForward());
}

// Rows picked in the table mark their span on the chart.
void CArchiveViewDlg::RowsPicked() {
    if (!shown_) return;
    // The span runs from the earliest to the latest time of the selected rows; an empty selection
    // gives nullopt, which clears the highlight.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> span;
    for (const QModelIndex& i : table_->selectionModel()->selectedRows()) {
        const std::uint32_t t = shown_->times[static_cast<std::size_t>(i.row())];
        span = span ? std::pair(std::min(span->first, t), std::max(span->second, t)) : std::pair(t, t);
    }
    chart_->SetHighlight(span);
}

// A point clicked on the chart picks its row in the table.
void CArchiveViewDlg::RowPicked(std::size_t row) {
    const QModelIndex index = model_->index(static_cast<int>(row), 0);
    table_->scrollTo(index, QAbstractItemView::PositionAtCenter);
    table_->selectRow(index.row());
}

void CArchiveViewDlg::CopyRows() {
    if (!shown_) return;
    std::vector<std::size_t> rows;
    for (const QModelIndex& i : table_->selectionModel()->selectedRows()) rows.push_back(static_cast<std::size_t>(i.row()));
    if (rows.empty()) return;
    // selectedRows follows the order of selection, so the rows are sorted to keep the CSV in file
    // order.
    std::sort(rows.begin(), rows.end());
    QApplication::clipboard()->setText(QString::fromStdString(view::RowsAsCsv(*shown_, rows)));
}

bool CArchiveViewDlg::ExportSpan(const QString& path) {
    if (!shown_) return false;
    // Writes only the rows between the chart's current From and To.
    const std::string text = view::RowsAsCsv(*shown_, view::RowsWithin(*shown_, chart_->From(), chart_->To()));
    // Whole or not at all: a file that was there stays as it was when the write fails.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write("\xEF\xBB\xBF");  // so that a spreadsheet reads the Czech texts as UTF-8
    file.write(text.data(), static_cast<qint64>(text.size()));
    // Only commit replaces the target, and only when every write succeeded.
    return file.commit();
}

void CArchiveViewDlg::OnExportSpan() {
    // The suggested name is "<archive name>-vyrez.csv" beside the archive.
    const QString suggested = QFileInfo(path_).completeBaseName() + QStringLiteral("-vyrez.csv");
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Uložit výřez CSV"),
                                                      QFileInfo(path_).dir().filePath(suggested),
                                                      QStringLiteral("Soubor CSV (*.csv)"));
    if (file.isEmpty()) return;
    // Saving over the archive being viewed is refused with the same error as a failed write; the
    // canonical paths are compared, so another spelling of the same file is caught.
    if (QFileInfo(file).canonicalFilePath() == QFileInfo(path_).canonicalFilePath() || !ExportSpan(file))
        prompter_->Message(MsgKind::Error, "Výřez se nepodařilo uložit do souboru '" + file.toStdString() + "'.", "OK",
                           nullptr, nullptr, "Archiv CSV", false);
}

bool CArchiveViewDlg::ExportPng(const QString& path) { return chart_->ExportPng(path); }
bool CArchiveViewDlg::ExportSvg(const QString& path) { return chart_->ExportSvg(path); }

void CArchiveViewDlg::OnExport(bool svg) {
    // The suggested name is the archive's base name with the chosen extension, in the archive's
    // folder.
    const QString suggested = QFileInfo(path_).completeBaseName() + (svg ? QStringLiteral(".svg") : QStringLiteral(".png"));
    const QString file = QFileDialog::getSaveFileName(
        this, QStringLiteral("Uložit graf"), QFileInfo(path_).dir().filePath(suggested),
        svg ? QStringLiteral("Obrázek SVG (*.svg)") : QStringLiteral("Obrázek PNG (*.png)"));
    if (file.isEmpty()) return;
    // Either format shows the same error when it cannot be saved.
    if (!(svg ? ExportSvg(file) : ExportPng(file)))
        prompter_->Message(MsgKind::Error, "Graf se nepodařilo uložit do souboru '" + file.toStdString() + "'.", "OK",
                           nullptr, nullptr, "Archiv CSV", false);
}

}  // namespace quillon::ui
