/*
 * Gathers flashcards from a web page or from a local file and saves them as a deck. Both sources
 * meet in cards(), which the heading, the preview and the save read: a file's cards hide the
 * page's until the engine delivers a result, which drops the file. Reading a file and saving are
 * coroutines that resume after the screen may have closed, so both check a QPointer to it before
 * touching a member again.
 */
#include "ImportScreen.h"

#include "CardFile.h"
#include "DeckStore.h"
#include "DocumentPublisher.h"
#include "GitHubService.h"
#include "ImportChanges.h"
#include "OffThread.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

ImportScreen::ImportScreen(QObject *parent) : QObject(parent)
{
    // fetchLabel notifies through canFetchChanged too, so this one connection refreshes both the
    // button's state and its text.
    connect(&m_engine, &ImportEngine::loadingChanged, this, &ImportScreen::canFetchChanged);
    // The file is dropped when the engine really has a result. If the change leaves the engine
    // without one, the file's cards stay, but the signals still go out because hasCards may have
    // turned false.
    connect(&m_engine, &ImportEngine::resultChanged, this, [this] {
        if (const auto &result = m_engine.result()) {
            m_file.reset();
            setFileStatus(QString());
            takeTitle(result->title);
        }
        Q_EMIT resultChanged();
        Q_EMIT canSaveChanged();
    });
}

// Defined here because the header just declares DocumentPublisher, and the unique_ptr needs the
// full type to delete it.
ImportScreen::~ImportScreen() = default;

QString ImportScreen::slug(const QString &name)
{
    return ImportChanges::slug(name);
}

