/*
 * A table model over the archive's data. Column 0 is the ID, 1 the date and 2 the time, then n
 * value columns and, when HasStatus, n status columns. Every cell text is built on request from
 * the binary arrays. The model keeps a reference to the data, so the data must outlive it; the
 * dialog detaches and frees the model before it replaces the data.
 */
#include "ui/ArchiveTableModel.h"

#include <QStringList>

#include "readout/ArchiveCsv.h"
#include "readout/PlcTime.h"
#include "view/CsvNumber.h"

namespace quillon::ui {

CArchiveTableModel::CArchiveTableModel(const view::CArchiveData& data, QObject* parent)
    : QAbstractTableModel(parent), data_(data), decimal_(data.decimalComma ? ',' : '.') {}

int CArchiveTableModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: any valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(data_.Rows());
}

int CArchiveTableModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    const int n = static_cast<int>(data_.columns.size());
    // For example, 5 value columns give 13 columns with a check file and 8 without.
    return 3 + n + (data_.HasStatus() ? n : 0);
}

QVariant CArchiveTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const auto row = static_cast<std::size_t>(index.row());
    const int column = index.column();
    const int n = static_cast<int>(data_.columns.size());
    if (role == Qt::TextAlignmentRole)
        return column >= 3 && column < 3 + n ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    if (role == Qt::ToolTipRole && column >= 3 + n) {
        // column - 3 - n is the 0-based value index; with n = 5, column 8 is the status of the
        // first value.
        const std::uint16_t s = data_.status[static_cast<std::size_t>(column - 3 - n)][row];
        // A cell marked kNoStatus has neither a tooltip nor text.
        return s == view::kNoStatus ? QVariant() : QVariant(StatusBits(s));
    }
    if (role != Qt::DisplayRole) return {};
    if (column == 0) return static_cast<int>(data_.ids[row]);
    if (column == 1 || column == 2) {
        // The time is broken down once for both the date and the time column.
        const PlcDateTime dt = BreakDownPlcTime(data_.times[row]);
        return QString::fromStdString(column == 1 ? FormatPlcDate(dt) : FormatPlcTime(dt));
    }
    if (column < 3 + n) {
        const auto c = static_cast<std::size_t>(column - 3);
        const double v = data_.values[c][row];
        // A NaN value shows as an empty cell.
        if (std::isnan(v)) return {};
        return QString::fromStdString(c < data_.columns.size() && data_.columns[c].IsDateTime()
                                          ? view::FormatCsvDateTime(v)
                                          : view::FormatViewValue(v, decimal_));
    }
    const std::uint16_t s = data_.status[static_cast<std::size_t>(column - 3 - n)][row];
    if (s == view::kNoStatus) return {};
    // The cell reads high byte in decimal, then the low byte as two hex digits. For example,
    // 0x021A becomes "2|0x1a", toUpper gives "2|0X1A", and the replace restores "2|0x1A".
    return QStringLiteral("%1|0x%2").arg(s >> 8).arg(s & 0xFF, 2, 16, QLatin1Char('0')).toUpper().replace(QStringLiteral("0X"), QStringLiteral("0x"));
}

QVariant CArchiveTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    // Row headers count from 1.
    if (orientation == Qt::Vertical) return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    const int n = static_cast<int>(data_.columns.size());
    // A value column's tooltip is its full label; the ID, date and time headers have none.
    if (section < 3 + n && role == Qt::ToolTipRole) {
        if (section < 3) return {};
        const auto c = static_cast<std::size_t>(section - 3);
        return QString::fromStdString(data_.columns[c].Label(c + 1));
    }
    if (section == 0) return QStringLiteral("ID");
    if (section == 1) return QStringLiteral("Datum");
    if (section == 2) return QStringLiteral("Čas");
    if (section < 3 + n) {
        const view::ArchiveColumnInfo& c = data_.columns[static_cast<std::size_t>(section - 3)];
        // The text shows the 1-based value number and its description, with the unit in brackets
        // on a second line; section 3 reads "1: …".
        QString text = QStringLiteral("%1: %2").arg(section - 2).arg(QString::fromStdString(c.description));
        if (!c.unit.empty()) text += QStringLiteral("\n[%1]").arg(QString::fromStdString(c.unit));
        return text;
    }
    // This is the 1-based value number of a status column; section 3 + n is value 1.
    const int value = section - 2 - n;
    if (role == Qt::DisplayRole) return QStringLiteral("Stav %1").arg(value);
    // The tooltip names the value's series and the check file's name, taken from CheckPath of the
    // archive path.
    return QStringLiteral("Stav hodnoty %1 (%2) z kontrolního souboru %3: dva bajty stavu, které automat uložil "
                          "se záznamem (první desítkově, druhý šestnáctkově); jejich bity ukazuje popisek buňky.")
        .arg(value)
        .arg(QString::fromStdString(data_.columns[static_cast<std::size_t>(value - 1)].SeriesName()))
        .arg(QString::fromStdString(CheckPath(data_.path).filename().string()));
}

int CArchiveTableModel::ColumnWidth(int column, const QFontMetrics& font) const {
    const int n = static_cast<int>(data_.columns.size());
    // Each column type gets a widest sample text, and 16 px are added for cell padding.
    const QString widest = column == 0       ? QStringLiteral("65535")
                           : column < 3      ? QStringLiteral("00.00.0000")
                           : column < 3 + n  ? QStringLiteral("-8888888888888888")
                                             : QStringLiteral("888|0x88");
    return font.horizontalAdvance(widest) + 16;
}

QString CArchiveTableModel::StatusBits(std::uint16_t status) {
    // Lists the set bits 0..7 of one byte and writes it as two 4-digit binary nibbles. No set bit
    // reads "žádný bit", one reads "bit N", and several read "bity" with a list.
    auto byte = [](unsigned value, const QString& shown) {
        QStringList set;
        for (unsigned bit = 0; bit < 8; ++bit)
            if (value >> bit & 1) set << QString::number(bit);
        const QString binary = QStringLiteral("%1 %2").arg(value >> 4, 4, 2, QLatin1Char('0')).arg(value & 15, 4, 2, QLatin1Char('0'));
        const QString bits = set.isEmpty()       ? QStringLiteral("žádný bit")
                             : set.size() == 1   ? QStringLiteral("bit %1").arg(set[0])
                                                 : QStringLiteral("bity %1").arg(set.join(QStringLiteral(", ")));
        return QStringLiteral("%1 = %2 (%3)").arg(shown, binary, bits);
    };
    const unsigned first = status >> 8, second = status & 0xFF;
    return QStringLiteral("první bajt %1\ndruhý bajt %2")
        .arg(byte(first, QString::number(first)),
             byte(second, QStringLiteral("0x%1").arg(second, 2, 16, QLatin1Char('0')).toUpper().replace(QStringLiteral("0X"), QStringLiteral("0x"))));
}

}  // namespace quillon::ui
