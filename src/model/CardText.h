#pragma once

#include <QByteArrayView>
#include <QString>
#include <string_view>
#include <utility>

// A card's text, kept as UTF-8: a card costs about what its text costs in the document, where a
// QString would double it and add a header and an allocation of its own. Texts read together
// share large chunks (CardText::Pool); copies share the text. Screens ask for a QString where they
// show or compare it.
class CardText
{
    struct Chunk;
    struct Header;

public:
    CardText() = default; // empty
    // Implicit, so cards are built from QStrings as they always were.
    CardText(const QString &text);
    CardText(const CardText &other) noexcept;
    CardText(CardText &&other) noexcept : m_text(std::exchange(other.m_text, nullptr)) {}
    CardText &operator=(const CardText &other) noexcept;
    CardText &operator=(CardText &&other) noexcept
    {
        std::swap(m_text, other.m_text);
        return *this;
    }
    // Inline, so that the many empty and moved-from texts cost no call.
    ~CardText()
    {
        if (m_text)
            release();
    }

    QString toString() const;
    // The same without a QString of its own, for keys built in one buffer.
    void appendTo(QString &text) const;
    std::string_view utf8() const;
    bool isEmpty() const { return m_text == nullptr; }

    friend bool operator==(const CardText &a, const CardText &b) noexcept { return a.utf8() == b.utf8(); }
    friend bool operator==(const CardText &a, const QString &b) noexcept;

    // Texts added to one pool share chunks of memory; a chunk is freed with the last of its texts
    // (or the pool), so a text kept long keeps the rest of its chunk.
    class Pool
    {
    public:
        // About as many bytes as all texts to be added will take, for sizing the chunks.
        explicit Pool(qsizetype expectedBytes) : m_expected(expectedBytes) {}
        Pool(const Pool &) = delete;
        Pool &operator=(const Pool &) = delete;
        ~Pool();

        // The bytes must be UTF-8 (the deck reader's parser has checked them).
        CardText add(std::string_view utf8);

    private:
        friend class CardText;

        void letGo();

        Chunk *m_chunk = nullptr;
        size_t m_prepaid = 0; // references to m_chunk taken for texts still to be added
        qsizetype m_expected;
        size_t m_smallest = 1024; // so that a run of texts past the expected bytes takes few chunks
    };

private:
    explicit CardText(const Header *text) : m_text(text) {}
    void release() noexcept;

    const Header *m_text = nullptr; // null for the empty text
};

size_t qHash(const CardText &text, size_t seed = 0) noexcept;
Q_DECLARE_TYPEINFO(CardText, Q_RELOCATABLE_TYPE);
