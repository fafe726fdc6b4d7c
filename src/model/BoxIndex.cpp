#include "BoxIndex.h"

#include "StudyProgress.h"

#include <QCborStreamReader>
#include <QStringEncoder>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// Skips one item and the tags before it.
bool skip(QCborStreamReader &reader)
{
    while (reader.isTag()) {
        if (!reader.next())
            return false;
    }
    return reader.next();
}

// The box the item holds, read as StudyProgress reads it, and moves past it.
std::optional<qint64> boxOf(QCborStreamReader &reader)
{
    std::optional<qint64> box;
    if (reader.isUnsignedInteger()) {
        if (reader.toUnsignedInteger() <= quint64(std::numeric_limits<qint64>::max()))
            box = qint64(reader.toUnsignedInteger());
    } else if (reader.isNegativeInteger()) {
        if (quint64(reader.toNegativeInteger()) <= quint64(std::numeric_limits<qint64>::max()) + 1)
            box = qint64(0 - quint64(reader.toNegativeInteger()));
    } else if (reader.isFloat16() || reader.isFloat() || reader.isDouble()) {
        const double number = reader.isDouble()  ? reader.toDouble()
                              : reader.isFloat() ? double(reader.toFloat())
                                                 : double(reader.toFloat16());
        if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 9.0e15)
            box = qint64(number);
    }
    if (!skip(reader))
        return std::nullopt;
    return box;
}

// The size of the head of a definite-length string, from its first byte.
qsizetype headSize(char initial)
{
    switch (initial & 0x1f) {
    case 24:
        return 2;
    case 25:
        return 3;
    case 26:
        return 5;
    case 27:
        return 9;
    default:
        return 1;
    }
}

} // namespace

class BoxIndex::Keys
{
public:
    explicit Keys(const QString &deckId)
        : m_encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless), m_key(deckId.toUtf8() + '|'),
          m_prefix(m_key.size())
    {}

    QByteArrayView of(const Card &card)
    {
        const qsizetype needed = m_prefix + m_encoder.requiredSpace(card.front.size());
        if (m_key.size() < needed)
            m_key.resize(needed);
        const char *end = m_encoder.appendToBuffer(m_key.data() + m_prefix, card.front);
        return QByteArrayView(m_key.constData(), end - m_key.constData());
    }

private:
    QStringEncoder m_encoder;
    QByteArray m_key;
    qsizetype m_prefix;
};

BoxIndex BoxIndex::fromCbor(QByteArray cbor)
{
    BoxIndex index;
    QCborStreamReader reader(cbor);
    if (!reader.isMap())
        return {};
    // Each entry takes two bytes at least, whatever length the map claims.
    if (reader.isLengthKnown())
        index.m_boxes.reserve(qsizetype(std::min<quint64>(reader.length(), quint64(cbor.size() / 2))));
    if (!reader.enterContainer())
        return {};
    while (reader.lastError() == QCborError::NoError && reader.hasNext()) {
        std::optional<QByteArrayView> key;
        if (reader.isString() && reader.isLengthKnown()) {
            const qint64 offset = reader.currentOffset();
            const QByteArrayView text(cbor.constData() + offset + headSize(cbor.at(offset)),
                                      qsizetype(reader.length()));
            if (!text.isValidUtf8() || !reader.next())
                return {};
            key = text;
        } else if (reader.isString()) {
            QString text;
            auto chunk = reader.readString();
            for (; chunk.status == QCborStreamReader::Ok; chunk = reader.readString())
                text += chunk.data;
            if (chunk.status == QCborStreamReader::Error)
                return {};
            index.m_ownKeys.push_back(text.toUtf8());
            key = QByteArrayView(index.m_ownKeys.back());
        } else if (!skip(reader)) {
            return {};
        }
        const std::optional<qint64> box = boxOf(reader);
        if (key && box)
            index.m_boxes.insert(*key, *box);
    }
    // Anything short of one whole map, with nothing after it, is a damaged file.
    if (reader.lastError() != QCborError::NoError || !reader.leaveContainer() ||
        reader.currentOffset() != cbor.size())
        return {};
    index.m_stored = std::move(cbor);
    return index;
}

qint64 BoxIndex::box(const Deck &deck, const Card &card) const
{
    return m_boxes.value(Keys(deck.id).of(card), StudyProgress::lowestBox);
}

QList<qint64> BoxIndex::boxesOf(const QString &deckId, const QList<Card> &cards) const
{
    QList<qint64> boxes;
    boxes.reserve(cards.size());
    Keys keys(deckId);
    for (const Card &card : cards)
        boxes.append(m_boxes.value(keys.of(card), StudyProgress::lowestBox));
    return boxes;
}

int BoxIndex::masteredCount(const Deck &deck) const
{
    if (m_boxes.isEmpty())
        return 0;
    Keys keys(deck.id);
    int count = 0;
    for (const Card &card : deck.cards) {
        const auto found = m_boxes.constFind(keys.of(card));
        if (found != m_boxes.cend() && StudyProgress::isMastered(*found))
            ++count;
    }
    return count;
}

void BoxIndex::set(const QString &key, qint64 box)
{
    QByteArray text = key.toUtf8();
    if (const auto found = m_boxes.find(QByteArrayView(text)); found != m_boxes.end()) {
        *found = box;
        return;
    }
    // Moving a QByteArray keeps its bytes where they are, so the views stay good as this grows.
    m_ownKeys.push_back(std::move(text));
    m_boxes.insert(QByteArrayView(m_ownKeys.back()), box);
}
