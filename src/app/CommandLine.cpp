/*
 * Decides from the arguments whether the process opens the window or does one command and ends. A
 * first parser reads the options before the command and stops at the command's name; what follows
 * goes to a second parser that knows only that command's options. Document and repository commands
 * give back a CommandOutput, which finish() writes out and turns into the exit status, while voice
 * and import hand the process over to their own functions. With no command, the result is the
 * LaunchOptions for the window.
 */
#include "CommandLine.h"

#include "AppConfig.h"
#include "DocumentCommands.h"
#include "ImportCommand.h"
#include "PublishCommands.h"
#include "VoiceCommand.h"

#include <QCommandLineParser>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Written out rather than QCommandLineParser's, which wants an application object; 80 columns.
constexpr char usage[] = R"(Usage: quillet [--demo] [--study DECK | --quiz DECK] [--self-test]
               [--report-first-frame]
       quillet voice [--say WORDS]... | --listen | [--listen-file WAV]...
       quillet import [--name NAME] [--dry-run] FILE|LINK
       quillet validate [--strict] FILE
       quillet format [--in-place] FILE
       quillet add-card [--image URL] DECK FRONT BACK | new-deck NAME
       quillet decks [--refresh]
       quillet help | --help | --version

Flashcards from a deck repository. With no command, opens the window, or
brings forward the one already open (and opens the deck there, with --study
or --quiz):
  --demo                 use the local demo repository with the sample decks
                         (and its tutor relay)
  --study DECK           study the deck with the id DECK, as its tile opens it
  --quiz DECK            open the practice quiz of the deck with the id DECK
  --self-test            load every QML file and the main window, then exit
  --report-first-frame   print "first-frame" when the deck tiles first show,
                         and again when the first screen opened over them
                         (the first card, or the first question) first shows

Voice actions, spoken and printed, without a window:
  voice                  take one utterance per line of standard input, such as
                         "Quiz me on Planets in Quillet" (then its answer),
                         "Nonstop quiz on Planets in Quillet" or "Stop the quiz
                         in Quillet"; a running Quillet plays the nonstop quiz,
                         else this command does until the quiz is stopped
    --say WORDS          take WORDS as the next utterance instead (repeatable;
                         before those of --listen or --listen-file)
    --listen             hear the utterances from the default microphone
                         (offline recognition; a pause ends each one), and
                         print each as "Heard: WORDS" before the answer
    --listen-file WAV    hear the next utterance from a 16-bit PCM WAV
                         recording instead (repeatable), printed the same way

Cards from another flashcard program's file or a flashcard web page, read as
the import screen reads them:
  import FILE            read a CSV or TSV file (.csv, .tsv, .txt), a KDE
                         vocabulary file (.kvtml) or an Anki package (.apkg,
                         .colpkg), print the cards found (front, a tab, back;
                         one a line) and what was left out, and save them as
                         the deck named by the file, or merge them into the
                         deck of that name
  import LINK            load the page, print what it says and the cards found,
                         and save them the same way, named by the page title
    --name NAME          name the deck NAME instead
    --dry-run            print the cards and save nothing

Commands for a decks.json edited by hand (a FILE of - reads standard input);
both warn about members the app ignores and drops when it writes, members
given twice, deck ids used twice and empty ids or names:
  validate FILE          print the number of decks and cards, or what is wrong
                         and where
    --strict             exit 1 on warnings too
  format FILE            print the document exactly as the app writes it
    --in-place           write it over FILE instead, once all of it is ready
                         ('format FILE > FILE' empties FILE before it is read)

Commands that change the deck repository, as the card editor does (with the
token saved in Settings, the GitHub CLI's login or QUILLET_GITHUB_TOKEN):
  add-card DECK FRONT BACK
                         add a card to the end of the deck whose id is DECK
    --image URL          with this picture address
  new-deck NAME          add an empty deck named NAME
  decks                  print id, name, cards and mastered cards of each deck
                         of the offline copy, tab-separated
    --refresh            download the decks first

  -h, --help             print this help
  -v, --version          print the version and build number

Exit status: 0 done; 1 the document does not read or cannot be written (or
has warnings, with --strict), a save or a refresh failed, or, by voice, the
deck is not found or the decks do not load, or, for import, the file does not
read or no cards were found; 2 a mistake on the command line (or an import LINK
that is not one), or a last utterance that matched no phrase.
)";

