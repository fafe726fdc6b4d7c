#include "DeckDocument.h"

#include "DeckFormat.h"
#include "HandEditCheck.h"
#include "JsonSyntax.h"

#include <QVarLengthArray>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <simdjson.h>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

using namespace DeckFormat;
using simdjson::dom::element;
using simdjson::dom::element_type;

QString kindName(element_type type)
{
    switch (type) {
    case element_type::ARRAY:
        return u"an array"_s;
    case element_type::OBJECT:
        return u"an object"_s;
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE:
        return u"a number"_s;
    case element_type::STRING:
        return u"a text"_s;
    case element_type::BOOL:
        return u"a Boolean"_s;
    case element_type::NULL_VALUE:
        return u"null"_s;
    }
    return u"a value"_s;
}

class Reader
{
public:
    // The texts take no more than the document, which has quotes and names around them.
    explicit Reader(qsizetype documentBytes) : m_texts(documentBytes) {}

    std::optional<Error> failure;

    void fail(const QString &text)
    {
        if (!failure)
            failure = Error::document(u"The deck document is invalid: "_s + text + u'.');
    }

    void missing(const char *member, const Place &place)
    {
        fail(u"\u201c%1\u201d is missing in %2"_s.arg(QLatin1StringView(member), place.text()));
    }

    void wrongKind(const QString &member, const char *expected, element_type found, const Place &place)
    {
        fail(u"\u201c%1\u201d in %2 must be %3, not %4"_s.arg(member, place.text(),
                                                              QLatin1StringView(expected), kindName(found)));
    }

    bool utf8(element value, const char *member, const Place &place, std::string_view &out)
    {
        if (value.get(out) == simdjson::SUCCESS)
            return true;
        wrongKind(QLatin1StringView(member), "a text", value.type(), place);
        return false;
    }

    bool text(element value, const char *member, const Place &place, QString &out)
    {
        std::string_view view;
        if (!utf8(value, member, place, view))
            return false;
        out = fromUtf8(view);
        return true;
    }

    bool text(element value, const char *member, const Place &place, CardText &out)
    {
        std::string_view view;
        if (!utf8(value, member, place, view))
            return false;
        out = m_texts.add(view);
        return true;
    }

    // null reads as absent; any other kind but text is a fault.
    bool optionalText(element value, const char *member, const Place &place, std::optional<CardText> &out)
    {
        if (value.is_null()) {
            out.reset();
            return true;
        }
        return text(value, member, place, out.emplace());
    }

    bool whyNot(element value, const Place &place, std::optional<WhyNotMap> &out)
    {
        if (value.is_null()) {
            out.reset();
            return true;
        }
        simdjson::dom::object object;
        if (value.get(object) != simdjson::SUCCESS) {
            wrongKind(u"whyNot"_s, "an object of texts", value.type(), place);
            return false;
        }
        // A letter given twice keeps its first explanation; the second is not even checked. Sorted
        // by letter, then by place, in place: most cards have a few letters.
        struct Member
        {
            std::string_view letter;
            qsizetype at;
            element explanation;
        };
        QVarLengthArray<Member, 8> members;
        for (auto [key, explanation] : object)
            members.append({key, members.size(), explanation});
        std::sort(members.begin(), members.end(), [](const Member &a, const Member &b) {
            return a.letter < b.letter || (a.letter == b.letter && a.at < b.at);
        });
        // The first fault in the document's order is the one reported.
        const Member *fault = nullptr;
        for (qsizetype i = 0; i < members.size(); ++i) {
            const bool repeated = i > 0 && members[i].letter == members[i - 1].letter;
            if (!repeated && !members[i].explanation.is_string() && (!fault || members[i].at < fault->at))
                fault = &members[i];
        }
        if (fault) {
            wrongKind(u"whyNot\u201d \u2192 \u201c"_s + fromUtf8(fault->letter), "a text",
                      fault->explanation.type(), place);
            return false;
        }
        QList<WhyNotMap::Entry> entries;
        entries.reserve(members.size());
        for (qsizetype i = 0; i < members.size(); ++i) {
            if (i == 0 || members[i].letter != members[i - 1].letter)
                entries.append({m_texts.add(members[i].letter),
                                m_texts.add(members[i].explanation.get_string().value_unsafe())});
        }
        out = WhyNotMap::fromEntries(std::move(entries));
        return true;
    }

