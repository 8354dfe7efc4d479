#include "base/window_state.h"

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/program_folder.h"
#include "base/regular_file.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// The state file is tiny; anything larger is not ours.
constexpr qint64 kMaxStateBytes = 64 * 1024;

int direction(const QJsonValue& v) {
    const int d = v.toInt(0);
    return d == 1 || d == -1 ? d : 0;
}
} // namespace

QString windowStatePath() {
    return writablePath(QStringLiteral("window-state.json"));
}

WindowState readWindowState(const QString& path) {
    WindowState state;
    QFile file(path);
    if (isSpecialFile(path) || !file.open(QIODevice::ReadOnly) || file.size() > kMaxStateBytes)
        return state;
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    state.geometry =
        QByteArray::fromBase64(o.value(QLatin1String("geometry")).toString().toLatin1());
    const int listWidth = o.value(QLatin1String("listWidth")).toInt(0);
    state.listWidth = listWidth > 0 && listWidth < 100000 ? listWidth : 0;
    const QString filter = o.value(QLatin1String("filter")).toString();
    if (filter == QLatin1String("0") || filter == QLatin1String("1") ||
        filter == QLatin1String("2"))
        state.filter = filter;
    state.standardsSort = direction(o.value(QLatin1String("standardsSort")));
    state.boxSortField = o.value(QLatin1String("boxSortField")).toString().left(100);
    state.boxSort = direction(o.value(QLatin1String("boxSort")));
    const int id = o.value(QLatin1String("standardId")).toInt(0);
    state.standardId = id > 0 ? id : 0;
    state.standardCode = o.value(QLatin1String("standardCode")).toString().left(200);
    return state;
}

void writeWindowState(const QString& path, const WindowState& state) {
    QJsonObject o;
    if (!state.geometry.isEmpty())
        o.insert(QLatin1String("geometry"), QString::fromLatin1(state.geometry.toBase64()));
    if (state.listWidth > 0)
        o.insert(QLatin1String("listWidth"), state.listWidth);
    if (!state.filter.isEmpty())
        o.insert(QLatin1String("filter"), state.filter);
    if (state.standardsSort != 0)
        o.insert(QLatin1String("standardsSort"), state.standardsSort);
    if (!state.boxSortField.isEmpty())
        o.insert(QLatin1String("boxSortField"), state.boxSortField);
    if (state.boxSort != 0)
        o.insert(QLatin1String("boxSort"), state.boxSort);
    if (state.standardId > 0) {
        o.insert(QLatin1String("standardId"), state.standardId);
        o.insert(QLatin1String("standardCode"), state.standardCode);
    }
    try {
        writeFileAtomically(path, QJsonDocument(o).toJson());
    } catch (const FileError& e) {
        throw FileError(QStringLiteral("Не удалось сохранить состояние окна в ") + e.message());
    }
}

QRect initialWindowGeometry(const QSize& wanted, const QRect& available) {
    if (!available.isValid())
        return QRect(QPoint(0, 0), wanted);
    QRect r(QPoint(0, 0), wanted.boundedTo(available.size()));
    r.moveCenter(available.center());
    return r;
}
