#pragma once

#include "Records.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

// The page-extraction script and the record it answers with. The script runs inside a page we do
// not control, so its answer is untrusted page data: it is decoded strictly, never evaluated, and
// only plain texts come out of it.
namespace CardExtractor {

struct Result
{
    QString title;        // the page title without a flashcard site's suffix
    qint64 count = 0;     // pairs found
    QList<Card> cards;    // front and back only
    bool blocked = false; // the page looks like a human check or an access refusal

    friend bool operator==(const Result &, const Result &) = default;
};

// The brand of the third flashcard site in the title rule, written as its domain name.
QString thirdSiteBrand();

// One JavaScript expression that evaluates to the JSON text of a Result for the page it runs in.
QString script();
// The same for a given brand, so the title rule can be checked against any setting.
QString script(const QString &brand);

// The script's answer, or nothing when it is not JSON, lacks a member, has a member of the wrong
// kind, counts other than its cards, or is larger than any real page's set of cards.
std::optional<Result> decode(QByteArrayView json);

} // namespace CardExtractor
