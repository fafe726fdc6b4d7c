/*
 * Decodes the bytes, splits the text into records and turns the first two columns of each into a
 * card. split() does the parsing for both the real read and detectDelimiter, which tries each
 * candidate on a small sample and ignores errors there. read() does not ignore them: one error in
 * the records refuses the whole file.
 */
#include "DelimitedText.h"

#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace DelimitedText {

namespace {

bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r';
}

Error tooLong(qsizetype line)
{
    return Error::document(u"line %1 has a field longer than %2 characters."_s.arg(line).arg(maxFieldLength));
}

// A byte-order mark names the encoding; without one the text must be UTF-8.
Result<QString> decode(const QByteArray &bytes)
{
    const auto encoding = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    // Decoding happens in this conversion to QString, so hasError() means something only
    // afterwards.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return Error::document(u"it is not UTF-8 text (save it as UTF-8 and import it again)."_s);
    return text;
}

// Ends the records at `error`, keeping the record it cut short with the field it was in, so that
// telling the delimiter counts the fields that record began with.
Records stop(Records &&records, QStringList row, Error error)
{
    row.append(QString());
    records.rows.append(std::move(row));
    records.error = std::move(error);
    return std::move(records);
}

// Compared without regard to case or surrounding space. Both columns must match, so a real card
// whose front is "Question" is kept unless its back is "Answer".
bool isHeader(const QStringList &row)
{
    const QString front = row.value(0).trimmed().toLower();
    const QString back = row.value(1).trimmed().toLower();
    return (front == u"front"_s && back == u"back"_s) || (front == u"question"_s && back == u"answer"_s);
}

} // namespace

Records split(QStringView text, QChar delimiter, qsizetype limit)
{
    Records out;
    const qsizetype size = text.size();
    qsizetype i = 0;
    qsizetype line = 1;
    while (i < size && (limit < 0 || out.rows.size() < limit)) {
        QStringList row;
        bool quoted = false;
        // Reads one field per turn. `i` is always below `size` on entry, which makes the look at
        // text[i] valid; the branch after a delimiter keeps this true by continuing only when text
        // is left.
        for (;;) {
            QString field;
            if (text[i] == u'"') {
                quoted = true;
                const qsizetype startLine = line;
                bool closed = false;
                for (++i; i < size;) {
                    // Copy up to the next quote or line end at once; those need a look.
                    qsizetype run = i;
                    while (run < size && text[run] != u'"' && !isLineEnd(text[run]))
                        ++run;
                    field.append(text.sliced(i, run - i));
                    i = run;
                    // Checked after every run, so an unclosed quote is stopped soon after the
                    // limit instead of swallowing the rest of the file.
                    if (field.size() > maxFieldLength)
                        return stop(std::move(out), std::move(row), tooLong(startLine));
                    if (i == size)
                        break;
                    if (text[i] == u'"') {
                        // A doubled quote stands for one quote: "say ""hi""" gives say "hi". The
                        // first two of the three closing quotes form a pair and the third ends the
                        // field.
                        if (i + 1 < size && text[i + 1] == u'"') {
                            field.append(u'"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    // CRLF, CR or LF inside a field: one line break
                    i += text[i] == u'\r' && i + 1 < size && text[i + 1] == u'\n' ? 2 : 1;
                    ++line;
                    field.append(u'\n');
                }
                if (!closed)
                    return stop(
                        std::move(out), std::move(row),
                        Error::document(
                            u"the quoted field that starts on line %1 is not closed."_s.arg(startLine)));
            }
            // Unquoted text, or what follows a closing quote before the delimiter, is kept as it
            // stands: spreadsheets write a bare quote such as 5" unescaped.
            qsizetype end = i;
            while (end < size && text[end] != delimiter && !isLineEnd(text[end]))
                ++end;
            // Appends to what the quotes held, so "a"b is read as the single field ab.
            field.append(text.sliced(i, end - i));
            if (field.size() > maxFieldLength)
                return stop(std::move(out), std::move(row), tooLong(line));
            i = end;
            row.append(std::move(field));
            if (i < size && text[i] == delimiter) {
                ++i;
                if (i < size)
                    continue;
                // A delimiter as the very last character still opens an empty field: "a," has two
                // fields, as it would with a line end after it.
                row.append(QString());
            }
            break;
        }
        if (i < size) { // a line end
            i += text[i] == u'\r' && i + 1 < size && text[i + 1] == u'\n' ? 2 : 1;
            ++line;
        }
        // A blank line leaves one empty unquoted field and is dropped. A line holding just "" was
        // written on purpose and stays a record.
        if (quoted || row.size() > 1 || !row.constFirst().isEmpty())
            out.rows.append(std::move(row));
    }
    return out;
}

QChar detectDelimiter(QStringView text)
{
    constexpr qsizetype sampleRecords = 10;
    QChar best = u'\t';
    qsizetype bestScore = -1;
    for (const QChar candidate : {u'\t', u';', u','}) {
        const Records sample = split(text, candidate, sampleRecords);
        const auto score = std::count_if(sample.rows.cbegin(), sample.rows.cend(),
                                         [](const QStringList &row) { return row.size() >= 2; });
        // Starting from -1, tab wins with any score, even 0, and the strict comparison keeps the
        // earlier candidate on a tie. If every line looks like "a;b,c", semicolon and comma score
        // the same and semicolon stays.
        if (score > bestScore) {
            best = candidate;
            bestScore = score;
        }
    }
    return best;
}

Result<ImportedSet> read(const QByteArray &bytes, std::optional<QChar> delimiter)
{
    const Result<QString> text = decode(bytes);
    if (!text)
        return text.error();
    Records records = split(text.value(), delimiter.value_or(detectDelimiter(text.value())));
    if (records.error)
        return *records.error;

    ImportedSet set;
    set.cards.reserve(records.rows.size());
    qsizetype incomplete = 0;
    for (qsizetype r = 0; r < records.rows.size(); ++r) {
        const QStringList &row = records.rows.at(r);
        // split() has already dropped blank lines, so a header below some of them is still row 0.
        // It is skipped without counting as incomplete.
        if (r == 0 && isHeader(row))
            continue;
        QString front = row.value(0).trimmed();
        // A row with one column gives an empty back here and is counted below; columns after the
        // second are ignored.
        QString back = row.value(1).trimmed();
        if (front.isEmpty() || back.isEmpty()) {
            ++incomplete;
            continue;
        }
        set.cards.append(Card{std::move(front), std::move(back)});
    }
    if (incomplete > 0)
        set.notes.append(incompleteNote(incomplete, u"row"_s, u"rows"_s));
    return set;
}

} // namespace DelimitedText
