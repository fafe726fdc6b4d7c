#pragma once

#include "CardExtractor.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>

// Pulls a set of flashcards out of the page shown in a web view: loads the page the user names,
// runs the extraction script after every finished navigation, and tries again every retry
// interval, at most `maximumTries` times per load, until cards appear. The view is the QML
// WebEngineView the screen shows; it hands itself over as `view` and reports its loads through
// loadingChanged, so nothing here links the browser engine.
class ImportEngine : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY resultChanged)
    Q_PROPERTY(int tries READ tries NOTIFY triesChanged)
    Q_PROPERTY(int generation READ generation NOTIFY generationChanged)

public:
    static constexpr int maximumTries = 20;
    static constexpr std::chrono::milliseconds defaultRetryInterval{2000};
    static constexpr std::chrono::seconds loadTimeout{60};

    explicit ImportEngine(QObject *parent = nullptr);
    ~ImportEngine() override;

    QObject *view() const { return m_view; }
    void setView(QObject *view);
    const QString &status() const { return m_status; }
    bool loading() const { return m_loading; }
    const std::optional<CardExtractor::Result> &result() const { return m_result; }
    bool hasResult() const { return m_result.has_value(); }
    int tries() const { return m_tries; }
    int generation() const { return m_generation; }

    // Tests wait less than the product's 2 seconds and 60 seconds.
    void setRetryInterval(std::chrono::milliseconds interval) { m_retryInterval = interval; }
    void setLoadTimeout(std::chrono::milliseconds timeout) { m_loadTimer.setInterval(timeout); }

    // Starts loading the page the user typed: trimmed, given "https://" when it has no scheme.
    // A link without a host only says so and changes nothing else.
    Q_INVOKABLE void load(const QString &link);
    // The view's loadingChanged, told by its status, error domain, error page flag and error text
    // (QWebEngineLoadingInfo's).
    Q_INVOKABLE void viewLoadingChanged(int status, int errorDomain, bool isErrorPage,
                                        const QString &errorString);

    // The address load() asks for, or nothing when the link is unusable.
    static std::optional<QUrl> pageAddress(const QString &link);

Q_SIGNALS:
    void viewChanged();
    void statusChanged();
    void loadingChanged();
    void resultChanged();
    void triesChanged();
    void generationChanged();

private:
    void pageFinished();
    void pageFailed(const QString &description);
    void poll();
    void handle(const QVariant &answer, int generation);
    void scheduleRetry();
    void setStatus(const QString &status);
    void setLoading(bool loading);

    QPointer<QObject> m_view;
    QString m_status;
    bool m_loading = false;
    std::optional<CardExtractor::Result> m_result;
    int m_tries = 0;
    int m_generation = 0;
    std::chrono::milliseconds m_retryInterval = defaultRetryInterval;
    // The browser engine gives a load no time limit of its own.
    QTimer m_loadTimer;
    // The extraction script, wrapped so that an exception comes back as its text.
    const QString m_script;

    friend class ImportAttempt;
};
