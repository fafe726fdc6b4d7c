/*
 * Runs the card editor's QML sheet in a real window against a repository server living in the test
 * process. init() writes a deck document into a temporary folder and starts the server over it;
 * open() then builds the application core and the view, and stores the view and its DeckEditor in
 * m_screen and m_editor. Tests fill in the form by keys, clicks or the model's setters, wait for
 * the save to end, and compare what the sheet shows with the server's commits, its document and
 * the deck store. The helpers that find, click or type go through m_harness, so open() has to
 * succeed first.
 */
#include "AppCore.h"
#include "DeckChanges.h"
#include "DeckEditor.h"
#include "FindItem.h"
#include "GitHubService.h"
#include "Keychain.h"
#include "RepositoryServer.h"
#include "ScreenHarness.h"

#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>
#include <chrono>

// Statically linked QML plugins need these references: without them the linker may drop a plugin,
// and the engine then fails to load the module.
Q_IMPORT_QML_PLUGIN(Quillet_AuthoringPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_MediaPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_ModelPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_UiPlugin)

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString editorView = u"qrc:/qt/qml/Quillet/Authoring/EditorView.qml"_s;
// init() gives the same bytes to the environment and to the server, so a save is authorised unless
// a test changes one of the two.
const QByteArray accessToken = "ghp_editor_test";

