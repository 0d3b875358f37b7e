#pragma once
// The archive's rows as a table for a QTableView: ID, date, time, the value columns and, with a
// check file, its status cells. Texts are made for the cells on screen only, from the binary values.

#include <QAbstractTableModel>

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

private:
    const view::CArchiveData& data_;
    char decimal_;
};

}  // namespace quillon::ui
