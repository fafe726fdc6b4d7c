/*
 * Checks ImageURL::normalize as a mapping from text to text: an address goes in with the service
 * table from ImageServices::configured(), and a rewritten address or nothing comes out. One table
 * of rows pins the rules for single hosts, the removal of tracking parameters and the step that
 * sends SVG addresses to a proxy; rows that two rules could claim pin their order. The proxy's
 * query is then read back to show that the inner address survives, the environment is shown to
 * replace built-in services, and the last rows set limits on nesting and length.
 */
#include "ImageURL.h"

#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

// Rows run against the built-in service table (the public hosts), so they read like real links.
class TestImageURL : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normalize_data();
    void normalize();
    void proxyReceivesTheWholeAddress_data();
    void proxyReceivesTheWholeAddress();
    void servicesComeFromTheEnvironment();
    void hostileAddressesAreRefused_data();
    void hostileAddressesAreRefused();
};

void TestImageURL::normalize_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<std::optional<QString>>("expected");

    // The parameter type turns both a string and std::nullopt into std::optional<QString>, because
    // QTest wants each value streamed into a row to have exactly its column's type.
    const auto row = [](const char *name, const QString &input, std::optional<QString> expected) {
        QTest::newRow(name) << input << expected;
    };
    const QString proxy = u"https://wsrv.nl/?url="_s;

    // Trimming, scheme, fallback
    row("empty", u""_s, std::nullopt);
    row("blank with line breaks", u"  \n\t \r\n"_s, std::nullopt);
    row("trimmed at both ends", u" \n https://example.com/a.png?x=1 \n"_s,
        u"https://example.com/a.png?x=1"_s);
    row("bare host gains https", u"example.com/cat.png"_s, u"https://example.com/cat.png"_s);
    row("http kept", u"http://example.com/cat.png"_s, u"http://example.com/cat.png"_s);
    row("unparsable comes back as fallback", u"example.com/a cat.png"_s, u"https://example.com/a cat.png"_s);
    row("no host comes back as fallback", u"file:///tmp/cat.png?utm_source=x"_s,
        u"file:///tmp/cat.png?utm_source=x"_s);
    row("plain words", u"not a link"_s, u"https://not a link"_s);

    // Google Images
    row("google unwraps imgurl",
        u"https://www.google.com/imgres?imgurl=https%3A%2F%2Fexample.com%2Fcat.png&tbnid=1"_s,
        u"https://example.com/cat.png"_s);
    row("google first imgurl wins",
        u"https://images.google.com/imgres?imgurl=https://a.com/1.png&imgurl=https://b.com/2.png"_s,
        u"https://a.com/1.png"_s);
    row("google recursion unwraps a wrapped wiki link",
        u"https://www.google.com/imgres?imgurl=https%3A%2F%2Fen.wikipedia.org%2Fwiki%2FFile%3ABlue_Lake.jpg"_s,
        u"https://commons.wikimedia.org/wiki/Special:FilePath/Blue_Lake.jpg?width=1280"_s);
    row("google recursion unwraps a wrapped drive link",
        u"https://www.google.com/imgres?imgurl=https%3A%2F%2Fdrive.google.com%2Ffile%2Fd%2FAbC123%2Fview"_s,
        u"https://drive.google.com/uc?export=view&id=AbC123"_s);
    // An equals sign with nothing after it is a blank address and gives std::nullopt. In the next
    // row imgurl has no equals sign; it is not unwrapped, and the address just loses its tracking
    // parameter.
    row("google blank imgurl gives absent", u"https://www.google.com/imgres?imgurl=&tbnid=1"_s, std::nullopt);
    row("google imgurl without value goes on", u"https://www.google.com/imgres?imgurl&utm_source=x"_s,
        u"https://www.google.com/imgres?imgurl"_s);
    row("google without imgurl goes on", u"https://www.google.com/imgres?tbnid=1&gclid=2"_s,
        u"https://www.google.com/imgres?tbnid=1"_s);
    row("google host is case-insensitive", u"https://WWW.GOOGLE.COM/imgres?imgurl=https://a.com/1.png"_s,
        u"https://a.com/1.png"_s);
    row("google parameter name is case-sensitive",
        u"https://www.google.com/imgres?IMGURL=https://a.com/1.png"_s,
        u"https://www.google.com/imgres?IMGURL=https://a.com/1.png"_s);

    // Wiki file pages
    row("wikipedia file page", u"https://en.wikipedia.org/wiki/File:Blue_Lake.jpg"_s,
        u"https://commons.wikimedia.org/wiki/Special:FilePath/Blue_Lake.jpg?width=1280"_s);
    // The name comes from the decoded path, so %20 ends up as a plain space, and the page's own
    // query (uselang) gives way to width=1280.
    row("wikimedia file page, name decoded",
        u"https://commons.wikimedia.org/wiki/File:Blue%20Lake.jpg?uselang=de"_s,
        u"https://commons.wikimedia.org/wiki/Special:FilePath/Blue Lake.jpg?width=1280"_s);
    // The host and the .svg ending would also suit the upload rule. The test for /wiki/File: comes
    // first, so neither a thumbnail nor a proxy address is made.
    row("wiki rule wins over upload rule", u"https://upload.wikimedia.org/x/y/z/wiki/File:Map.svg"_s,
        u"https://commons.wikimedia.org/wiki/Special:FilePath/Map.svg?width=1280"_s);
    row("wiki path is case-sensitive", u"https://en.wikipedia.org/wiki/file:Blue_Lake.jpg"_s,
        u"https://en.wikipedia.org/wiki/file:Blue_Lake.jpg"_s);

    // Wikimedia upload server
    row("upload svg gets a thumbnail", u"https://upload.wikimedia.org/wikipedia/commons/4/4a/Map.svg?x=1"_s,
        u"https://upload.wikimedia.org/wikipedia/commons/thumb/4/4a/Map.svg/1280px-Map.svg.png"_s);
    // The ending is matched without regard to case, but the name keeps its own: thumb goes in
    // after commons, and Map.SVG gets 1280px- before it and .png after it.
    row("upload SVG in upper case", u"https://upload.wikimedia.org/wikipedia/commons/4/4a/Map.SVG"_s,
        u"https://upload.wikimedia.org/wikipedia/commons/thumb/4/4a/Map.SVG/1280px-Map.SVG.png"_s);
    // The thumbnail form is built for paths of five segments, such as
    // wikipedia/commons/4/4a/Map.svg. This one has three, so it falls through to the general SVG
    // step.
    row("upload svg of 5 pieces goes to the proxy", u"https://upload.wikimedia.org/wikipedia/4a/Map.svg"_s,
        proxy + u"https%3A%2F%2Fupload.wikimedia.org%2Fwikipedia%2F4a%2FMap.svg&output=png&w=1280"_s);
    // The path is under thumb already, with six segments, so no second thumb is put in and the
    // proxy gets the address as it is.
    row("upload thumb svg goes to the proxy",
        u"https://upload.wikimedia.org/wikipedia/commons/thumb/4/4a/Map.svg"_s,
        proxy +
            u"https%3A%2F%2Fupload.wikimedia.org%2Fwikipedia%2Fcommons%2Fthumb%2F4%2F4a%2FMap.svg&output=png&w=1280"_s);
    row("upload png untouched", u"https://upload.wikimedia.org/wikipedia/commons/4/4a/Map.png"_s,
        u"https://upload.wikimedia.org/wikipedia/commons/4/4a/Map.png"_s);

    // Dropbox
    row("dropbox query replaced by raw=1", u"https://www.dropbox.com/s/abc/cat.png?dl=0&utm_source=x"_s,
        u"https://www.dropbox.com/s/abc/cat.png?raw=1"_s);
    // The Dropbox rule returns its result at once, so the SVG step further on doesn't see this
    // address.
    row("dropbox svg never proxied", u"https://dropbox.com/s/abc/map.svg"_s,
        u"https://dropbox.com/s/abc/map.svg?raw=1"_s);

    // Drive
    row("drive file link", u"https://drive.google.com/file/d/AbC123/view?usp=sharing"_s,
        u"https://drive.google.com/uc?export=view&id=AbC123"_s);
    // The id is lifted only out of a /file/d/ path, not out of the query, so this address merely
    // loses fbclid.
    row("drive other shape goes on", u"https://drive.google.com/open?id=AbC123&fbclid=1"_s,
        u"https://drive.google.com/open?id=AbC123"_s);
    row("drive host tested for equality", u"https://docs.drive.google.com/file/d/AbC123/view"_s,
        u"https://docs.drive.google.com/file/d/AbC123/view"_s);

    // Imgur
    row("imgur page", u"https://imgur.com/Xy12Ab"_s, u"https://i.imgur.com/Xy12Ab.png"_s);
    row("imgur page, trailing slash", u"https://imgur.com/Xy12Ab/"_s, u"https://i.imgur.com/Xy12Ab.png"_s);
    // The page rule wants one non-empty path segment without a dot. gallery/Xy12Ab and a/Xy12Ab
    // have two segments, Xy12Ab.jpg has a dot and the root has no segment, so these four rows come
    // back unchanged.
    row("imgur gallery goes on", u"https://imgur.com/gallery/Xy12Ab"_s,
        u"https://imgur.com/gallery/Xy12Ab"_s);
    row("imgur album goes on", u"https://imgur.com/a/Xy12Ab"_s, u"https://imgur.com/a/Xy12Ab"_s);
    row("imgur file with extension goes on", u"https://imgur.com/Xy12Ab.jpg"_s,
        u"https://imgur.com/Xy12Ab.jpg"_s);
    row("imgur root goes on", u"https://imgur.com/"_s, u"https://imgur.com/"_s);

    // Giphy
    row("giphy page", u"https://giphy.com/gifs/happy-dance-Qw3rTy"_s,
        u"https://media.giphy.com/media/Qw3rTy/giphy.gif"_s);
    // The id is the part after the last hyphen, Qw3rTy in happy-dance-Qw3rTy; with no hyphen there
    // is nothing to cut at.
    row("giphy without hyphen goes on", u"https://giphy.com/gifs/Qw3rTy"_s,
        u"https://giphy.com/gifs/Qw3rTy"_s);
    row("giphy other path goes on", u"https://giphy.com/stickers/happy-Qw3rTy"_s,
        u"https://giphy.com/stickers/happy-Qw3rTy"_s);

    // Tracking parameters
    row("tracking removed, order kept", u"https://example.com/a.png?id=7&utm_source=x&fbclid=y&size=2"_s,
        u"https://example.com/a.png?id=7&size=2"_s);
    row("only tracking loses the question mark", u"https://example.com/a.png?utm_medium=z"_s,
        u"https://example.com/a.png"_s);
    // k has no equals sign and doesn't gain one: the items that stay are kept as written.
    row("every listed name removed", u"https://example.com/a.png?gclid=1&igshid=2&mc_cid=3&mc_eid=4&k"_s,
        u"https://example.com/a.png?k"_s);
    row("tracking names are case-sensitive", u"https://example.com/a.png?UTM_source=x&FBCLID=y"_s,
        u"https://example.com/a.png?UTM_source=x&FBCLID=y"_s);
    // Decoding the query and joining it again would turn %26 into a plain & and split q into two
    // items.
    row("kept items keep their encoding", u"https://example.com/a.png?q=a%26b%3Dc&utm_term=x"_s,
        u"https://example.com/a.png?q=a%26b%3Dc"_s);
    row("fragment kept", u"https://example.com/a.png?utm_source=x#top"_s, u"https://example.com/a.png#top"_s);
    row("not applied when a rule returned", u"https://giphy.com/gifs/happy-Qw3rTy?utm_source=x"_s,
        u"https://media.giphy.com/media/Qw3rTy/giphy.gif"_s);

    // SVG through the proxy
    row("SVG in upper case goes to the proxy", u"https://example.com/img/Logo.SVG"_s,
        proxy + u"https%3A%2F%2Fexample.com%2Fimg%2FLogo.SVG&output=png&w=1280"_s);
    // Tracking parameters go before the proxy address is built, so the inner address ends in ?v=2,
    // written %3Fv%3D2. The ending is looked for in the path, since the whole address doesn't end
    // in .svg.
    row("svg after tracking removal", u"https://example.com/logo.svg?v=2&utm_source=x"_s,
        proxy + u"https%3A%2F%2Fexample.com%2Flogo.svg%3Fv%3D2&output=png&w=1280"_s);
    row("http svg keeps its scheme inside", u"http://example.com/logo.svg"_s,
        proxy + u"http%3A%2F%2Fexample.com%2Flogo.svg&output=png&w=1280"_s);
}