void print(std::FILE *stream, const QByteArray &bytes)
{
    // Written by length, so a document goes out byte for byte, with no newline added and no stop
    // at a zero byte.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// Standard output is written and flushed before standard error, so where both go to one terminal
// the result comes before its warnings.
int finish(const CommandOutput &output)
{
    print(stdout, output.out);
    print(stderr, output.err.toUtf8());
    return output.exitCode;
}

// For text that was asked for, such as the help: standard output and status 0.
CommandOutput printed(const QByteArray &out)
{
    return {0, out, {}};
}

// `text` is a whole sentence with its full stop, since another follows it: "decks takes no
// arguments." becomes "quillet: decks takes no arguments. Try 'quillet --help'."
CommandOutput usageError(const QString &text)
{
    return {2, {}, u"quillet: "_s + text + u" Try 'quillet --help'.\n"_s};
}

// Names the first unknown option, with one dash before a letter and two before a word.
CommandOutput parseError(const QCommandLineParser &parser)
{
    // Empty when the mistake is of another kind, such as an option lacking its value; the parser's
    // own message is used then. Short options can be run together, so "-xy" yields x and y as two
    // unknown names, and only "-x" is reported.
    const QStringList unknown = parser.unknownOptionNames();
    if (unknown.isEmpty())
        return usageError(parser.errorText());
    const QString &name = unknown.constFirst();
    return usageError(u"unknown option '%1%2'."_s.arg(name.size() == 1 ? u"-"_s : u"--"_s, name));
}

// One definition for every parser here, so that -h works before a command and after it: "quillet
// format -h" reaches the parser of format, which must know the option itself.
QCommandLineOption helpOption()
{
    return QCommandLineOption(QStringList{u"h"_s, u"help"_s});
}

// `arguments` starts with the command's name, as a program's arguments start with its own.
CommandOutput runDocumentCommand(const QString &command, const QStringList &arguments)
{
    const bool validate = command == u"validate"_s;
    const QCommandLineOption help = helpOption();
    const QCommandLineOption strict(u"strict"_s);
    const QCommandLineOption inPlace(u"in-place"_s);
    QCommandLineParser parser;
    // Only the command's own option is added, so "validate --in-place" is refused as an unknown
    // option rather than ignored.
    parser.addOptions({help, validate ? strict : inPlace});
    // parse() only reports a mistake, where process() would print and exit by itself, bypassing
    // this program's wording and its status 2.
    if (!parser.parse(arguments))
        return parseError(parser);
    // Looked at before the files are counted, so asking for help needs no FILE.
    if (parser.isSet(help))
        return printed(usage);
    // The parser skips the first argument as a program's name, here the command's, so "validate
    // decks.json" leaves just decks.json. A lone "-" counts as a file name and not as an option.
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1)
        return usageError(u"%1 takes one FILE."_s.arg(command));
    if (validate)
        return validateDocument(files.first(), parser.isSet(strict));
    if (parser.isSet(inPlace) && files.first() == u"-"_s)
        return usageError(u"--in-place needs a FILE to replace, not standard input."_s);
    return formatDocument(files.first(), parser.isSet(inPlace));
}

// `arguments` starts with the command's name: add-card, new-deck or decks.
CommandOutput runPublishCommand(int argc, char **argv, const QString &command, const QStringList &arguments)
{
    const QCommandLineOption help = helpOption();
    // Naming a value makes the parser take the next argument as the option's own. Without it the
    // URL would be left among the positional arguments and upset the count of three below.
    const QCommandLineOption image(u"image"_s, QString(), u"URL"_s);
    const QCommandLineOption refresh(u"refresh"_s);
    QCommandLineParser parser;
    parser.addOption(help);
    // Options are added per command, so new-deck accepts neither --image nor --refresh.
    if (command == u"add-card"_s)
        parser.addOption(image);
    if (command == u"decks"_s)
        parser.addOption(refresh);
    if (!parser.parse(arguments))
        return parseError(parser);
    if (parser.isSet(help))
        return printed(usage);
    const QStringList given = parser.positionalArguments();
    if (command == u"decks"_s) {
        if (!given.isEmpty())
            return usageError(u"decks takes no arguments."_s);
        return decksCommand(argc, argv, parser.isSet(refresh));
    }
    if (command == u"new-deck"_s) {
        // A name of several words has to be quoted: "new-deck World Capitals" arrives as two
        // arguments and is refused rather than joined.
        if (given.size() != 1 || given.first().isEmpty())
            return usageError(u"new-deck takes one NAME."_s);
        return newDeckCommand(argc, argv, given.first());
    }
    // As in the editor, text of spaces only is text; only an empty one is missing.
    if (given.size() != 3 || given.contains(QString()))
        return usageError(u"add-card takes a DECK, a FRONT and a BACK, none of them empty."_s);
    // Without --image the value is an empty string, so addCardCommand can't tell a missing option
    // from one given an empty address.
    return addCardCommand(argc, argv, given.at(0), given.at(1), given.at(2), parser.value(image));
}

