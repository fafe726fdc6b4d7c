/*
 * Finds the first place where a text breaks the JSON grammar and describes it with its line and
 * column. firstFault() runs a Scanner over the bytes, whose run() alternates between reading a
 * value and closing whatever that value ends. The scanning steps share one cursor, m_at, and move
 * it past what they accept; a Fault from one of them is handed up unchanged and ends the scan. No
 * tree is built: the only memory of the nesting is the stack of closing brackets still due.
 * isNumber() needs no Scanner and also decides which numbers the scan accepts.
 */
#include "JsonSyntax.h"

#include <vector>

using namespace Qt::StringLiterals;

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The length of the well-formed UTF-8 character at `at`, or 0. The bounds of the second byte rule
// out overlong forms, surrogates and code points beyond U+10FFFF.
qsizetype utf8Length(QByteArrayView text, qsizetype at)
{
    const uchar lead = uchar(text[at]);
    // ASCII is accepted whole here, control characters included; text() turns those away before it
    // asks.
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    uchar low = 0x80;
    uchar high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 9F BF would spell U+07FF, which fits in two bytes, so after E0 the second byte starts
        // at A0. ED A0 80 would spell the surrogate U+D800, so after ED it stops at 9F.
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return 0;
    }
    // A character cut off by the end of the text is refused before its missing bytes are read.
    if (text.size() - at < length)
        return 0;
    for (qsizetype i = 1; i < length; ++i) {
        const uchar byte = uchar(text[at + i]);
        if (byte < low || byte > high)
            return 0;
        // The narrowed bounds hold for the second byte only; later ones take the full continuation
        // range.
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

// A mistake at a byte offset into the text. The words carry no position and no full stop, as
// firstFault() adds both.
struct Fault
{
    qsizetype at;
    QString words;
};

// Iterative, so that no nesting depth can exhaust the stack.
class Scanner
{
public:
    explicit Scanner(QByteArrayView text) : m_text(text) {}

    // Returns nothing when the text is one well-formed value with only white space around it. For
    // {"a":[1]} the first pass pushes '}' and reads the name, the second pushes ']', the third
    // reads 1, and the inner loop then pops both brackets and meets the end.
    std::optional<Fault> run()
    {
        skipSpace();
        if (atEnd())
            return Fault{m_at, u"the document is empty"_s};
        for (;;) {
            // A value is due here.
            skipSpace();
            if (atEnd())
                return endsEarly();
            const char open = peek();
            if (open == '{' || open == '[') {
                const char close = open == '{' ? '}' : ']';
                ++m_at;
                skipSpace();
                // An opening bracket at the very end is pushed too; the next step that needs a
                // character then reports the early end.
                if (atEnd() || peek() != close) {
                    m_open.push_back(close);
                    if (open == '{') {
                        if (auto fault = memberName())
                            return fault;
                    }
                    continue;
                }
                ++m_at; // empty, so a value ended
            } else if (auto fault = scalar()) {
                return fault;
            }
            // A value ended: close what it ends, up to a ',' that calls for the next value.
            for (;;) {
                skipSpace();
                if (m_open.empty()) {
                    if (atEnd())
                        return std::nullopt;
                    return faultHere(u"unexpected characters after the document"_s);
                }
                if (atEnd())
                    return endsEarly();
                const char close = m_open.back();
                const bool inObject = close == '}';
                if (peek() == close) {
                    m_open.pop_back();
                    ++m_at;
                    continue;
                }
                if (peek() != ',')
                    return faultHere(inObject ? u"expected ',' or '}' after a member"_s
                                              : u"expected ',' or ']' after an item"_s);
                ++m_at;
                skipSpace();
                // Checked before the next value or name is read, so that a trailing comma gets its
                // own message, placed at the bracket after it.
                if (!atEnd() && peek() == close)
                    return Fault{m_at, inObject ? u"expected another member after ',', not '}'"_s
                                                : u"expected another item after ',', not ']'"_s};
                // In an object the name and its ':' are consumed here, so the outer loop finds a
                // value due in objects and arrays alike.
                if (inObject) {
                    if (auto fault = memberName())
                        return fault;
                }
                break;
            }
        }
    }

private:
    bool atEnd() const { return m_at == m_text.size(); }
    // Must not be called at the end; callers check atEnd() first.
    char peek() const { return m_text[m_at]; }

    void skipSpace()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\n' || peek() == '\r' || peek() == '\t'))
            ++m_at;
    }

    Fault endsEarly() const { return Fault{m_at, u"the document ends too early"_s}; }

    // What was expected here, unless the character here is a mistake worth naming.
    Fault faultHere(const QString &expected) const
    {
        const QByteArrayView rest = m_text.sliced(m_at);
        if (rest.startsWith("\xEF\xBB\xBF"))
            return Fault{m_at,
                         u"a byte-order mark (U+FEFF) is allowed only at the very start of the document"_s};
        if (rest.startsWith('\''))
            return Fault{m_at, u"texts and member names take double quotes (\"), not single quotes"_s};
        return Fault{m_at, expected};
    }

    std::optional<Fault> memberName()
    {
        if (atEnd())
            return endsEarly();
        if (peek() != '"')
            return faultHere(u"expected a member name in double quotes"_s);
        if (auto fault = text())
            return fault;
        skipSpace();
        if (atEnd())
            return endsEarly();
        if (peek() != ':')
            return faultHere(u"expected ':' after the member name"_s);
        ++m_at;
        return std::nullopt;
    }

    std::optional<Fault> scalar()
    {
        if (peek() == '"')
            return text();
        if (peek() == '-' || isDigit(peek()))
            return number();
        // Only the prefix is matched: in "truex" the cursor stops at the x, which run() then
        // reports as unexpected.
        for (const char *literal : {"true", "false", "null"}) {
            if (m_text.sliced(m_at).startsWith(literal)) {
                m_at += qstrlen(literal);
                return std::nullopt;
            }
        }
        return faultHere(u"expected a value"_s);
    }

    std::optional<Fault> number()
    {
        const qsizetype start = m_at;
        // Takes every character a number could hold before judging, so 1.2.3 is quoted whole in
        // the message instead of failing at its second dot.
        while (!atEnd() && std::string_view("0123456789+-.eE").find(peek()) != std::string_view::npos)
            ++m_at;
        const QByteArrayView run = m_text.sliced(start, m_at - start);
        if (JsonSyntax::isNumber(std::string_view(run.data(), size_t(run.size()))))
            return std::nullopt;
        return Fault{start, u"'%1' is not a valid number"_s.arg(QString::fromLatin1(run))};
    }

    std::optional<Fault> text()
    {
        // Steps over the opening quote but remembers it, since a missing closing quote is reported
        // where the text began.
        const qsizetype start = m_at++;
        const Fault unclosed{start, u"a text starts here and is missing its closing quote"_s};
        while (!atEnd()) {
            // Unsigned, so that bytes from 0x80 up are not negative and taken for control
            // characters below.
            const uchar c = uchar(peek());
            if (c == '"') {
                ++m_at;
                return std::nullopt;
            }
            if (c == '\\') {
                if (auto fault = escape())
                    return fault;
                continue;
            }
            // A text cannot go on to the next line, so a line break in one is where its quote is missing.
            if (c == '\n' || c == '\r')
                return unclosed;
            if (c < 0x20)
                return Fault{
                    m_at, u"a text holds the control character U+%1; write it as an escape such as \\t"_s.arg(
                              QString::number(c, 16).rightJustified(4, u'0').toUpper())};
            const qsizetype length = utf8Length(m_text, m_at);
            if (length == 0)
                return Fault{m_at, u"this character is not UTF-8; save the document as UTF-8"_s};
            m_at += length;
        }
        return unclosed;
    }

    // At a backslash in a text; at the end of the document, the text reports its missing quote.
    std::optional<Fault> escape()
    {
        // Keeps the backslash's offset: faults in an escape point there, not at the character
        // after it.
        const qsizetype start = m_at++;
        if (atEnd())
            return std::nullopt;
        if (std::string_view("\"\\/bfnrt").find(peek()) != std::string_view::npos) {
            ++m_at;
            return std::nullopt;
        }
        if (peek() != 'u')
            return Fault{start, u"a '\\' in a text starts an escape such as \\n or \\\"; write \\\\ for a "
                                u"backslash itself"_s};
        const std::optional<char16_t> unit = escapedUnit(start);
        if (!unit)
            return Fault{start, u"'\\u' must be followed by four hexadecimal digits"_s};
        m_at = start + 6;
        if (!QChar::isSurrogate(*unit))
            return std::nullopt;
        if (QChar::isHighSurrogate(*unit)) {
            const std::optional<char16_t> low = escapedUnit(m_at);
            if (low && QChar::isLowSurrogate(*low)) {
                m_at += 6;
                return std::nullopt;
            }
        }
        return Fault{start, u"'%1' is half of a surrogate pair and its other half is missing"_s.arg(
                                QString::fromLatin1(m_text.sliced(start, 6)))};
    }

    // The UTF-16 unit of a \uXXXX escape at `at`, if one is there.
    std::optional<char16_t> escapedUnit(qsizetype at) const
    {
        // The length is tested first, which makes the indexing below valid even when `at` is the
        // end of the text.
        if (m_text.size() - at < 6 || m_text[at] != '\\' || m_text[at + 1] != 'u')
            return std::nullopt;
        char16_t unit = 0;
        for (qsizetype i = at + 2; i < at + 6; ++i) {
            const int digit = hexValue(m_text[i]);
            if (digit < 0)
                return std::nullopt;
            // Each digit shifts the earlier ones up by four bits: 00e9 goes 0, 0, 14, 14 * 16 + 9
            // = 233.
            unit = char16_t(unit * 16 + digit);
        }
        return unit;
    }

    QByteArrayView m_text;
    qsizetype m_at = 0;
    std::vector<char> m_open; // the closing brackets still due, innermost last
};

} // namespace

