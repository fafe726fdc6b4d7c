/*
 * Rewrites a copied picture address by trying rules in a fixed order, the first match deciding the
 * result. Search-result links are unwrapped first, then the host-specific rules run on the
 * lower-cased host and decoded path. An address that no rule claims loses its tracking parameters
 * and, if it is an SVG, goes through the image proxy. Where an address can't be parsed or
 * serialized, the text gathered so far is returned instead.
 */
#include "ImageURL.h"

#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> serialized(const QUrl &url)
{
    if (!url.isValid())
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

// The last component of a path, a trailing "/" ignored.
QString lastPathComponent(const QString &path)
{
    const QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.last();
}

bool isTracking(const QString &name)
{
    return name.startsWith(u"utm_"_s) || ImageURL::trackingParams.contains(name);
}

// Keeps the remaining items exactly as they were encoded; removes the query when none remain.
void removeTracking(QUrl &url)
{
    // Items stay encoded while being split, so an escaped "&" inside a value doesn't cut it in
    // two. Only the name is decoded, for the comparison: "utm%5Fsource" is recognised as
    // "utm_source".
    const QStringList items = url.query(QUrl::FullyEncoded).split(u'&', Qt::SkipEmptyParts);
    QStringList kept;
    for (const QString &item : items) {
        const QString name = QUrl::fromPercentEncoding(item.section(u'=', 0, 0).toUtf8());
        if (!isTracking(name))
            kept.append(item);
    }
    // A null query removes the "?" as well.
    if (kept.isEmpty())
        url.setQuery(QString());
    else
        url.setQuery(kept.join(u'&'), QUrl::StrictMode);
}

// The proxy must see the whole address as one value, so every reserved character is escaped.
QString throughProxy(const QString &address, const QString &proxyBase)
{
    QUrl proxy(proxyBase, QUrl::StrictMode);
    if (!proxy.isValid())
        return address;
    proxy.setQuery(u"url="_s + QString::fromLatin1(QUrl::toPercentEncoding(address)) +
                       u"&output=png&w=1280"_s,
                   QUrl::StrictMode);
    return serialized(proxy).value_or(address);
}

std::optional<QUrl> wikimediaThumbnail(QUrl url, const QString &path)
{
    // The leading "/" yields an empty first piece, so "/wikipedia/commons/a/ab/X.svg" has six and
    // becomes "/wikipedia/commons/thumb/a/ab/X.svg/1280px-X.svg.png". Shorter paths lack the two
    // hash folders and are left to the later rules.
    QStringList pieces = path.split(u'/');
    if (pieces.size() <= 5)
        return std::nullopt;
    const QString last = pieces.last();
    pieces.insert(3, u"thumb"_s);
    pieces.append(u"1280px-"_s + last + u".png"_s);
    url.setPath(pieces.join(u'/'), QUrl::DecodedMode);
    url.setQuery(QString());
    return url;
}

} // namespace

namespace ImageURL {

std::optional<QString> normalize(const QString &text, const ImageServices &services)
{
    QString fallback = text.trimmed();
    QUrl url;
    QString host;
    QString path;
    // Unwrapped in a loop, not by recursion: a crafted chain of search-result links must not
    // cost a stack frame and a copy per level.
    for (int unwrapped = 0;; ++unwrapped) {
        // Checked on every pass, so an unwrapped address obeys the same limits as the typed text.
        // With a limit of 16, sixteen unwrappings are accepted and the seventeenth gives no
        // address.
        if (fallback.isEmpty() || fallback.size() > maxLength || unwrapped > maxUnwrapping)
            return std::nullopt;
        if (!fallback.contains(u"://"_s))
            fallback.prepend(u"https://"_s);

        url = QUrl(fallback, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            return fallback;
        host = url.host().toLower();
        path = url.path(QUrl::FullyDecoded);
        if (!host.endsWith(services.googleDomain) || !path.startsWith(u"/imgres"_s))
            break;
        const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
        const auto imgurl = std::find_if(items.begin(), items.end(),
                                         [](const auto &item) { return item.first == u"imgurl"_s; });
        // A result page without a picture parameter carries on as an ordinary address.
        if (imgurl == items.end() || imgurl->second.isNull())
            break;
        fallback = imgurl->second.trimmed();
    }
    // Judged by the path alone, so a query after ".svg" doesn't hide the type.
    const bool svg = path.toLower().endsWith(u".svg"_s);

    const QString wikiFile = u"/wiki/File:"_s;
    const qsizetype wikiFileAt = path.indexOf(wikiFile);
    if ((host.endsWith(services.wikipediaDomain) || host.endsWith(services.wikimediaDomain)) &&
        wikiFileAt >= 0)
        return services.commonsFilePathBase + path.mid(wikiFileAt + wikiFile.size()) + u"?width=1280"_s;

    if (host == services.wikimediaUploadHost && svg && !path.contains(u"/thumb/"_s)) {
        if (const auto thumbnail = wikimediaThumbnail(url, path))
            return serialized(*thumbnail).value_or(fallback);
    }

    if (host.endsWith(services.dropboxDomain)) {
        url.setQuery(u"raw=1"_s);
        return serialized(url).value_or(fallback);
    }

    if (host == services.driveHost) {
        // "/file/d/ID/view" gives the pieces "file", "d", "ID" and "view", of which the third is
        // the id. Other paths on this host fall through to the general handling.
        const QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
        if (pieces.size() >= 3 && pieces[0] == u"file"_s && pieces[1] == u"d"_s)
            return services.driveViewBase + pieces[2];
    }

    // Album and gallery paths name a page rather than one picture. An id containing a dot already
    // has a file extension, so it needs no rewriting.
    if (host == services.imgurHost && !path.startsWith(u"/a/"_s) && !path.startsWith(u"/gallery/"_s)) {
        const QString id = lastPathComponent(path);
        if (!id.isEmpty() && !id.contains(u'.'))
            return services.imgurImageBase + id + u".png"_s;
    }

    if (host.endsWith(services.giphyDomain) && path.startsWith(u"/gifs/"_s)) {
        // The id follows the last hyphen: "/gifs/funny-cat-abc123" gives "abc123". With no hyphen
        // the only piece is the whole path, whose slashes make the check below reject it.
        const QStringList pieces = path.split(u'-', Qt::SkipEmptyParts);
        const QString id = pieces.isEmpty() ? QString() : pieces.last();
        if (!id.isEmpty() && !id.contains(u'/'))
            return services.giphyMediaBase + id + u"/giphy.gif"_s;
    }

    if (url.hasQuery())
        removeTracking(url);

    // Serialized after the tracking parameters are gone, so the proxy is handed the shortened
    // address.
    const std::optional<QString> address = serialized(url);
    if (svg && address)
        return throughProxy(*address, services.imageProxyBase);
    return address.value_or(fallback);
}

} // namespace ImageURL
