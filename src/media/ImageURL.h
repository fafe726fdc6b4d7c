#pragma once

#include "ImageServices.h"

#include <QSet>
#include <QString>
#include <optional>

// Turns a picture address as users copy it (a search-result page, a wiki file page, a sharing
// link, an image-hosting or GIF page) into one that answers with the image bytes. Pure: no
// network access.
namespace ImageURL {

// Query parameters removed as tracking, besides every name beginning with "utm_".
inline const QSet<QString> trackingParams = {
    QStringLiteral("fbclid"), QStringLiteral("gclid"),  QStringLiteral("igshid"),
    QStringLiteral("mc_cid"), QStringLiteral("mc_eid"),
};

// Longer text, once trimmed, is not taken for a picture address.
inline constexpr qsizetype maxLength = 8 * 1024;
// Search-result links wrapped in more search-result links than this are not picture addresses.
inline constexpr int maxUnwrapping = 16;

// Absent for empty or blank text, text longer than maxLength and links nested past
// maxUnwrapping; text that is not an address comes back trimmed (and with
// "https://" in front when it had no scheme separator), never rejected.
std::optional<QString> normalize(const QString &text, const ImageServices &services);

} // namespace ImageURL
