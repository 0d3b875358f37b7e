#pragma once
// The archive's rows as a table for a QTableView: ID, date, time, the value columns and, with a
// check file, its status cells ("Stav N": the two status bytes the PLC stored with value N, whose
// bits the tooltips spell out). Texts are made for the cells on screen only, from the binary values.

#include <QAbstractTableModel>
#include <QFontMetrics>

#include "view/ArchiveData.h"

namespace quillon::ui {

class CArchiveTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CArchiveTableModel(const view::CArchiveData& data, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The table column of value column `c`.
    static int ValueColumn(int c) { return 3 + c; }
    // A width in which the column's texts fit: a value column takes a 16-digit counter with its sign.
    int ColumnWidth(int column, const QFontMetrics& font) const;
    // "první bajt 2 = 0000 0010 (bit 1)\ndruhý bajt 0x1A = 0001 1010 (bity 1, 3, 4)" for a status cell.
    static QString StatusBits(std::uint16_t status);

private:
    const view::CArchiveData& data_;
    char decimal_;
};

}  // namespace quillon::ui
