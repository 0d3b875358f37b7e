#include "ui/ArchiveTableModel.h"

#include "readout/PlcTime.h"
#include "view/CsvNumber.h"

namespace quillon::ui {

CArchiveTableModel::CArchiveTableModel(const view::CArchiveData& data, QObject* parent)
    : QAbstractTableModel(parent), data_(data), decimal_(data.decimalComma ? ',' : '.') {}

int CArchiveTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(data_.Rows());
}

int CArchiveTableModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    const int n = static_cast<int>(data_.columns.size());
    return 3 + n + (data_.HasStatus() ? n : 0);
}

QVariant CArchiveTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const auto row = static_cast<std::size_t>(index.row());
    const int column = index.column();
    const int n = static_cast<int>(data_.columns.size());
    if (role == Qt::TextAlignmentRole)
        return column >= 3 && column < 3 + n ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    if (role != Qt::DisplayRole) return {};
    if (column == 0) return static_cast<int>(data_.ids[row]);
    if (column == 1 || column == 2) {
        const PlcDateTime dt = BreakDownPlcTime(data_.times[row]);
        return QString::fromStdString(column == 1 ? FormatPlcDate(dt) : FormatPlcTime(dt));
    }
    if (column < 3 + n) {
        const auto c = static_cast<std::size_t>(column - 3);
        const double v = data_.values[c][row];
        if (std::isnan(v)) return {};
        return QString::fromStdString(c < data_.columns.size() && data_.columns[c].IsDateTime()
                                          ? view::FormatCsvDateTime(v)
                                          : view::FormatViewValue(v, decimal_));
    }
    const std::uint16_t s = data_.status[static_cast<std::size_t>(column - 3 - n)][row];
    if (s == view::kNoStatus) return {};
    return QStringLiteral("%1|0x%2").arg(s >> 8).arg(s & 0xFF, 2, 16, QLatin1Char('0')).toUpper().replace(QStringLiteral("0X"), QStringLiteral("0x"));
}

QVariant CArchiveTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    const int n = static_cast<int>(data_.columns.size());
    if (section == 0) return QStringLiteral("ID");
    if (section == 1) return QStringLiteral("Datum");
    if (section == 2) return QStringLiteral("Čas");
    if (section < 3 + n) {
        const view::ArchiveColumnInfo& c = data_.columns[static_cast<std::size_t>(section - 3)];
        QString text = QStringLiteral("%1: %2").arg(section - 2).arg(QString::fromStdString(c.description));
        if (!c.unit.empty()) text += QStringLiteral("\n[%1]").arg(QString::fromStdString(c.unit));
        return text;
    }
    return QStringLiteral("Stav %1").arg(section - 2 - n);
}

}  // namespace quillon::ui