// A file that cannot be opened gives an empty array, so a missing fixture surfaces later, as a
// failed comparison or a document without decks.
QByteArray fixture(const QString &name)
{
    QFile file(QFINDTESTDATA(u"fixtures/"_s + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A credential store item of this run's own, which holds nothing.
QString freshService()
{
    // The process id keeps parallel runs apart and the counter keeps calls within one run apart:
    // in process 4711 the first two names end in 4711-1 and 4711-2.
    static int count = 0;
    return u"com.vantrel.quillet.test-editor-%1-%2"_s.arg(QCoreApplication::applicationPid()).arg(++count);
}

} // namespace

// The card editor sheet saving to the local repository server, as a person drives it.
class EditorViewTest : public QObject
{
    Q_OBJECT

public:
    // The ways a save can go wrong in failedSaveKeepsTheFields(). Some are arranged before open(),
    // others between opening the sheet and pressing Save.
    enum class Failure
    {
        NoToken,
        WrongToken,
        // The file is replaced after the editor fetched it, so the sha sent with the commit no
        // longer matches.
        StaleSha,
        // The sheet opens with the deck, but the document fetched by the save no longer has it.
        DeckGone,
        // Only the contents API is unreachable; the decks themselves still load, so the form can
        // be filled in.
        NoServer,
        UndecodableContent,
    };
    Q_ENUM(Failure)

private Q_SLOTS:
    void init();
    void cleanup();

    void formIsValidWhenItsFieldsAre_data();
    void formIsValidWhenItsFieldsAre();
    void withoutDecksNoCardCanBeAdded();
    void pictureIsPreviewedAsSaved_data();
    void pictureIsPreviewedAsSaved();
    void savesACard();
    void savesANewDeck();
    void failedSaveKeepsTheFields_data();
    void failedSaveKeepsTheFields();
    void saveAgainAfterACutOffCommitAddsTheCardOnce();
    void closingDoesNotStopASave();

private:
    // The editor over the server's decks, with its model; contentsURL, when given, replaces the
    // server's contents API.
    bool open(const QUrl &contentsURL = {});
    QQuickItem *item(const QString &name) const { return findItem(m_harness->window().contentItem(), name); }
    // An item that does not exist counts as not shown, so the checks hold whether the QML hides an
    // item or never creates it.
    bool shown(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    // Clicks the item's centre, mapped from its own coordinates to the scene's. A missing item
    // records a failure and returns from click() only; the calling test goes on to its next line.
    void click(const QString &name)
    {
        QQuickItem *target = item(name);
        QVERIFY2(target, qPrintable(name));
        QTest::mouseClick(&m_harness->window(), Qt::LeftButton, {},
                          target->mapToScene(target->boundingRect().center()).toPoint());
    }
    // Sends the whole text as one key press and release instead of one per letter. It lands in
    // whichever item has the focus, so the focus must be right beforehand; the key code is left
    // unknown because the text carries the input.
    void type(const QString &text)
    {
        QTest::sendKeyEvent(QTest::KeyAction::Click, &m_harness->window(), Qt::Key_unknown, text, {});
    }
    // The item must exist; use shown() for one that may be absent.
    QString text(const QString &name) const { return item(name)->property("text").toString(); }
    void serve(const QByteArray &document);

    // Declared in the order of dependence: the server reads from the folder and the harness talks
    // to the server. Members are destroyed in reverse, the same order that cleanup() follows.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<RepositoryServer> m_server;
    std::unique_ptr<ScreenHarness> m_harness;
    // This and m_editor are borrowed from the open view. They are null before open() and must be
    // cleared when the view goes.
    QQuickItem *m_screen = nullptr;
    DeckEditor *m_editor = nullptr;
};

void EditorViewTest::init()
{
    // The pattern matches any text, so a single warning, such as a QML binding error, fails the
    // test. The setting lasts for one test function, hence its place in init().
    QTest::failOnWarning(QRegularExpression(u".*"_s));
    qputenv("QUILLET_GITHUB_TOKEN", accessToken);
    m_folder = std::make_unique<QTemporaryDir>();
    // Must come before serve(), since opening a file for writing does not create its folder.
    QDir(m_folder->path()).mkpath(u"repository"_s);
    serve(fixture(u"decks.json"_s));
    m_server = std::make_unique<RepositoryServer>(u"owner"_s, m_folder->filePath(u"repository"_s));
    m_server->setAccessToken(QString::fromLatin1(accessToken));
    m_server->setMediaFolder(QFINDTESTDATA("../media/fixtures"));
    QVERIFY(m_server->listen().ok());
}

void EditorViewTest::cleanup()
{
    // The borrowed pointers go first, then the harness before the server it uses, and the server
    // before the folder that holds its document.
    m_editor = nullptr;
    m_screen = nullptr;
    m_harness.reset();
    m_server.reset();
    m_folder.reset();
    qunsetenv("QUILLET_GITHUB_TOKEN");
}

// Replaces the served document behind the server's back: opening for writing truncates the old
// file, and the new one is closed on return. Such a change does not count among commits(), which
// lets a test stage somebody else's edit and still expect no commit.
void EditorViewTest::serve(const QByteArray &document)
{
    QFile file(m_folder->filePath(u"repository/decks.json"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(document);
}

bool EditorViewTest::open(const QUrl &contentsURL)
{
    m_harness = std::make_unique<ScreenHarness>(m_server->decksUrl(), [&](AppCore::Setup &setup) {
        // Replaces only the contents API. The decks come from the running server in either case.
        setup.github.contentsURL = contentsURL.isEmpty() ? m_server->contentsUrl() : contentsURL;
        // With no tool to ask and a credential item that holds nothing, a login on the machine
        // running the test cannot leak in, and the environment variable set by init() decides.
        setup.github.toolLocations = {};
        setup.github.keychain = Keychain(freshService());
    });
    if (!m_harness->start())
        return false;
    QString errors;
    m_screen = m_harness->openView(editorView, &errors);
    if (!m_screen) {
        // Since init() turns warnings into failures, this puts the QML errors into the test's
        // report.
        qWarning("%s", qPrintable(errors));
        return false;
    }
    // The model is created by the view and found among its children; null here makes open() fail.
    m_editor = m_screen->findChild<DeckEditor *>();
    return m_editor != nullptr;
}

void EditorViewTest::formIsValidWhenItsFieldsAre_data()
{
    QTest::addColumn<DeckEditor::Mode>("mode");
    QTest::addColumn<QString>("front");
    QTest::addColumn<QString>("back");
    QTest::addColumn<QString>("deckName");
    QTest::addColumn<bool>("valid");
    const auto card = DeckEditor::Mode::AddCard;
    const auto deck = DeckEditor::Mode::NewDeck;
    QTest::newRow("card: front and back") << card << u"f"_s << u"b"_s << QString() << true;
    QTest::newRow("card: spaces fill a field") << card << u" "_s << u"  "_s << QString() << true;
    QTest::newRow("card: no back") << card << u"f"_s << QString() << QString() << false;
    // The deck name is filled in to show that the other mode's field does not help: with back "b"
    // and name "Name", a card without a front stays invalid.
    QTest::newRow("card: no front") << card << QString() << u"b"_s << u"Name"_s << false;
    QTest::newRow("deck: a name") << deck << QString() << QString() << u"Name"_s << true;
    QTest::newRow("deck: a name of spaces") << deck << QString() << QString() << u" "_s << true;
    QTest::newRow("deck: no name, card filled") << deck << u"f"_s << u"b"_s << QString() << false;
}

// The first deck is chosen when the sheet opens; Save is enabled exactly when the form is valid.
void EditorViewTest::formIsValidWhenItsFieldsAre()
{
    QFETCH(DeckEditor::Mode, mode);
    QFETCH(QString, front);
    QFETCH(QString, back);
    QFETCH(QString, deckName);
    QFETCH(bool, valid);
    QVERIFY(open());
    // The rows set no deck, so the valid card rows rely on this first choice.
    QCOMPARE(m_editor->deckId(), u"planets"_s);
    QCOMPARE(item(u"deckChoice"_s)->property("currentText").toString(), u"Planets"_s);
    QVERIFY(!item(u"saveButton"_s)->isEnabled());
    m_editor->setMode(mode);
    m_editor->setFront(front);
    m_editor->setBack(back);
    m_editor->setNewDeckName(deckName);
    QCOMPARE(m_editor->valid(), valid);
    QCOMPARE(item(u"saveButton"_s)->isEnabled(), valid);
    QCOMPARE(text(u"saveButton"_s), u"Save to GitHub"_s);
    // Switching the mode keeps what each mode's fields hold.
    m_editor->setMode(mode == DeckEditor::Mode::AddCard ? DeckEditor::Mode::NewDeck
                                                        : DeckEditor::Mode::AddCard);
    QCOMPARE(m_editor->front(), front);
    QCOMPARE(m_editor->back(), back);
    QCOMPARE(m_editor->newDeckName(), deckName);
    // The mode was just switched, so the fields of the opposite mode show: a row that began with
    // AddCard is now in NewDeck and must show the name field, not the front.
    QCOMPARE(shown(u"deckNameField"_s), mode == DeckEditor::Mode::AddCard);
    QCOMPARE(shown(u"frontField"_s), mode == DeckEditor::Mode::NewDeck);
}

void EditorViewTest::withoutDecksNoCardCanBeAdded()
{
    // Has to happen before open(), which loads the decks.
    serve(R"({"decks": []})");
    QVERIFY(open());
    // Both fields are filled, so the missing deck is the one thing that can keep the form invalid.
    m_editor->setFront(u"f"_s);
    m_editor->setBack(u"b"_s);
    QCOMPARE(m_editor->deckId(), QString());
    QCOMPARE(item(u"deckChoice"_s)->property("count").toInt(), 0);
    QVERIFY(!m_editor->valid());
    QVERIFY(!item(u"saveButton"_s)->isEnabled());
}

void EditorViewTest::pictureIsPreviewedAsSaved_data()
{
    QTest::addColumn<QString>("typed"); // "{{origin}}" is the server's
    QTest::addColumn<QString>("saved"); // empty: no picture, no preview
    QTest::addColumn<bool>("caption");
    QTest::newRow("nothing") << QString() << QString() << false;
    QTest::newRow("spaces") << u"   "_s << QString() << false;
    QTest::newRow("a direct address")
        << u"{{origin}}/media/photo.jpg"_s << u"{{origin}}/media/photo.jpg"_s << false;
    // Trimming alone brings no caption, although the saved address differs from the typed text.
    QTest::newRow("spaces around it")
        << u"  {{origin}}/media/photo.jpg \n"_s << u"{{origin}}/media/photo.jpg"_s << false;
    // The query is dropped, so a different address is saved, and the caption has to tell the
    // person which.
    QTest::newRow("tracking removed")
        << u"{{origin}}/media/photo.jpg?utm_source=feed"_s << u"{{origin}}/media/photo.jpg"_s << true;
}

void EditorViewTest::pictureIsPreviewedAsSaved()
{
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QFETCH(bool, caption);
    // The rows carry a placeholder because the address is known only while the server of this test
    // runs.
    const QString origin = m_server->baseUrl().toString();
    QVERIFY(open());
    m_editor->setImageURL(QString(typed).replace(u"{{origin}}"_s, origin));
    saved.replace(u"{{origin}}"_s, origin);
    QCOMPARE(m_editor->pictureAddress(), saved);
    QCOMPARE(shown(u"picturePreview"_s), !saved.isEmpty());
    if (!saved.isEmpty()) {
        // The picture arrives over the network, so it is waited for, while the preview around it
        // must be there at once.
        QTRY_VERIFY(shown(u"picture"_s));
        QVERIFY(item(u"picturePreview"_s)->height() <= 180);
    }
    QCOMPARE(shown(u"savingAs"_s), caption);
    if (caption)
        QCOMPARE(text(u"savingAs"_s), u"Saving as "_s + saved);
}

// Typed as a person does, saved over a raw host that still serves the old file: the home screen's
// store shows the new card at once, and the repository holds the document with only that card added.
void EditorViewTest::savesACard()
{
    // Ten minutes outlast the test, so the raw file stays old throughout and the store can only
    // learn of the card from the save itself.
    m_server->setStaleRawAfterCommit(10min);
    QVERIFY(open());
    const QString origin = m_server->baseUrl().toString();
    // type() sends its text to the focused item, so typing has to wait for the sheet to focus the
    // front field.
    QTRY_VERIFY(item(u"frontField"_s)->hasActiveFocus());
    type(u"Mercury?"_s);
    QTest::keyClick(&m_harness->window(), Qt::Key_Tab);
    type(u"Closest to the Sun"_s);
    QTest::keyClick(&m_harness->window(), Qt::Key_Tab);
    type(origin + u"/media/photo.jpg?fbclid=x"_s);
    QCOMPARE(text(u"savingAs"_s), u"Saving as "_s + origin + u"/media/photo.jpg"_s);
    QVERIFY(item(u"saveButton"_s)->isEnabled());
    // A disabled button is skipped by Tab, so the form must already be valid for the focus to
    // reach Save.
    QTest::keyClick(&m_harness->window(), Qt::Key_Tab);
    QVERIFY(item(u"saveButton"_s)->hasActiveFocus());
    QTest::keyClick(&m_harness->window(), Qt::Key_Return);
    // Checked without waiting: the save has to be marked busy by the key press itself, and the
    // disabled button then keeps a second press from starting another.
    QVERIFY(m_editor->busy());
    QCOMPARE(text(u"saveButton"_s), u"Saving…"_s);
    QVERIFY(!item(u"saveButton"_s)->isEnabled());

    QTRY_COMPARE(text(u"editorStatus"_s), DeckChanges::savedMessage);
    QVERIFY(!m_editor->busy());
    QCOMPARE(m_server->commits().size(), 1);
    QCOMPARE(m_server->commits().at(0).message, u"feat: add card to planets from desktop"_s);
    QCOMPARE(m_server->commits().at(0).branch, u"main"_s);
    // Compares the whole text, so a save that reordered or reformatted the rest of the document
    // would fail too.
    QCOMPARE(QString::fromUtf8(m_server->document()),
             QString::fromUtf8(fixture(u"decks-card-added.json"_s)).replace(u"{{origin}}"_s, origin));
    // The store has the card although the raw file is still the old one.
    const Deck *planets = m_harness->core().store().deck(u"planets"_s);
    QVERIFY(planets);
    // Four cards include the new one, which must be last.
    QCOMPARE(planets->cards.size(), 4);
    QCOMPARE(planets->cards.constLast().front, u"Mercury?"_s);
    QVERIFY(!m_harness->core().store().loading());

    // Ready for the next card of the same deck.
    QCOMPARE(text(u"frontField"_s), QString());
    QCOMPARE(text(u"backField"_s), QString());
    QCOMPARE(text(u"imageField"_s), QString());
    QCOMPARE(m_editor->deckId(), u"planets"_s);
    QCOMPARE(item(u"deckChoice"_s)->property("currentText").toString(), u"Planets"_s);
}

void EditorViewTest::savesANewDeck()
{
    QVERIFY(open());
    click(u"newDeckMode"_s);
    QVERIFY(shown(u"deckNameField"_s));
    QVERIFY(item(u"deckNameField"_s)->hasActiveFocus());
    type(u"Cloud Security 101"_s);
    // Return in the name field saves, with no click on the button.
    QTest::keyClick(&m_harness->window(), Qt::Key_Return);
    QTRY_COMPARE(text(u"editorStatus"_s), DeckChanges::savedMessage);
    QCOMPARE(m_server->commits().size(), 1);
    // The id comes from the typed name: "Cloud Security 101" becomes "cloud-security-101", here
    // and in the store below.
    QCOMPARE(m_server->commits().at(0).message, u"feat: new deck cloud-security-101 from desktop"_s);
    QCOMPARE(QString::fromUtf8(m_server->document()), QString::fromUtf8(fixture(u"decks-deck-added.json"_s)));
    QVERIFY(m_harness->core().store().deck(u"cloud-security-101"_s));
    QCOMPARE(text(u"deckNameField"_s), QString());
    QCOMPARE(m_editor->mode(), DeckEditor::Mode::NewDeck);
}

void EditorViewTest::failedSaveKeepsTheFields_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("status"); // the start of it, for a reply body of the server's own
    QTest::newRow("no token") << Failure::NoToken << GitHubError::noTokenMessage;
    QTest::newRow("token refused") << Failure::WrongToken << u"GitHub 401: "_s;
    QTest::newRow("changed meanwhile") << Failure::StaleSha << u"GitHub 409: "_s;
    QTest::newRow("deck gone") << Failure::DeckGone << u"Deck verbs not found in decks.json"_s;
    // Every text starts with an empty string, so this row accepts any message; the test still
    // demands one that is not empty and not the success message.
    QTest::newRow("no server") << Failure::NoServer << QString();
    QTest::newRow("undecodable content")
        << Failure::UndecodableContent << u"GitHub 0: undecodable file content"_s;
}

void EditorViewTest::failedSaveKeepsTheFields()
{
    QFETCH(Failure, failure);
    QFETCH(QString, status);
    if (failure == Failure::NoToken)
        qunsetenv("QUILLET_GITHUB_TOKEN");
    if (failure == Failure::WrongToken)
        qputenv("QUILLET_GITHUB_TOKEN", "ghp_wrong");
    QUrl contents;
    if (failure == Failure::NoServer) {
        contents = RepositoryServer::closedOrigin();
        contents.setPath(m_server->contentsPath());
    }
    QVERIFY(open(contents));
    // Set after open(), so it takes effect for the save's own fetch.
    if (failure == Failure::UndecodableContent)
        m_server->setContentsReply(RepositoryServer::ContentsReply::CarriageReturns);
    // Index 1 is the deck "verbs", not the one chosen on opening, so a failure that reset the
    // choice would be noticed.
    m_editor->chooseDeck(1);
    m_editor->setFront(u"avoir"_s);
    m_editor->setBack(u"to have"_s);
    // Spaces mean no picture, yet they must come back exactly as typed after the failure.
    m_editor->setImageURL(u"  "_s);
    if (failure == Failure::DeckGone)
        serve(R"({"decks": [{"id": "planets", "name": "Planets", "cards": []}]})");
    // The delay leaves time to swap the file while the commit is still waiting.
    if (failure == Failure::StaleSha)
        m_server->setFailure(RepositoryServer::Failure::Slow, 500ms);
    click(u"saveButton"_s);
    if (failure == Failure::StaleSha) {
        // Another change lands between the fetch and the commit.
        QTRY_COMPARE(m_server->requestCount(m_server->contentsPath()), 2);
        serve(fixture(u"decks-deck-added.json"_s));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!m_editor->busy(), 10000);

    const QString shownStatus = text(u"editorStatus"_s);
    QVERIFY2(shownStatus.startsWith(status) && shownStatus != DeckChanges::savedMessage &&
                 !shownStatus.isEmpty(),
             qPrintable(shownStatus));
    QVERIFY(m_server->commits().isEmpty());
    QCOMPARE(m_editor->deckId(), u"verbs"_s);
    QCOMPARE(text(u"frontField"_s), u"avoir"_s);
    QCOMPARE(text(u"backField"_s), u"to have"_s);
    QCOMPARE(text(u"imageField"_s), u"  "_s);
    QVERIFY(item(u"saveButton"_s)->isEnabled());
}

// The commit went through but its reply never came: pressing Save again must not add the card twice.
void EditorViewTest::saveAgainAfterACutOffCommitAddsTheCardOnce()
{
    QVERIFY(open());
    // The server carries out the commit but sends no reply, so one commit exists although the
    // editor reports a failure.
    m_server->setContentsReply(RepositoryServer::ContentsReply::DropCommit);
    m_editor->setFront(u"Mercury?"_s);
    m_editor->setBack(u"Closest to the Sun"_s);
    m_editor->setImageURL(m_server->baseUrl().toString() + u"/media/photo.jpg"_s);
    click(u"saveButton"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!m_editor->busy(), 10000);
    QVERIFY(text(u"editorStatus"_s) != DeckChanges::savedMessage);
    QCOMPARE(m_server->commits().size(), 1);
    QCOMPARE(text(u"frontField"_s), u"Mercury?"_s);

    m_server->setContentsReply(RepositoryServer::ContentsReply::Normal);
    // The same fields are saved again. The document already holds the card, so the save must end
    // as a success with the commit count still at 1.
    click(u"saveButton"_s);
    QTRY_COMPARE(text(u"editorStatus"_s), DeckChanges::savedMessage);
    QCOMPARE(m_server->commits().size(), 1);
    QCOMPARE(QString::fromUtf8(m_server->document()),
             QString::fromUtf8(fixture(u"decks-card-added.json"_s))
                 .replace(u"{{origin}}"_s, m_server->baseUrl().toString()));
    QCOMPARE(m_harness->core().store().deck(u"planets"_s)->cards.size(), 4);
    QCOMPARE(text(u"frontField"_s), QString());
}

// A commit cut short could not tell whether the card was added: the save goes on to its end, and
// the home screen's store shows the card.
void EditorViewTest::closingDoesNotStopASave()
{
    QVERIFY(open());
    // Slow replies keep the save under way while the view closes.
    m_server->setFailure(RepositoryServer::Failure::Slow, 300ms);
    m_editor->setFront(u"Mercury?"_s);
    m_editor->setBack(u"Closest to the Sun"_s);
    click(u"saveButton"_s);
    QVERIFY(m_editor->busy());
    // Both pointers lead into the view being closed, so they are cleared here and the rest of the
    // test watches the server and the store instead.
    ScreenHarness::closeView(std::exchange(m_screen, nullptr));
    m_editor = nullptr;
    QTRY_COMPARE_WITH_TIMEOUT(m_server->commits().size(), 1, 10000);
    QTRY_COMPARE(m_harness->core().store().deck(u"planets"_s)->cards.size(), 4);
    // Lets the last load finish before cleanup() takes the server away.
    QTRY_VERIFY(!m_harness->core().store().loading());
}

// The window and its key events need a GUI application object, which this macro creates.
QTEST_MAIN(EditorViewTest)
#include "tst_editorview.moc"
