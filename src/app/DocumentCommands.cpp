#include "DocumentCommands.h"

#include "DeckDocument.h"

#include <QFile>
#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

void print(std::FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

QString plural(qsizetype count, const QString &one, const QString &many)
{
    return u"%1 %2"_s.arg(count).arg(count == 1 ? one : many);
}

} // namespace

std::optional<int> runDocumentCommand(int argc, char **argv)
{
    if (argc < 2)
        return std::nullopt;
    const bool validate = std::strcmp(argv[1], "validate") == 0;
    const bool format = std::strcmp(argv[1], "format") == 0;
    if (!validate && !format)
        return std::nullopt;
    if (argc != 3) {
        print(stderr, "usage: quillet validate FILE | quillet format FILE\n");
        return 2;
    }

    const QString path = QFile::decodeName(argv[2]);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        print(stderr, (u"Cannot read %1: %2\n"_s.arg(path, file.errorString())).toUtf8());
        return 1;
    }
    const Result<DeckFile> document = DeckDocument::read(file.readAll());
    if (!document) {
        print(stderr, (document.error().description() + u'\n').toUtf8());
        return 1;
    }
    if (format) {
        print(stdout, DeckDocument::write(document.value()));
        return 0;
    }
    const QString summary = plural(document->decks.size(), u"deck"_s, u"decks"_s) + u", "_s +
                            plural(DeckDocument::cardCount(document.value()), u"card"_s, u"cards"_s);
    print(stdout, (summary + u'\n').toUtf8());
    return 0;
}
