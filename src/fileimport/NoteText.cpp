/*
 * Reduces a note's HTML to plain text in a single forward pass, without building a document tree.
 * fromHtml recognises tags, sound references and entities, and hands the remaining characters to
 * Writer, which decides about white space and line breaks. For example,
 * "<div>a&nbsp;b</div><div>c</div>" becomes "a b", a line break and "c". Markup that does not
 * parse is kept as text, not reported.
 */
#include "NoteText.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// Named entities: the markup ones, HTML's Latin-1 letters and signs (U+00A0 to U+00FF, in order),
// and the punctuation note editors write; anything else comes as a numeric reference.
const QHash<QStringView, char16_t> &namedEntities()
{
    // Built once, on first use. The keys are views of string literals, which live as long as the
    // program, so no copies are needed. Lookup is case-sensitive, as it must be to tell "Eacute"
    // from "eacute".
    static const QHash<QStringView, char16_t> table = [] {
        QHash<QStringView, char16_t> entities{
            {u"amp", u'&'},        {u"lt", u'<'},         {u"gt", u'>'},         {u"quot", u'"'},
            {u"apos", u'\''},      {u"ndash", u'\u2013'}, {u"mdash", u'\u2014'}, {u"hellip", u'\u2026'},
            {u"lsquo", u'\u2018'}, {u"rsquo", u'\u2019'}, {u"ldquo", u'\u201C'}, {u"rdquo", u'\u201D'},
            {u"bull", u'\u2022'},  {u"euro", u'\u20AC'},  {u"trade", u'\u2122'}, {u"larr", u'\u2190'},
            {u"rarr", u'\u2192'},  {u"harr", u'\u2194'},
        };
        static const QStringView latin1[] = {
            u"nbsp",   u"iexcl",  u"cent",   u"pound",  u"curren", u"yen",    u"brvbar", u"sect",   u"uml",
            u"copy",   u"ordf",   u"laquo",  u"not",    u"shy",    u"reg",    u"macr",   u"deg",    u"plusmn",
            u"sup2",   u"sup3",   u"acute",  u"micro",  u"para",   u"middot", u"cedil",  u"sup1",   u"ordm",
            u"raquo",  u"frac14", u"frac12", u"frac34", u"iquest", u"Agrave", u"Aacute", u"Acirc",  u"Atilde",
            u"Auml",   u"Aring",  u"AElig",  u"Ccedil", u"Egrave", u"Eacute", u"Ecirc",  u"Euml",   u"Igrave",
            u"Iacute", u"Icirc",  u"Iuml",   u"ETH",    u"Ntilde", u"Ograve", u"Oacute", u"Ocirc",  u"Otilde",
            u"Ouml",   u"times",  u"Oslash", u"Ugrave", u"Uacute", u"Ucirc",  u"Uuml",   u"Yacute", u"THORN",
            u"szlig",  u"agrave", u"aacute", u"acirc",  u"atilde", u"auml",   u"aring",  u"aelig",  u"ccedil",
            u"egrave", u"eacute", u"ecirc",  u"euml",   u"igrave", u"iacute", u"icirc",  u"iuml",   u"eth",
            u"ntilde", u"ograve", u"oacute", u"ocirc",  u"otilde", u"ouml",   u"divide", u"oslash", u"ugrave",
            u"uacute", u"ucirc",  u"uuml",   u"yacute", u"thorn",  u"yuml",
        };
        // Each name gets its code from its position, so the list must stay complete and in order:
        // "copy" is the tenth, 0xA0 + 9 = 0xA9. A missing name would shift all those after it.
        char16_t code = 0xA0;
        for (QStringView name : latin1)
            entities.insert(name, code++);
        return entities;
    }();
    return table;
}

