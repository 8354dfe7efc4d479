#include "handoff/api_sizes.h"

#include "base/number_format.h"

double apiSizeMm(double mm) {
    return shortestNumberValue(mm);
}

QJsonObject apiSizeObject(const BoxSizeMm& size) {
    return {{QStringLiteral("length"), apiSizeMm(size.length)},
            {QStringLiteral("width"), apiSizeMm(size.width)},
            {QStringLiteral("height"), apiSizeMm(size.height)}};
}