void TestImageURL::normalize()
{
    QFETCH(QString, input);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(ImageURL::normalize(input, ImageServices::configured()), expected);
}

void TestImageURL::proxyReceivesTheWholeAddress_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("received");

    // A plain & inside url= would end the value after x=1 and make y an item of its own.
    QTest::newRow("query delimiters")
        << u"https://example.com/a.svg?x=1&y=2+3"_s << u"https://example.com/a.svg?x=1&y=2+3"_s;
    // The %20 has to travel as %2520: decoded once, that is %20 again, whereas %20 sent as it
    // stands would reach the proxy as a space.
    QTest::newRow("encoded space stays encoded")
        << u"https://example.com/a%20b.svg"_s << u"https://example.com/a%20b.svg"_s;
    // A plain # would start the outer address's fragment and take output and w out of the query
    // with it.
    QTest::newRow("fragment") << u"https://example.com/a.svg#layer"_s << u"https://example.com/a.svg#layer"_s;
    QTest::newRow("unicode path") << u"https://example.com/Über.svg"_s
                                  << u"https://example.com/%C3%9Cber.svg"_s;
}

// Decoded once, as the proxy's server decodes it, "url" must be the whole address, nothing lost.
void TestImageURL::proxyReceivesTheWholeAddress()
{
    QFETCH(QString, input);
    QFETCH(QString, received);

    // A refused input becomes an empty QUrl and fails at isValid(). StrictMode stops QUrl from
    // repairing a badly encoded address, which would hide the mistake.
    const QUrl proxied(ImageURL::normalize(input, ImageServices::configured()).value_or(QString()),
                       QUrl::StrictMode);
    QVERIFY(proxied.isValid());
    QCOMPARE(proxied.host(), u"wsrv.nl"_s);
    const QUrlQuery query(proxied);
    // Comparing the whole list also catches an extra item split off the address. The outer
    // parentheses keep the commas inside the braces from separating macro arguments.
    QCOMPARE(query.queryItems(QUrl::FullyDecoded),
             (QList<std::pair<QString, QString>>{
                 {u"url"_s, received}, {u"output"_s, u"png"_s}, {u"w"_s, u"1280"_s}}));
}

