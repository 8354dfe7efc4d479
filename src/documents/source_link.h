#pragma once

#include <QString>
#include <QUrl>

// The address "Источник" opens for the current standard: its own source when that is an http or
// https address (and not on the protected viewer's host), otherwise the public catalogue search
// for the designation. Nothing else is ever opened, so catalogue data cannot start a program.
QUrl sourceAddress(const QString& sourceUrl, const QString& designation, const QString& searchHost,
                   const QString& protectedViewerHost);

// https://<host>/catalog/gostlist?searchString=<text>, blanks as "+", the rest percent-encoded.
QUrl catalogSearchAddress(const QString& searchHost, const QString& searchText);
