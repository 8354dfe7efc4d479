#include "ui/boxes_model.h"

#include "base/number_format.h"
#include "db/db_query.h"

#include <QFont>

BoxesModel::BoxesModel(QObject* parent) : QAbstractTableModel(parent) {}

void BoxesModel::setQuery(DbQuery* query) {
    beginResetModel();
    m_query = query;
    m_titles.clear();
    endResetModel();
    connect(query, &DbQuery::aboutToChangeResult, this, [this] { beginResetModel(); });
    connect(query, &DbQuery::resultChanged, this, [this] {
        m_titles = m_query->columnNames();
        m_volumeColumn = static_cast<int>(m_titles.indexOf(QStringLiteral("Объем, дм3")));
        m_indicatorRow = m_query->currentRow();
        endResetModel();
    });
    connect(query, &DbQuery::dataChanged, this, [this] {
        const int old = m_indicatorRow;
        m_indicatorRow = m_query->currentRow();
        if (old != m_indicatorRow) {
            if (old >= 0 && old < rowCount())
                emit headerDataChanged(Qt::Vertical, old, old);
            if (m_indicatorRow >= 0 && m_indicatorRow < rowCount())
                emit headerDataChanged(Qt::Vertical, m_indicatorRow, m_indicatorRow);
        }
    });
}

void BoxesModel::setColumnTitle(int column, const QString& title) {
    if (column < 0 || column >= m_titles.size() || m_titles[column] == title)
        return;
    m_titles[column] = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

QString BoxesModel::columnName(int column) const {
    return m_query ? m_query->columnNames().value(column) : QString();
}

int BoxesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_query ? 0 : m_query->recordCount();
}

int BoxesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_query ? 0 : m_query->columnCount();
}

QVariant BoxesModel::data(const QModelIndex& index, int role) const {
    if (!m_query || !index.isValid())
        return {};
    const QVariant& v = m_query->value(index.row(), index.column());
    if (role == Qt::DisplayRole) {
        // Volumes given by a standard have one decimal and those an import computes have more:
        // all are shown with one, so a column of them reads evenly.
        if (index.column() == m_volumeColumn && !v.isNull() && v.canConvert<double>() &&
            v.typeId() != QMetaType::QString)
            return formatLocaleFixed(v.toDouble(), kVolumeDecimals);
        return displayTextOf(v);
    }
    if (role == Qt::TextAlignmentRole) {
        const bool number = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong ||
                            v.typeId() == QMetaType::Int;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    return {};
}

QVariant BoxesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return section == m_indicatorRow ? QStringLiteral("▶") : QString();
        return {};
    }
    if (role == Qt::DisplayRole)
        return m_titles.value(section);
    if (role == Qt::FontRole) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    return {};
}

Qt::ItemFlags BoxesModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}
