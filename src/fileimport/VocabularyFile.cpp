/*
 * Reads both layouts of a KDE vocabulary file with one streaming parser. Each helper starts with
 * the parser on an element's start tag and leaves it on that element's end tag, so the caller's
 * loop goes on with the next sibling. The helpers do not look at parse errors: an error makes
 * readNextStartElement return false, the loops run out, and read() checks once at the end and
 * discards what was gathered.
 */
#include "VocabularyFile.h"

#include <QStringDecoder>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace VocabularyFile {

namespace {

struct Translation
{
    QString text;
    QString comment;
};

// The text of each named child of the current element, in order; other children are skipped.
QList<QString> childTexts(QXmlStreamReader &xml, QStringView name)
{
    // Reads to the end of the parent even though read() uses only the first title, because
    // stopping early would leave the parser inside the element.
    QList<QString> texts;
    while (xml.readNextStartElement()) {
        if (xml.name() == name)
            texts.append(xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed());
        else
            xml.skipCurrentElement();
    }
    return texts;
}

Translation readTranslation(QXmlStreamReader &xml)
{
    Translation translation;
    while (xml.readNextStartElement()) {
        // IncludeChildElements keeps the text of nested markup; by default a child element here
        // would be an error.
        if (xml.name() == u"text"_s)
            translation.text = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        else if (xml.name() == u"comment"_s)
            translation.comment = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        else
            xml.skipCurrentElement();
    }
    return translation;
}

// Version 2: <entry><translation id="0"><text/><comment/></translation>…</entry>
Card readEntry(QXmlStreamReader &xml)
{
    QList<Translation> translations;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"translation"_s)
            translations.append(readTranslation(xml));
        else
            xml.skipCurrentElement();
    }
    // An empty card, which read() counts among the entries left out.
    if (translations.isEmpty())
        return {};
    const Translation &first = translations.constFirst();
    // Translations are taken in document order, without looking at their id. With no second text
    // the first one's comment serves as the back: "Haus" with the comment "house" still gives a
    // card.
    const QString second = translations.size() > 1 ? translations.at(1).text : QString();
    return Card{first.text, second.isEmpty() ? first.comment : second};
}

// Version 1: <e><o>original</o><t>translation</t>…</e>
Card readOldEntry(QXmlStreamReader &xml)
{
    QString original;
    QString translation;
    while (xml.readNextStartElement()) {
        const bool isOriginal = xml.name() == u"o"_s;
        // The first translation that is not empty wins. Later ones go to the other branch, which
        // has to skip them to keep the parser in step.
        if (isOriginal || (xml.name() == u"t"_s && translation.isEmpty())) {
            QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            (isOriginal ? original : translation) = std::move(text);
        } else {
            xml.skipCurrentElement();
        }
    }
    return Card{original, translation};
}

// A file in UTF-8, by its declaration or by default, whose bytes are not: QXmlStreamReader would
// report it at a line of its own choosing.
bool isMisencoded(const QByteArray &bytes)
{
    // Passing '<' lets UTF-16 and UTF-32 be recognised even without a byte-order mark. Such files
    // are left to the XML reader, which works out the encoding itself.
    if (QStringConverter::encodingForData(bytes, u'<').value_or(QStringConverter::Utf8) !=
        QStringConverter::Utf8)
        return false;
    // A separate reader takes just the first step, to learn the declared encoding. A file that
    // declares another one, such as ISO-8859-1, may well hold bytes that are not UTF-8, so it is
    // not tested.
    QXmlStreamReader declaration(bytes);
    declaration.readNext();
    const QStringView encoding = declaration.documentEncoding();
    if (!encoding.isEmpty() && encoding.compare(u"UTF-8", Qt::CaseInsensitive) != 0)
        return false;
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString decoded = utf8.decode(bytes); // decoding happens on conversion to a QString
    return utf8.hasError();
}

} // namespace

Result<ImportedSet> read(const QByteArray &bytes)
{
    if (isMisencoded(bytes))
        return Error::document(
            u"it is not UTF-8 text, which it says it is (save it as UTF-8 and import it again)."_s);
    QXmlStreamReader xml(bytes);
    // The loop ends in two ways worth telling apart: broken XML has a parser error to show, while
    // another root element is sound XML of the wrong kind.
    if (!xml.readNextStartElement() || xml.name() != u"kvtml"_s) {
        if (xml.hasError())
            return Error::document(
                u"it is not well-formed XML: %1 (line %2)."_s.arg(xml.errorString()).arg(xml.lineNumber()));
        return Error::document(u"it is not a KDE vocabulary file (its root element is not kvtml)."_s);
    }
    ImportedSet set;
    // The older layout keeps the title as an attribute of the root. An <information> element found
    // later replaces it.
    set.name = xml.attributes().value(u"title"_s).toString().trimmed();
    qsizetype withoutBack = 0;
    const auto add = [&](Card card) {
        if (card.front.isEmpty() || card.back.isEmpty())
            ++withoutBack;
        else
            set.cards.append(std::move(card));
    };
    while (xml.readNextStartElement()) {
        if (xml.name() == u"information"_s) {
            const QList<QString> titles = childTexts(xml, u"title");
            if (!titles.isEmpty())
                set.name = titles.constFirst();
        } else if (xml.name() == u"entries"_s) {
            while (xml.readNextStartElement()) {
                if (xml.name() == u"entry"_s)
                    add(readEntry(xml));
                else
                    xml.skipCurrentElement();
            }
        } else if (xml.name() == u"e"_s) {
            add(readOldEntry(xml));
        } else {
            xml.skipCurrentElement();
        }
    }
    // Also catches a file that breaks off midway, which the loops above cannot tell from a normal
    // end. The cards read so far are dropped with `set`.
    if (xml.hasError())
        return Error::document(
            u"it is not well-formed XML: %1 (line %2)."_s.arg(xml.errorString()).arg(xml.lineNumber()));
    if (withoutBack > 0)
        set.notes.append(incompleteNote(withoutBack, u"entry"_s, u"entries"_s));
    return set;
}

} // namespace VocabularyFile
