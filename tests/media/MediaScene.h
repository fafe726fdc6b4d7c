#pragma once

#include "ImageLoader.h"
#include "RepositoryServer.h"
#include "RootInstance.h"

#include <QDebug>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <memory>

// The bytes of a media fixture (the committed ones and those made at build time), empty when it
// is missing.
inline QByteArray mediaFixture(const QString &name)
{
    QFile file(QStringLiteral(QUILLET_MEDIA_FIXTURES) + u'/' + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The local server listening with the media fixtures under /media/ and its repository in
// `folder`; null when it cannot listen.
inline std::unique_ptr<RepositoryServer> mediaServer(const QString &folder)
{
    auto server = std::make_unique<RepositoryServer>(QStringLiteral("vantrel"), folder);
    server->setMediaFolder(QStringLiteral(QUILLET_MEDIA_FIXTURES));
    return server->listen().ok() ? std::move(server) : nullptr;
}

// The server's address of a media fixture: "photo.jpg", or with a query "sticker.webp?cache=no-store".
inline QUrl mediaUrl(const RepositoryServer &server, const QString &nameAndQuery)
{
    return QUrl(server.baseUrl().toString() + QStringLiteral("/media/") + nameAndQuery);
}

// Picture and video elements as the screens use them: made from QML in a real window offscreen,
// with the process's image client (its caches in a temporary folder) and the local server. Each
// test starts a server and a window of its own, so its addresses (the server's port) are its own,
// while the image client lives as long as the scene.
class MediaScene
{
public:
    MediaScene()
    {
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        RootInstance::provide(m_engine, m_images);
    }

    // A new server, and a new window of `size` on screen; false when the server cannot listen.
    bool start(QSize size)
    {
        m_server = mediaServer(m_folder.path());
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(size);
        m_window->show();
        return m_server != nullptr;
    }

    // Closes the window with every element in it, and stops the server.
    void stop()
    {
        m_window.reset();
        m_server.reset();
    }

    RepositoryServer &server() { return *m_server; }
    QUrl media(const QString &nameAndQuery) const { return mediaUrl(*m_server, nameAndQuery); }

    // The element of the QML document `qml` made with `properties`, in the window; null, with the
    // component's errors as a warning, when it does not load.
    QQuickItem *create(const QByteArray &qml, const QVariantMap &properties)
    {
        QQmlComponent component(&m_engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/MediaElement.qml")));
        auto *item = qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties));
        if (!item) {
            qWarning() << component.errorString();
            return nullptr;
        }
        item->setParent(m_window.get());
        item->setParentItem(m_window->contentItem());
        return item;
    }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<RepositoryServer> m_server;
    ImageLoader m_images{m_folder.filePath(QStringLiteral("images")), ImageServices::configured()};
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};
