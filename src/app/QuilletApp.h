#pragma once

#include <QString>
#include <QUrl>
#include <memory>

class DeckStore;
class Http;
class Preferences;
class QNetworkAccessManager;
class QQmlApplicationEngine;
class QQuickWindow;

// The composition root: the process's one preferences store, HTTP client and DeckStore, and the
// main window. Every screen reaches these through the QML singletons.
class QuilletApp
{
public:
    struct Setup
    {
        QString preferencesDirectory;
        QUrl deckSource;
    };
    // The user's own preferences and the configured deck repository.
    static Setup defaultSetup();

    explicit QuilletApp(const Setup &setup = defaultSetup());
    ~QuilletApp();
    QuilletApp(const QuilletApp &) = delete;
    QuilletApp &operator=(const QuilletApp &) = delete;

    static QuilletApp *instance();
    // Style, palette and icon font; call once after the QGuiApplication exists.
    static void applyLook();

    DeckStore &store() { return *m_store; }
    Preferences &preferences() { return *m_preferences; }

    // Loads the main window; null when it does not load.
    QQuickWindow *openWindow(QQmlApplicationEngine &engine);

private:
    void showWhenFirstLoadEnds(QQuickWindow &window);

    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<Http> m_http;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<DeckStore> m_store;
};