// `arguments` starts with "voice".
int runVoice(int argc, char **argv, const QStringList &arguments)
{
    const QCommandLineOption help = helpOption();
    const QCommandLineOption say(u"say"_s, QString(), u"WORDS"_s);
    const QCommandLineOption listen(u"listen"_s);
    const QCommandLineOption listenFile(u"listen-file"_s, QString(), u"WAV"_s);
    QCommandLineParser parser;
    parser.addOptions({help, say, listen, listenFile});
    if (!parser.parse(arguments))
        return finish(parseError(parser));
    if (parser.isSet(help))
        return finish(printed(usage));
    if (!parser.positionalArguments().isEmpty())
        return finish(usageError(
            u"voice takes its utterances from --say, --listen, --listen-file or standard input."_s));
    // values() keeps the order within one option but not between options: "--listen-file a.wav
    // --say Stop" gives the same input as the reverse. That is why the help promises the --say
    // words first.
    VoiceInput input{parser.values(say), parser.isSet(listen), parser.values(listenFile)};
    // Only the microphone and recordings exclude each other; --say goes with either.
    if (input.listen && !input.recordings.isEmpty())
        return finish(usageError(u"voice takes one of --listen and --listen-file."_s));
    for (const QString &words : std::as_const(input.said)) {
        // Stricter than the card texts of add-card: words made of spaces only are refused as well,
        // before any utterance is acted on.
        if (words.trimmed().isEmpty())
            return finish(usageError(u"--say needs the words of an utterance."_s));
    }
    // Control must not come back from this call, as no status is returned after it. The process
    // ends inside, with an exit status chosen there.
    runVoiceCommand(argc, argv, input);
}

// `arguments` starts with "import".
int runImport(int argc, char **argv, const QStringList &arguments)
{
    const QCommandLineOption help = helpOption();
    const QCommandLineOption name(u"name"_s, QString(), u"NAME"_s);
    const QCommandLineOption dryRun(u"dry-run"_s);
    QCommandLineParser parser;
    parser.addOptions({help, name, dryRun});
    if (!parser.parse(arguments))
        return finish(parseError(parser));
    if (parser.isSet(help))
        return finish(printed(usage));
    const QStringList sources = parser.positionalArguments();
    // A file and a link aren't told apart here; the one source is passed on as typed. A path with
    // unquoted spaces arrives as several arguments and is refused.
    if (sources.size() != 1)
        return finish(usageError(u"import takes one FILE or LINK."_s));
    // A missing --name is passed as nullopt and not as an empty string, so the command can tell
    // "no name given" from "--name" with an empty one. As in runVoice, this call must not return.
    runImportCommand(argc, argv,
                     {sources.constFirst(),
                      parser.isSet(name) ? std::optional(parser.value(name)) : std::nullopt,
                      parser.isSet(dryRun)});
}

} // namespace

// An int means the work is done, or was refused, and is the exit status; LaunchOptions means the
// caller should go on to the window. The checks run in a fixed order: a parse error first, then
// help, then version, then the command. So "quillet --version decks" prints the version and never
// runs decks.
std::variant<int, LaunchOptions> runCommandLine(int argc, char **argv)
{
    QStringList arguments;
    // The program's own name at index 0 is kept, because parse() skips the first entry; dropping
    // it would lose the first real argument.
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    const QCommandLineOption help = helpOption();
    const QCommandLineOption version(QStringList{u"v"_s, u"version"_s});
    const QCommandLineOption demo(u"demo"_s);
    const QCommandLineOption selfTest(u"self-test"_s);
    const QCommandLineOption firstFrame(u"report-first-frame"_s);
    const QCommandLineOption study(u"study"_s, QString(), u"DECK"_s);
    const QCommandLineOption quiz(u"quiz"_s, QString(), u"DECK"_s);
    QCommandLineParser parser;
    parser.addOptions({help, version, demo, selfTest, firstFrame, study, quiz});
    // What follows a command is the command's to read.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    if (!parser.parse(arguments))
        return finish(parseError(parser));
    if (parser.isSet(help))
        return finish(printed(usage));
    if (parser.isSet(version))
        return finish(printed(
            u"quillet %1 (build %2)\n"_s.arg(AppConfig::version(), AppConfig::buildNumber()).toUtf8()));

    // Holds the command's name and everything after it, options included: "format --in-place
    // decks.json" stays three entries, which is the list the command's own parser expects.
    const QStringList command = parser.positionalArguments();
    if (command.isEmpty()) {
        if (parser.isSet(study) && parser.isSet(quiz))
            return finish(usageError(u"--study and --quiz each open a deck: give one of them."_s));
        // Keeps an option that wasn't given apart from one with an empty value.
        const auto deck = [&](const QCommandLineOption &option) {
            return parser.isSet(option) ? std::optional(parser.value(option)) : std::nullopt;
        };
        // Filled by position. The first three members are all given bools, so a change in their
        // order in LaunchOptions would still compile and mix up the flags.
        return LaunchOptions{parser.isSet(demo), parser.isSet(selfTest), parser.isSet(firstFrame),
                             deck(study), deck(quiz)};
    }
    const QString &name = command.constFirst();
    // Has no parser of its own, so anything after "help" is ignored.
    if (name == u"help"_s)
        return finish(printed(usage));
    if (name == u"validate"_s || name == u"format"_s)
        return finish(runDocumentCommand(name, command));
    if (name == u"voice"_s)
        return runVoice(argc, argv, command);
    if (name == u"import"_s)
        return runImport(argc, argv, command);
    if (name == u"add-card"_s || name == u"new-deck"_s || name == u"decks"_s)
        return finish(runPublishCommand(argc, argv, name, command));
    // Reached only by a word in the command's place; a misspelt option before it has already ended
    // in parseError.
    return finish(usageError(u"unknown command '%1'."_s.arg(name)));
}
