#pragma once

#include <QAbstractTableModel>
#include <QStringList>

class DbQuery;

// The box grid's view of the boxes query: one column per result column, read-only, with column
// titles that the sort marks can change and a row indicator at the current row.
class BoxesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kVolumeDecimals = 1; // decimals of every volume shown
    explicit BoxesModel(QObject* parent = nullptr);
    void setQuery(DbQuery* query);

    void setColumnTitle(int column, const QString& title);
    QString columnName(int column) const; // the plain result column name

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    DbQuery* m_query = nullptr;
    QStringList m_titles;
    int m_indicatorRow = -1;
    int m_volumeColumn = -1;
};