// Tags that end a block of text: the next text starts on a line of its own.
bool endsBlock(QStringView name)
{
    static const QStringView names[] = {u"div", u"p",  u"li", u"tr", u"h1",    u"h2",         u"h3",  u"h4",
                                        u"h5",  u"h6", u"ul", u"ol", u"table", u"blockquote", u"pre", u"hr"};
    for (QStringView known : names) {
        if (name.compare(known, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Collects the output. A space is only remembered when seen and is written when the next visible
// character arrives, so runs collapse to one and none is left at the start or end of a line.
class Writer
{
public:
    void text(QChar c)
    {
        // A non-breaking space counts as space for QChar but must not collapse, so it is handled
        // as a visible character until finish().
        if (c.isSpace() && c != u'\u00A0') {
            m_space = true;
            return;
        }
        if (m_space && !m_out.isEmpty() && !m_out.endsWith(u'\n'))
            m_out.append(u' ');
        m_space = false;
        m_out.append(c);
    }
    void text(QStringView s)
    {
        for (QChar c : s)
            text(c);
    }
    // <br>: always a new line, so an empty line stays.
    void lineBreak()
    {
        m_space = false;
        m_out.append(u'\n');
    }
    // A block's start or end: a new line unless one has just begun.
    void blockBreak()
    {
        m_space = false;
        // Adjacent blocks therefore share one break: the end of one <div> and the start of the
        // next add a single new line, and a block at the very start adds none.
        if (!m_out.isEmpty() && !m_out.endsWith(u'\n'))
            m_out.append(u'\n');
    }
    QString finish()
    {
        // Non-breaking spaces become ordinary ones only now, when nothing can collapse them any
        // more. The trim that follows removes them at the ends as well.
        m_out.replace(u'\u00A0', u' ');
        return m_out.trimmed();
    }

private:
    QString m_out;
    bool m_space = false;
};

// The entity at `html[i]` ('&'): its text, and how many characters it takes; none when it is not
// one, so the '&' stays as written.
std::pair<QString, qsizetype> entity(QStringView html, qsizetype i)
{
    constexpr qsizetype longest = 12;
    // Looks for the ';' only in a short window, so a bare '&' in long text costs little. When none
    // is found, indexOf gives -1 and the sum falls just below `i`, which the next check catches.
    const qsizetype semicolon = html.sliced(i, std::min(longest, html.size() - i)).indexOf(u';') + i;
    if (semicolon < i)
        return {};
    const QStringView name = html.sliced(i + 1, semicolon - i - 1);
    if (name.startsWith(u'#')) {
        bool ok = false;
        const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
        const uint code = name.sliced(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
        // Zero, surrogate halves and values above U+10FFFF are not characters. "&#x20AC;" passes:
        // its digits "20AC" in base 16 give the euro sign, and the length returned is 8.
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return {};
        const char32_t c = code;
        return {QString::fromUcs4(&c, 1), semicolon - i + 1};
    }
    const auto found = namedEntities().constFind(name);
    if (found == namedEntities().cend())
        return {};
    return {QString(QChar(*found)), semicolon - i + 1};
}

// The name without a leading slash, attributes or a closing slash: "/div" gives "div" and "br/"
// gives "br". A tag that starts with another sign, such as "!--", gives an empty name, which
// matches nothing.
QStringView tagName(QStringView tag)
{
    qsizetype start = tag.startsWith(u'/') ? 1 : 0;
    qsizetype end = start;
    while (end < tag.size() && (tag[end].isLetterOrNumber()))
        ++end;
    return tag.sliced(start, end - start);
}

} // namespace

NoteText NoteText::fromHtml(QStringView html)
{
    NoteText note;
    Writer out;
    const qsizetype size = html.size();
    qsizetype i = 0;
    bool soundsMayClose = true;
    while (i < size) {
        const QChar c = html[i];
        if (c == u'<') {
            const qsizetype close = html.indexOf(u'>', i + 1);
            // A '<' that is never closed is no tag, so it and everything after it stay as text.
            if (close < 0) {
                out.text(html.sliced(i));
                break;
            }
            const QStringView tag = html.sliced(i + 1, close - i - 1);
            const QStringView name = tagName(tag);
            i = close + 1;
            if (name.compare(u"img", Qt::CaseInsensitive) == 0) {
                ++note.pictures;
            } else if (!tag.startsWith(u'/') && (name.compare(u"script", Qt::CaseInsensitive) == 0 ||
                                                 name.compare(u"style", Qt::CaseInsensitive) == 0)) {
                // What stands between these tags is code, not text. The position moves to the
                // closing tag, which the next turn drops like any unknown tag; without one, the
                // rest of the field is skipped.
                const qsizetype end =
                    html.indexOf(QString(u"</"_s + name.toString()), i, Qt::CaseInsensitive);
                i = end < 0 ? size : end;
            } else if (name.compare(u"br", Qt::CaseInsensitive) == 0) {
                out.lineBreak();
            } else if (endsBlock(name)) {
                out.blockBreak();
            }
            continue;
        }
        // A reference such as "[sound:a.mp3]" is counted and leaves nothing in the text. One
        // without its ']' falls through, and its '[' is written like any other character.
        if (c == u'[' && soundsMayClose && html.sliced(i).startsWith(u"[sound:")) {
            const qsizetype close = html.indexOf(u']', i);
            soundsMayClose = close >= 0; // else every later "[sound:" would search to the end again
            if (close >= 0) {
                ++note.sounds;
                i = close + 1;
                continue;
            }
        }
        if (c == u'&') {
            const auto [decoded, length] = entity(html, i);
            if (length > 0) {
                // A decoded space is text, not markup: &nbsp; keeps its place.
                for (QChar d : decoded)
                    out.text(d == u' ' ? QChar(u'\u00A0') : d);
                i += length;
                continue;
            }
        }
        out.text(c);
        ++i;
    }
    note.text = out.finish();
    return note;
}
