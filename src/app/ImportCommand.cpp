#include "ImportCommand.h"

#include "AppCore.h"
#include "BrowserProcess.h"
#include "CardFile.h"
#include "DocumentPublisher.h"
#include "ImportChanges.h"
#include "ImportEngine.h"
#include "ImportScreen.h"

#include <QCoro/QCoroSignal>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

void printLine(std::FILE *stream, const QString &line)
{
    const QByteArray bytes = (line + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// Waits for the engine's look at the page to end; whether it found cards.
QCoro::Task<bool> cardsFound(ImportEngine &engine)
{
    while (engine.loading())
        co_await qCoro(&engine, &ImportEngine::loadingChanged);
    co_return engine.hasResult();
}

// A FILE, not a LINK: a path that exists, or one with a flashcard file's suffix and no scheme.
bool namesFile(const QString &source)
{
    return QFileInfo::exists(source) || (hasCardFileSuffix(source) && !source.contains(u"://"_s));
}

// One card a line: tabs and line breaks inside a side print as spaces.
QString oneLine(QString side)
{
    for (QChar &c : side) {
        if (c == u'\t' || c == u'\n')
            c = u' ';
    }
    return side;
}

void printCards(const QList<Card> &cards)
{
    for (const Card &card : cards)
        printLine(stdout, oneLine(card.front.toString()) + u'\t' + oneLine(card.back.toString()));
}

// Saves `cards` as the screen does: a new deck, or new fronts merged into the deck of that id.
QCoro::Task<int> save(AppCore &core, const QString &name, const QList<Card> &cards, const QString &source)
{
    const ImportChanges changes(name, cards, source);
    DocumentPublisher publisher(core.github(), core.store());
    const Result<QString> saved = co_await publisher.publish(changes.change());
    if (!saved) {
        printLine(stderr, u"quillet: "_s + saved.error().description());
        co_return 1;
    }
    printLine(stdout, saved.value());
    co_return 0;
}

QCoro::Task<int> importPage(AppCore &core, ImportEngine &engine, const ImportRequest &request)
{
    QObject::connect(&engine, &ImportEngine::statusChanged,
                     [&engine] { printLine(stdout, engine.status()); });
    engine.load(request.source);
    if (!co_await cardsFound(engine)) {
        printLine(stderr, u"quillet: "_s + engine.status());
        co_return 1;
    }
    const CardExtractor::Result &found = *engine.result();
    printCards(found.cards);
    if (request.dryRun)
        co_return 0;

    const QString name = request.name.value_or(found.title);
    if (ImportChanges::trimmed(name).isEmpty()) {
        printLine(stderr, u"quillet: the page has no title: name the deck with --name NAME."_s);
        co_return 1;
    }
    co_return co_await save(core, name, found.cards, ImportScreen::sourceLabel(request.source));
}

AppCore::Setup commandSetup()
{
    AppCore::Setup setup;
    setup.bus = QDBusConnection(u"no bus"_s);
    return setup;
}

// A file needs no web view; its cards print before any application object exists.
[[noreturn]] void importFile(int argc, char **argv, const ImportRequest &request)
{
    const Result<ImportedSet> found = readCardFile(request.source);
    if (!found) {
        printLine(stderr, u"quillet: "_s + found.error().description());
        std::_Exit(1);
    }
    printCards(found->cards);
    for (const QString &note : found->notes)
        printLine(stderr, note);
    if (request.dryRun)
        std::_Exit(0);

    const QString name = request.name.value_or(found->name);
    if (ImportChanges::trimmed(name).isEmpty()) {
        printLine(stderr, u"quillet: name the deck with --name NAME."_s);
        std::_Exit(1);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(u"quillet"_s);
    AppCore core(commandSetup());
    const int exitCode = QCoro::waitFor(save(core, name, found->cards, QFileInfo(request.source).fileName()));
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

} // namespace

void runImportCommand(int argc, char **argv, const ImportRequest &request)
{
    if (namesFile(request.source))
        importFile(argc, argv, request);
    if (!ImportEngine::pageAddress(request.source)) {
        printLine(stderr, u"quillet: That doesn't look like a link"_s);
        std::_Exit(2);
    }
    // Standard error is for the command's own words; the browser engine's start-up chatter stays out.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    // No window to show: the page is read offscreen, wherever the command runs.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    BrowserProcess::prepare();
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(u"quillet"_s);

    AppCore core(commandSetup());
    ImportEngine engine;
    QQmlEngine qml;
    qml.addImportPath(u"qrc:/qt/qml"_s);
    core.provideTo(qml);
    QQuickWindow window;
    window.resize(1024, 768);
    QQmlComponent component(&qml, QUrl(u"qrc:/qt/qml/Quillet/WebImport/PageView.qml"_s));
    std::unique_ptr<QQuickItem> page(component.isError()
                                         ? nullptr
                                         : qobject_cast<QQuickItem *>(component.createWithInitialProperties(
                                               {{u"engine"_s, QVariant::fromValue(&engine)}})));
    if (!page) {
        printLine(stderr, u"quillet: the web view did not load: "_s + component.errorString());
        std::_Exit(1);
    }
    page->setParentItem(window.contentItem());
    page->setSize(window.size());
    window.show();

    const int exitCode = QCoro::waitFor(importPage(core, engine, request));
    std::fflush(nullptr);
    // The browser engine's processes end with this one; tearing it down in order gains nothing.
    std::_Exit(exitCode);
}