    bool readCardMember(CardMember which, element value, const Place &place, Card &out)
    {
        switch (which) {
        case CardMember::Front:
            return text(value, "front", place, out.front);
        case CardMember::Back:
            return text(value, "back", place, out.back);
        case CardMember::Image:
            return optionalText(value, "image", place, out.image);
        case CardMember::Video:
            return optionalText(value, "video", place, out.video);
        case CardMember::BackImage:
            return optionalText(value, "backImage", place, out.backImage);
        case CardMember::Why:
            return optionalText(value, "why", place, out.why);
        case CardMember::WhyNot:
            return whyNot(value, place, out.whyNot);
        case CardMember::KeyDoubt:
            return optionalText(value, "keyDoubt", place, out.keyDoubt);
        case CardMember::Unknown: // ignored, so dropped when written
            break;
        }
        return true;
    }

    bool card(element value, const Place &place, Card &out)
    {
        simdjson::dom::object object;
        if (value.get(object) != simdjson::SUCCESS) {
            fail(u"%1 must be an object, not %2"_s.arg(place.text(), kindName(value.type())));
            return false;
        }
        // A member given twice keeps its first value, as a deck's members looked up by name do.
        unsigned seen = 0; // one bit for each CardMember read
        for (auto [key, member] : object) {
            const CardMember which = cardMember(key);
            const unsigned bit = 1u << unsigned(which);
            if (seen & bit)
                continue;
            seen |= bit;
            if (!readCardMember(which, member, place, out))
                return false;
        }
        const bool hasFront = seen & (1u << unsigned(CardMember::Front));
        const bool hasBack = seen & (1u << unsigned(CardMember::Back));
        if (!hasFront)
            missing("front", place);
        else if (!hasBack)
            missing("back", place);
        return hasFront && hasBack;
    }

    bool deck(element value, Place place, Deck &out)
    {
        simdjson::dom::object object;
        if (value.get(object) != simdjson::SUCCESS) {
            fail(u"%1 must be an object, not %2"_s.arg(place.text(), kindName(value.type())));
            return false;
        }
        // The id names the deck in every later message, so it is read first.
        element idValue;
        if (object["id"].get(idValue) != simdjson::SUCCESS) {
            missing("id", place);
            return false;
        }
        if (!text(idValue, "id", place, out.id))
            return false;
        place.deckId = out.id;
        place.deckIdKnown = true;

        element nameValue;
        if (object["name"].get(nameValue) != simdjson::SUCCESS) {
            missing("name", place);
            return false;
        }
        if (!text(nameValue, "name", place, out.name))
            return false;

        element cardsValue;
        if (object["cards"].get(cardsValue) != simdjson::SUCCESS) {
            missing("cards", place);
            return false;
        }
        simdjson::dom::array cards;
        if (cardsValue.get(cards) != simdjson::SUCCESS) {
            wrongKind(u"cards"_s, "an array", cardsValue.type(), place);
            return false;
        }
        out.cards.reserve(qsizetype(cards.size()));
        for (element cardValue : cards) {
            place.card = out.cards.size();
            // Read in place: a fault drops the whole document anyway.
            if (!this->card(cardValue, place, out.cards.emplace_back()))
                return false;
        }
        return true;
    }

    std::optional<DeckFile> document(element root)
    {
        simdjson::dom::object object;
        if (root.get(object) != simdjson::SUCCESS) {
            fail(u"the document must be an object with \u201cdecks\u201d, not %1"_s.arg(
                kindName(root.type())));
            return std::nullopt;
        }
        element decksValue;
        if (object["decks"].get(decksValue) != simdjson::SUCCESS) {
            missing("decks", Place{});
            return std::nullopt;
        }
        simdjson::dom::array decks;
        if (decksValue.get(decks) != simdjson::SUCCESS) {
            wrongKind(u"decks"_s, "an array", decksValue.type(), Place{});
            return std::nullopt;
        }
        DeckFile file;
        file.decks.reserve(qsizetype(decks.size()));
        for (element deckValue : decks) {
            const qsizetype at = file.decks.size();
            if (!this->deck(deckValue, Place{at, {}, false, -1}, file.decks.emplace_back()))
                return std::nullopt;
        }
        return file;
    }

private:
    CardText::Pool m_texts;
};

