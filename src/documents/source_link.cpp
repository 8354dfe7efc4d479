#include "documents/source_link.h"

#include "base/text_rules.h"

QUrl catalogSearchAddress(const QString& searchHost, const QString& searchText) {
    QByteArrayList words;
    for (const QString& word : searchText.split(u' '))
        words.append(QUrl::toPercentEncoding(word));
    return QUrl::fromEncoded("https://" + QUrl::toPercentEncoding(searchHost, ".-:[]") +
                             "/catalog/gostlist?searchString=" + words.join('+'));
}

QUrl sourceAddress(const QString& sourceUrl, const QString& designation, const QString& searchHost,
                   const QString& protectedViewerHost) {
    const QString url = trimControl(sourceUrl);
    const bool isProtected =
        !protectedViewerHost.isEmpty() && url.contains(protectedViewerHost, Qt::CaseInsensitive);
    if (!url.isEmpty() && !isProtected) {
        const QUrl candidate(url);
        const QString scheme = candidate.scheme().toLower();
        if (candidate.isValid() &&
            (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
            !candidate.host().isEmpty())
            return candidate;
    }
    return catalogSearchAddress(searchHost, designation);
}
