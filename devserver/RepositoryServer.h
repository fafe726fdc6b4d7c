#pragma once

#include "Error.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

// A test double of the repository service for one repository, on 127.0.0.1: the raw file of
// decks.json, the contents API for it (GET, PUT with the bearer token and the sha checked, the
// large-file reply and the blobs API), static media, and under /moved/ a redirect to the rest of the path on
// this server; and of the tutor relay at POST /explain. Used in-process by the tests and as a process by the
// offline demo; never pointed at real data. Requests are answered on the thread that owns the server, so a
// test keeps its event loop running while it waits.
class RepositoryServer : public QObject
{
    Q_OBJECT

public:
    // How every answered request misbehaves, switchable while the server runs.
    enum class Failure
    {
        None,
        NotFound,        // 404 with an HTML page
        NotJson,         // 200 with an HTML page instead of the file
        ServerError,     // 500 with the body of the normal reply
        Slow,            // the normal reply, after a delay
        CloseConnection, // the connection is closed without a reply
        Truncated,       // the headers with the whole Content-Length, about half the body, then a close
        Stalled,         // the headers and about half the body, then nothing more on an open connection
        Endless,         // a chunked body that never ends, until the client goes
        Trickle,         // the normal reply, a byte of its body every `delay`
        DamagedGzip,     // 200 with a gzip Content-Encoding whose body does not inflate
    };

    // How the tutor relay answers POST /explain, switchable while the server runs. A failure still applies.
    enum class TutorReply
    {
        Normal,      // 200 with {"answer": text echoing the request}; 400 with {"error": …} for a bad one
        Slow,        // the normal reply, after a delay
        BadGateway,  // 502 with an HTML page
        JsonArray,   // 200 with []
        ErrorMember, // 200 with {"error":"rate limited"}
        NonStringAnswer, // 200 with {"answer":42}
    };

    // How the contents API answers, switchable while the server runs. A failure still applies.
    enum class ContentsReply
    {
        Normal,
        CreatedOnGet,    // GET answers 201 with the normal body
        CarriageReturns, // GET's base64 lines end in "\r\n"
        Unpadded,        // GET's base64 without its "=" padding
        NonUtf8Error,    // every contents and blob request answers 403 with a body that is not UTF-8
        DropCommit,      // PUT commits, then closes the connection without a reply
    };

    // One commit made through the contents API.
    struct Commit
    {
        QString message;
        QString branch;
        QString sha; // of the new file
    };

    // `folder` holds decks.json, which is read afresh on every request until a commit replaces it
    // (in memory: the folder is never written).
    RepositoryServer(QString owner, QString folder, QObject *parent = nullptr);
    ~RepositoryServer() override;

    // Listens on 127.0.0.1; port 0 picks a free one. Gives the port listened on.
    Result<quint16> listen(quint16 port = 0);
    quint16 port() const { return m_port; }
    QUrl baseUrl() const;
    // An origin on 127.0.0.1 where nothing listens, for refused connections.
    static QUrl closedOrigin();

    // The path of the raw deck file: "/<owner>/quillet/main/decks.json".
    QString decksPath() const;
    QUrl decksUrl() const;

    // Files served under /media/<name>.
    void setMediaFolder(QString folder) { m_mediaFolder = std::move(folder); }
    // Replaces "{{origin}}" in the served decks.json by baseUrl(), so the sample's picture
    // addresses point at this server whatever port it got.
    void setSubstituteOrigin(bool substitute) { m_substituteOrigin = substitute; }

    void setFailure(Failure failure, std::chrono::milliseconds delay = {});
    void setTutorReply(TutorReply reply, std::chrono::milliseconds delay = {});
    // The tutor host: POST <tutorUrl>/explain.
    QUrl tutorUrl() const { return baseUrl(); }
    // Answers every request with a 302 to `origin` with the request's path and query; an empty URL
    // ends it. A failure still applies.
    void setRedirect(QUrl origin) { m_redirectOrigin = std::move(origin); }

    // The contents API of decks.json: "/repos/<owner>/quillet/contents/decks.json".
    QString contentsPath() const;
    QUrl contentsUrl() const;
    // The token a contents request must carry as "Bearer <token>"; none configured refuses all.
    void setAccessToken(QString token) { m_accessToken = std::move(token); }
    void setContentsReply(ContentsReply reply) { m_contentsReply = reply; }
    // Above this size GET leaves the content out ("encoding": "none"), as the real service does
    // above 1 MiB; the blobs API serves it.
    void setLargeFileSize(qsizetype bytes) { m_largeFileSize = bytes; }
    // For `duration` after the last commit, the raw file is the document it replaced, as the real
    // raw host's cache serves it.
    void setStaleRawAfterCommit(std::chrono::milliseconds duration) { m_staleRawFor = duration; }
    // The document now, as the raw file (fresh) and the contents API serve it.
    QByteArray document() const;
    // The Git blob sha of `bytes`.
    static QString blobSha(QByteArrayView bytes);
    const QList<Commit> &commits() const { return m_commits; }

    // How many requests reached `path` (the URL path, whatever the answer was).
    int requestCount(const QString &path) const { return m_requestCounts.value(path); }
    // The headers and body of the last request are kept only for the paths served, and not for a
    // request refused for its size (a body over 1 MiB: 413; headers over 64 KiB: 431).
    // The header `name` of the last request that reached `path`; empty if it had none.
    QByteArray lastRequestHeader(const QString &path, const QByteArray &name) const;
    // The body of the last request that reached `path`, as received.
    QByteArray lastRequestBody(const QString &path) const { return m_lastBodies.value(path); }

private:
    class Endpoint;
    struct Answer;

    void handle(const QHttpServerRequest &request, QHttpServerResponder responder);
    Answer answer(const QUrl &url, QHttpServerRequest::Method method, const QByteArray &body,
                  const QList<QPair<QByteArray, QByteArray>> &headers);
    static void sendEndlessly(QTcpSocket *socket);
    void trickle(const Answer &whole, QHttpServerResponder responder);
    Answer answerDecks() const;
    Answer answerMedia(const QString &name, const QUrl &url) const;
    Answer answerConversion(const QUrl &url) const;
    Answer answerTutor(const QByteArray &body) const;
    Answer answerContents(QHttpServerRequest::Method method, const QByteArray &body);
    Answer answerBlob(const QString &sha) const;
    QString blobsPrefix() const;
    bool authorised(const QList<QPair<QByteArray, QByteArray>> &headers) const;
    QByteArray fileDocument() const;

    QString m_owner;
    QString m_folder;
    QString m_mediaFolder;
    bool m_substituteOrigin = false;
    Failure m_failure = Failure::None;
    std::chrono::milliseconds m_delay{0};
    TutorReply m_tutorReply = TutorReply::Normal;
    std::chrono::milliseconds m_tutorDelay{0};
    QUrl m_redirectOrigin;
    QString m_accessToken;
    ContentsReply m_contentsReply = ContentsReply::Normal;
    qsizetype m_largeFileSize = 1 << 20;
    std::chrono::milliseconds m_staleRawFor{0};
    std::optional<QByteArray> m_committed; // replaces the folder's file once a commit is made
    QByteArray m_replaced;                 // the document the last commit replaced
    QElapsedTimer m_sinceCommit;
    QList<Commit> m_commits;
    QHash<QString, int> m_requestCounts;
    QHash<QString, QList<QPair<QByteArray, QByteArray>>> m_lastHeaders;
    QHash<QString, QByteArray> m_lastBodies;
    quint16 m_port = 0;
    std::unique_ptr<Endpoint> m_endpoint;
};