namespace JsonSyntax {

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isNumber(std::string_view text)
{
    size_t at = 0;
    // Consumes at most one character, and only if it is among those given.
    const auto skip = [&](std::string_view oneOf) {
        const bool found = at < text.size() && oneOf.find(text[at]) != std::string_view::npos;
        at += found ? 1 : 0;
        return found;
    };
    const auto digits = [&] {
        const size_t start = at;
        while (at < text.size() && isDigit(text[at]))
            ++at;
        return at > start;
    };
    skip("-");
    // A leading zero stands alone as the integer part: in "01" the 1 is left over, and the final
    // comparison refuses it.
    if (!skip("0") && !digits())
        return false;
    if (skip(".") && !digits())
        return false;
    if (skip("eE")) {
        skip("+-");
        if (!digits())
            return false;
    }
    return at == text.size();
}

std::optional<QString> firstFault(QByteArrayView text)
{
    const std::optional<Fault> fault = Scanner(text).run();
    if (!fault)
        return std::nullopt;
    const QByteArrayView before = text.first(fault->at);
    // On the first line lastIndexOf() gives -1, which makes the start 0.
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    // Columns count characters from 1, not bytes: in {"é":x} the x is at byte offset 6, but é
    // takes two bytes, so the column is 6 and not 7.
    qsizetype column = 1;
    for (const char c : before.sliced(lineStart)) {
        // UTF-8 continuation bytes do not start a character.
        if ((uchar(c) & 0xC0) != 0x80)
            ++column;
    }
    return u"line %1, column %2: %3."_s.arg(QString::number(before.count('\n') + 1), QString::number(column),
                                            fault->words);
}

} // namespace JsonSyntax