void TestImageURL::servicesComeFromTheEnvironment()
{
    // configured() has to read the variables when it is called: the tests before this one have
    // already asked for the table in the same process with neither of them set.
    qputenv("QUILLET_IMGUR_HOST", "pictures.test");
    qputenv("QUILLET_IMGUR_IMAGE_BASE", "http://127.0.0.1:1/direct/");
    const std::optional<QString> result =
        ImageURL::normalize(u"pictures.test/Xy12Ab"_s, ImageServices::configured());
    // Cleared before the comparison, because QCOMPARE returns from the function on a mismatch and
    // would leave both set for later tests.
    qunsetenv("QUILLET_IMGUR_HOST");
    qunsetenv("QUILLET_IMGUR_IMAGE_BASE");
    QCOMPARE(result, u"http://127.0.0.1:1/direct/Xy12Ab.png"_s);
}

void TestImageURL::hostileAddressesAreRefused_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<std::optional<QString>>("expected");

    const QString picture = u"https://example.com/cat.png"_s;
    // Each level puts 37 unencoded characters in front. Nothing needs encoding because there is no
    // & in the text, so all that follows the first imgurl= is its value.
    const auto wrapped = [&](int levels) {
        return u"https://www.google.com/imgres?imgurl="_s.repeated(levels) + picture;
    };
    // Pads the file name to reach an exact length: ends has 24 characters, so a length of 8192
    // puts 8168 letters between the last slash and .png.
    const auto ofLength = [](qsizetype length) {
        const QString ends = u"https://example.com/.png"_s;
        return ends.left(20) + QString(length - ends.size(), u'a') + ends.mid(20);
    };

    QTest::newRow("16 levels unwrapped") << wrapped(16) << std::optional(picture);
    // 17 levels come to 17 × 37 + 27 = 656 characters, far below the length cap of 8192, so it is
    // the depth that gets this row refused.
    QTest::newRow("17 levels refused") << wrapped(17) << std::optional<QString>();
    // About 370,000 characters, so this row and the next are past both limits.
    QTest::newRow("10,000 levels refused") << wrapped(10'000) << std::optional<QString>();
    QTest::newRow("40,000 levels refused") << wrapped(40'000) << std::optional<QString>();
    QTest::newRow("at the length cap kept") << ofLength(8 * 1024) << std::optional(ofLength(8 * 1024));
    QTest::newRow("past the length cap refused") << ofLength(8 * 1024 + 1) << std::optional<QString>();
}

// A crafted document must not cost the machine: the unwrapping stops at a depth, and an address
// past the length cap is no picture address.
void TestImageURL::hostileAddressesAreRefused()
{
    QFETCH(QString, input);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(ImageURL::normalize(input, ImageServices::configured()), expected);
}

QTEST_GUILESS_MAIN(TestImageURL)
#include "tst_imageurl.moc"