// simdjson rejects numbers beyond 64-bit integers and doubles, which JSON allows. The records hold
// no numbers, so each can become a 0 padded to its length.
QByteArray numbersAsZero(QByteArrayView bytes)
{
    QByteArray text = bytes.toByteArray();
    qsizetype at = 0;
    while (at < text.size()) {
        const char c = text.at(at);
        if (c == '"') {
            for (++at; at < text.size() && text.at(at) != '"'; ++at) {
                if (text.at(at) == '\\')
                    ++at;
            }
            ++at;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            // A run of number characters is one token; only a well-formed one is replaced.
            const qsizetype start = at;
            while (at < text.size() &&
                   std::string_view("0123456789+-.eE").find(text.at(at)) != std::string_view::npos)
                ++at;
            if (JsonSyntax::isNumber(std::string_view(text.constData() + start, size_t(at - start)))) {
                text[start] = '0';
                std::fill(text.begin() + start + 1, text.begin() + at, ' ');
            }
        } else {
            ++at;
        }
    }
    return text;
}

// simdjson says only what kind of fault it met; a second, slower pass says where, in plain words.
// Out of line, so that the common path compiles as before.
Q_NEVER_INLINE Q_DECL_COLD_FUNCTION Error syntaxError(QByteArrayView bytes, simdjson::error_code code)
{
    return Error::document(
        u"The deck document is not valid JSON: "_s +
        JsonSyntax::firstFault(bytes).value_or(QString::fromUtf8(simdjson::error_message(code))));
}

// One parser per thread keeps its buffers from one read to the next; voice actions read off the
// UI thread.
simdjson::dom::parser &parser()
{
    thread_local simdjson::dom::parser instance;
    return instance;
}

nlohmann::ordered_json utf8(const QString &text)
{
    return text.toStdString();
}

nlohmann::ordered_json utf8(const CardText &text)
{
    return std::string(text.utf8());
}

void putOptional(nlohmann::ordered_json &object, const char *member, const std::optional<CardText> &text)
{
    if (text)
        object[member] = utf8(*text);
}

} // namespace

namespace DeckDocument {

Result<DeckFile> read(QByteArrayView bytes, QStringList *warnings)
{
    // Editors on some systems start the file with a byte-order mark. Neither parser sees it, so
    // columns on the first line count from the first character an editor shows.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    element root;
    auto code = parser().parse(bytes.data(), size_t(bytes.size())).get(root);
    if (code == simdjson::NUMBER_ERROR) {
        const QByteArray zeroed = numbersAsZero(bytes);
        code = parser().parse(zeroed.data(), size_t(zeroed.size())).get(root);
    }
    if (code != simdjson::SUCCESS)
        return syntaxError(bytes, code);
    Reader reader(bytes.size());
    auto document = reader.document(root);
    if (!document)
        return *reader.failure;
    if (warnings)
        checkHandEdits(root, *document, *warnings);
    return std::move(*document);
}

void releaseBuffers()
{
    // Enough for the sample decks; a document of 0.5 MB left 7 MB of buffers allocated.
    constexpr size_t largestKeptCapacity = 64 << 10;
    if (parser().capacity() > largestKeptCapacity)
        parser() = simdjson::dom::parser();
}

QByteArray write(const DeckFile &document)
{
    using nlohmann::ordered_json;
    ordered_json decks = ordered_json::array();
    for (const Deck &deck : document.decks) {
        ordered_json cards = ordered_json::array();
        for (const Card &card : deck.cards) {
            ordered_json object = ordered_json::object();
            object["front"] = utf8(card.front);
            object["back"] = utf8(card.back);
            putOptional(object, "image", card.image);
            putOptional(object, "video", card.video);
            putOptional(object, "backImage", card.backImage);
            putOptional(object, "why", card.why);
            if (card.whyNot) {
                ordered_json whyNot = ordered_json::object();
                for (const auto &[letter, explanation] : *card.whyNot)
                    whyNot[std::string(letter.utf8())] = utf8(explanation);
                object["whyNot"] = std::move(whyNot);
            }
            putOptional(object, "keyDoubt", card.keyDoubt);
            cards.push_back(std::move(object));
        }
        ordered_json object = ordered_json::object();
        object["id"] = utf8(deck.id);
        object["name"] = utf8(deck.name);
        object["cards"] = std::move(cards);
        decks.push_back(std::move(object));
    }
    ordered_json root = ordered_json::object();
    root["decks"] = std::move(decks);
    // Card texts are UTF-8 checked by the reader or made by QString::toUtf8, so the replace handler
    // never fires in practice.
    std::string text = root.dump(2, ' ', false, ordered_json::error_handler_t::replace);
    text += '\n';
    return QByteArray(text.data(), qsizetype(text.size()));
}

qsizetype cardCount(const DeckFile &document)
{
    qsizetype count = 0;
    for (const Deck &deck : document.decks)
        count += deck.cards.size();
    return count;
}

} // namespace DeckDocument
