#include "CardText.h"

#include "DeckFormat.h"

#include <QAnyStringView>
#include <QHashFunctions>
#include <QStringDecoder>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>

// A chunk's counts, then its texts, each a Header followed by its bytes.
struct CardText::Chunk
{
    std::atomic<quint32> references; // the texts in it and the pool adding to it
    quint32 capacity;                // bytes after the Chunk
    quint32 used;

    char *start() { return reinterpret_cast<char *>(this + 1); }

    static Chunk *make(size_t capacity)
    {
        if (capacity > std::numeric_limits<quint32>::max())
            throw std::bad_alloc();
        return new (::operator new(sizeof(Chunk) + capacity)) Chunk{{1}, quint32(capacity), 0};
    }

    void keep() { references.fetch_add(1, std::memory_order_relaxed); }

    void release(quint32 count = 1) noexcept
    {
        if (references.fetch_sub(count, std::memory_order_acq_rel) == count) {
            this->~Chunk();
            ::operator delete(this);
        }
    }
};

struct CardText::Header
{
    quint32 size;
    quint32 offset; // from the start of its chunk's bytes

    const char *bytes() const { return reinterpret_cast<const char *>(this + 1); }

    Chunk *chunk() const
    {
        const char *start = reinterpret_cast<const char *>(this) - offset;
        return const_cast<Chunk *>(reinterpret_cast<const Chunk *>(start) - 1);
    }

    // Room for a text, rounded so that the next header is aligned.
    static size_t room(size_t size)
    {
        constexpr size_t alignment = alignof(Header);
        return (sizeof(Header) + size + alignment - 1) / alignment * alignment;
    }
};

namespace {

constexpr size_t largestChunk = 64 * 1024;

} // namespace

CardText::CardText(const QString &text)
{
    if (text.isEmpty())
        return;
    // A chunk of its own, just large enough.
    const QByteArray bytes = text.toUtf8();
    Pool pool(qsizetype(Header::room(size_t(bytes.size()))));
    pool.m_smallest = 0;
    *this = pool.add(std::string_view(bytes.constData(), size_t(bytes.size())));
}

CardText::CardText(const CardText &other) noexcept : m_text(other.m_text)
{
    if (m_text)
        m_text->chunk()->keep();
}

CardText &CardText::operator=(const CardText &other) noexcept
{
    CardText copy(other);
    std::swap(m_text, copy.m_text);
    return *this;
}

void CardText::release() noexcept
{
    m_text->chunk()->release();
}

QString CardText::toString() const
{
    return DeckFormat::fromUtf8(utf8());
}

void CardText::appendTo(QString &text) const
{
    const std::string_view bytes = utf8();
    // Most texts are ASCII, which Latin-1 widens fastest; the OR of all bytes, eight at a time, says so.
    quint64 any = 0;
    size_t at = 0;
    for (; at + sizeof(quint64) <= bytes.size(); at += sizeof(quint64)) {
        quint64 word;
        std::memcpy(&word, bytes.data() + at, sizeof word);
        any |= word;
    }
    for (; at < bytes.size(); ++at)
        any |= quint8(bytes[at]);
    if ((any & 0x8080'8080'8080'8080) == 0) {
        text.append(QLatin1StringView(bytes.data(), qsizetype(bytes.size())));
        return;
    }
    const qsizetype start = text.size();
    // UTF-8 takes at least as many bytes as UTF-16 takes units.
    text.resize(start + qsizetype(bytes.size()));
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QChar *end =
        decoder.appendToBuffer(text.data() + start, QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    text.resize(end - text.constData());
}

std::string_view CardText::utf8() const
{
    return m_text ? std::string_view(m_text->bytes(), m_text->size) : std::string_view();
}

bool operator==(const CardText &a, const QString &b) noexcept
{
    const std::string_view bytes = a.utf8();
    return QAnyStringView::equal(QUtf8StringView(bytes.data(), qsizetype(bytes.size())), b);
}

CardText::Pool::~Pool()
{
    letGo();
}

void CardText::Pool::letGo()
{
    // Its own reference and those it took for texts it did not add.
    if (m_chunk)
        m_chunk->release(quint32(m_prepaid) + 1);
    m_chunk = nullptr;
}

CardText CardText::Pool::add(std::string_view utf8)
{
    if (utf8.empty())
        return CardText();
    const size_t room = Header::room(utf8.size());
    if (!m_chunk || m_chunk->capacity - m_chunk->used < room) {
        // Chunks as large as what is still expected, within bounds, so a small document takes little.
        const size_t expected = size_t(std::max<qsizetype>(m_expected, 0));
        Chunk *next = Chunk::make(std::max(room, std::clamp(expected, m_smallest, largestChunk)));
        letGo();
        m_chunk = next;
        // One reference for each text the chunk can hold, taken at once: a count changed per text
        // is a locked instruction per text.
        m_prepaid = m_chunk->capacity / Header::room(1) + 1;
        m_chunk->references.fetch_add(quint32(m_prepaid), std::memory_order_relaxed);
    }
    if (utf8.size() > std::numeric_limits<quint32>::max())
        throw std::bad_alloc();
    auto *header = new (m_chunk->start() + m_chunk->used) Header{quint32(utf8.size()), m_chunk->used};
    std::memcpy(header + 1, utf8.data(), utf8.size());
    m_chunk->used += quint32(room);
    --m_prepaid;
    m_expected -= qsizetype(room);
    return CardText(header);
}

size_t qHash(const CardText &text, size_t seed) noexcept
{
    const std::string_view bytes = text.utf8();
    return qHashBits(bytes.data(), bytes.size(), seed);
}
