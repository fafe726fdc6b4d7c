#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstring>
#include <string_view>

// What the reader of decks.json and the check of hand edits share, so that both take the same
// members, decode texts alike and name a place in the same words.
namespace DeckFormat {

enum class CardMember
{
    Front,
    Back,
    Image,
    Video,
    BackImage,
    Why,
    WhyNot,
    KeyDoubt,
    Unknown
};

// A comparison of fixed length, which compilers turn into a few loads rather than a call.
template<size_t size> bool is(std::string_view key, const char (&name)[size])
{
    return key.size() == size - 1 && std::memcmp(key.data(), name, size - 1) == 0;
}

// Inline: the reader looks up every member of every card.
inline CardMember cardMember(std::string_view key)
{
    if (is(key, "front"))
        return CardMember::Front;
    if (is(key, "back"))
        return CardMember::Back;
    if (is(key, "image"))
        return CardMember::Image;
    if (is(key, "video"))
        return CardMember::Video;
    if (is(key, "backImage"))
        return CardMember::BackImage;
    if (is(key, "why"))
        return CardMember::Why;
    if (is(key, "whyNot"))
        return CardMember::WhyNot;
    if (is(key, "keyDoubt"))
        return CardMember::KeyDoubt;
    return CardMember::Unknown;
}

inline bool isCardMember(std::string_view key)
{
    return cardMember(key) != CardMember::Unknown;
}

inline bool isDeckMember(std::string_view key)
{
    return is(key, "id") || is(key, "name") || is(key, "cards");
}

inline bool isDocumentMember(std::string_view key)
{
    return is(key, "decks");
}

Q_DECL_COLD_FUNCTION QString fromUtf8KeepingLeadingFeff(QByteArrayView bytes);

// QString::fromUtf8 drops a leading U+FEFF as a byte-order mark; in a text it is a character.
inline QString fromUtf8(std::string_view text)
{
    const QByteArrayView bytes(text.data(), qsizetype(text.size()));
    if (Q_UNLIKELY(text.starts_with("\xEF\xBB\xBF")))
        return fromUtf8KeepingLeadingFeff(bytes);
    return QString::fromUtf8(bytes);
}

// Where a member sits: "the document", "deck 2 (“planets”)", "card 3 of deck 2 (…)".
struct Place
{
    qsizetype deck = -1;
    QString deckId;
    bool deckIdKnown = false;
    qsizetype card = -1;

    QString text() const;
};

} // namespace DeckFormat