QString ImportScreen::sourceLabel(const QString &link)
{
    // A link typed without a scheme parses as a plain path, so it has no host and gives "the web".
    const QUrl url(link, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() ? url.host() : u"the web"_s;
}

void ImportScreen::setStore(DeckStore *store)
{
    if (m_store == store)
        return;
    m_store = store;
    // The publisher was made from the previous store; saveCards() makes a new one from the current
    // services.
    m_publisher.reset();
    Q_EMIT servicesChanged();
}

void ImportScreen::setGithub(GitHubService *github)
{
    if (m_github == github)
        return;
    m_github = github;
    m_publisher.reset();
    Q_EMIT servicesChanged();
}

void ImportScreen::setLink(const QString &link)
{
    if (m_link == link)
        return;
    m_link = link;
    Q_EMIT linkChanged();
    Q_EMIT canFetchChanged();
}

void ImportScreen::setDeckName(const QString &name)
{
    if (m_deckName == name)
        return;
    m_deckName = name;
    Q_EMIT deckNameChanged();
    Q_EMIT canSaveChanged();
}

// A title that arrives never replaces a name in the field, even one typed before it came.
void ImportScreen::takeTitle(const QString &title)
{
    if (m_deckName.isEmpty() && !title.isEmpty())
        setDeckName(title);
}

// The pointer leads into m_file or the engine's result, so it holds until either is replaced. Do
// not read it after an await.
const QList<Card> *ImportScreen::cards() const
{
    if (m_file)
        return &m_file->cards;
    const auto &result = m_engine.result();
    return result ? &result->cards : nullptr;
}

QString ImportScreen::filePatterns()
{
    return cardFilePatterns();
}

void ImportScreen::setReadingFile(bool reading)
{
    if (m_readingFile == reading)
        return;
    m_readingFile = reading;
    Q_EMIT readingFileChanged();
}

void ImportScreen::setFileStatus(const QString &text)
{
    if (m_fileStatus == text)
        return;
    m_fileStatus = text;
    Q_EMIT fileStatusChanged();
}

bool ImportScreen::canFetch() const
{
    return !m_link.isEmpty() && !m_engine.loading();
}

QString ImportScreen::fetchLabel() const
{
    return m_engine.loading() ? u"Loading\u2026"_s : u"Fetch cards"_s;
}

QString ImportScreen::cardsHeading() const
{
    const QList<Card> *found = cards();
    return found ? u"%1 cards"_s.arg(found->size()) : QString();
}

QVariantList ImportScreen::preview() const
{
    QVariantList shown;
    if (const QList<Card> *found = cards()) {
        // first() must not be asked for more than the list holds: 4 cards show 4, 10 cards show 6.
        for (const Card &card : found->first(std::min<qsizetype>(previewSize, found->size())))
            shown.append(QVariantMap{{u"front"_s, card.front.toString()}, {u"back"_s, card.back.toString()}});
    }
    return shown;
}

QString ImportScreen::moreText() const
{
    const QList<Card> *found = cards();
    // With 10 cards the text counts the 4 that the preview leaves out; with exactly 6 there is
    // nothing to add.
    if (!found || found->size() <= previewSize)
        return {};
    return u"\u2026 and %1 more"_s.arg(found->size() - previewSize);
}

bool ImportScreen::canSave() const
{
    return !m_busy && hasCards() && !ImportChanges::trimmed(m_deckName).isEmpty();
}

QString ImportScreen::saveLabel() const
{
    return m_busy ? u"Saving\u2026"_s : u"Save as deck"_s;
}

void ImportScreen::fetch()
{
    m_engine.load(m_link);
}

namespace {

// A large package takes longer than a frame to unpack and query. Not itself a coroutine: GCC 12
// destroys a lambda made inside a co_await expression twice.
QCoro::Task<Result<ImportedSet>> readOffThread(QString path)
{
    return offThread([path = std::move(path)] { return readCardFile(path); });
}

} // namespace

void ImportScreen::openFile(const QUrl &file)
{
    readFile(file);
}

// A file that does not read leaves what the sheet shows as it was, and says why.
QCoro::Task<> ImportScreen::readFile(QUrl file)
{
    // Numbered before the local check, so a refused address also outdates a read still running. If
    // read 1 is running when a second file is opened, m_fileReads becomes 2; read 1 then resumes,
    // finds 1 != 2 and leaves, and the reading flag stays with read 2.
    const quint64 read = ++m_fileReads;
    if (!file.isLocalFile()) {
        setReadingFile(false);
        setFileStatus(u"Only a file on this computer can be imported: %1"_s.arg(file.toDisplayString()));
        co_return;
    }
    setReadingFile(true);
    const QString path = file.toLocalFile();
    QPointer<ImportScreen> self(this);
    Result<ImportedSet> found = co_await readOffThread(path);
    // self is tested first, since m_fileReads is a member of the screen that may be gone.
    if (!self || read != m_fileReads)
        co_return;
    setReadingFile(false);
    if (!found) {
        setFileStatus(found.error().description());
        co_return;
    }
    m_file = std::move(found).value();
    m_fileName = QFileInfo(path).fileName();
    // Without notes the join is empty, which also clears the message of an earlier failed file.
    setFileStatus(m_file->notes.join(u'\n'));
    takeTitle(m_file->name);
    Q_EMIT resultChanged();
    Q_EMIT canSaveChanged();
}

void ImportScreen::save()
{
    saveCards();
}

QCoro::Task<> ImportScreen::saveCards()
{
    const QList<Card> *found = cards();
    // Either service may be unset or already destroyed, which its QPointer shows as null.
    if (m_busy || !found || !m_store || !m_github)
        co_return;
    if (!m_publisher)
        m_publisher = std::make_unique<DocumentPublisher>(*m_github, *m_store);
    // Set before the await, so that a second save started meanwhile stops at the check above.
    setBusy(true);
    const ImportChanges changes(m_deckName, *found, m_file ? m_fileName : sourceLabel(m_link));
    QPointer<ImportScreen> self(this);
    // The store has reloaded when the publisher reports a success; a screen closed meanwhile lets
    // the save end without it.
    const Result<QString> saved = co_await m_publisher->publish(changes.change());
    if (!self)
        co_return;
    // The outcome is stored before busy ends, so a handler of busyChanged already reads the new
    // text.
    setSaved(saved ? saved.value() : saved.error().description());
    setBusy(false);
}

void ImportScreen::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
    Q_EMIT canSaveChanged();
}

// Emits even when the text is the same, so a repeated save with an equal outcome is still
// announced.
void ImportScreen::setSaved(const QString &text)
{
    m_saved = text;
    Q_EMIT savedChanged();
}
