#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <string_view>
#include <utility>

// A card's text, kept as UTF-8 in one shared block: a card costs about what its text costs in
// the document, where a QString would double it and add a header and an allocation of its own.
// Copies share the block. Screens ask for a QString where they show or compare the text.
class CardText
{
public:
    CardText() = default; // empty
    // Implicit, so cards are built from QStrings as they always were.
    CardText(const QString &text);
    CardText(const CardText &other) noexcept;
    CardText(CardText &&other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
    CardText &operator=(const CardText &other) noexcept;
    CardText &operator=(CardText &&other) noexcept;
    ~CardText();

    // The bytes must be UTF-8 (the deck reader's parser has checked them).
    static CardText fromUtf8(std::string_view bytes);

    QString toString() const;
    std::string_view utf8() const;
    bool isEmpty() const { return m_block == nullptr; }

    friend bool operator==(const CardText &a, const CardText &b) noexcept { return a.utf8() == b.utf8(); }
    friend bool operator==(const CardText &a, const QString &b) noexcept;

private:
    struct Block;
    Block *m_block = nullptr; // null for the empty text
};

size_t qHash(const CardText &text, size_t seed = 0) noexcept;
