#include "CardText.h"

#include "DeckFormat.h"

#include <QAnyStringView>
#include <QHashFunctions>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>

// The count of copies and the length, followed by the bytes.
struct CardText::Block
{
    std::atomic<quint32> references;
    quint32 size;

    char *bytes() { return reinterpret_cast<char *>(this + 1); }

    static Block *make(std::string_view text)
    {
        if (text.size() > std::numeric_limits<quint32>::max())
            throw std::bad_alloc();
        void *memory = ::operator new(sizeof(Block) + text.size());
        Block *block = new (memory) Block{{1}, quint32(text.size())};
        std::memcpy(block->bytes(), text.data(), text.size());
        return block;
    }

    static void release(Block *block) noexcept
    {
        if (block && block->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            block->~Block();
            ::operator delete(block);
        }
    }
};

CardText::CardText(const QString &text)
{
    if (!text.isEmpty()) {
        const QByteArray bytes = text.toUtf8();
        m_block = Block::make(std::string_view(bytes.constData(), size_t(bytes.size())));
    }
}

CardText::CardText(const CardText &other) noexcept : m_block(other.m_block)
{
    if (m_block)
        m_block->references.fetch_add(1, std::memory_order_relaxed);
}

CardText &CardText::operator=(const CardText &other) noexcept
{
    CardText copy(other);
    std::swap(m_block, copy.m_block);
    return *this;
}

CardText &CardText::operator=(CardText &&other) noexcept
{
    std::swap(m_block, other.m_block);
    return *this;
}

CardText::~CardText()
{
    Block::release(m_block);
}

CardText CardText::fromUtf8(std::string_view bytes)
{
    CardText text;
    if (!bytes.empty())
        text.m_block = Block::make(bytes);
    return text;
}

QString CardText::toString() const
{
    return DeckFormat::fromUtf8(utf8());
}

std::string_view CardText::utf8() const
{
    return m_block ? std::string_view(m_block->bytes(), m_block->size) : std::string_view();
}

bool operator==(const CardText &a, const QString &b) noexcept
{
    const std::string_view bytes = a.utf8();
    return QAnyStringView::equal(QUtf8StringView(bytes.data(), qsizetype(bytes.size())), b);
}

size_t qHash(const CardText &text, size_t seed) noexcept
{
    const std::string_view bytes = text.utf8();
    return qHashBits(bytes.data(), bytes.size(), seed);
}
