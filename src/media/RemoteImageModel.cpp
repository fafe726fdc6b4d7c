/*
 * Loads one picture at a time as a coroutine and publishes the outcome through stateChanged.
 * Changes to the source or to visibility lead to restart(), which stops the old run, clears the
 * result and starts run() with a fresh stop token; run() ends in finish() unless it was stopped.
 * Nothing loads until componentComplete().
 */
#include "RemoteImageModel.h"

#include "ImageLoader.h"
#include "ImageURL.h"
#include "RootInstance.h"

#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

RemoteImageModel::RemoteImageModel(QObject *parent) : QObject(parent) {}

RemoteImageModel::RemoteImageModel(ImageLoader &loader, QObject *parent) : QObject(parent), m_loader(&loader)
{}

RemoteImageModel::~RemoteImageModel()
{
    // A run may still be waiting for its data; this asks it to stop, and its QPointer tells it the
    // model is gone.
    m_run.request_stop();
}

void RemoteImageModel::setSource(const QString &source)
{
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
    if (m_shown)
        restart();
}

void RemoteImageModel::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
    if (shown)
        restart();
    else
        m_run.request_stop();
}

void RemoteImageModel::classBegin()
{
    m_complete = false;
}

void RemoteImageModel::componentComplete()
{
    // A loader given to the constructor is kept; the engine can be asked for one only now, not in
    // the constructor.
    if (!m_loader)
        m_loader = RootInstance::of<ImageLoader>(qmlEngine(this));
    m_complete = true;
    if (m_shown)
        restart();
}

void RemoteImageModel::restart()
{
    if (!m_complete)
        return;
    m_run.request_stop();
    // A stop request cannot be taken back, so each run needs a new source.
    m_run = std::stop_source();
    m_image.reset();
    m_failed = false;
    Q_EMIT stateChanged();
    run(m_run.get_token());
}

QCoro::Task<> RemoteImageModel::run(std::stop_token stop)
{
    const std::optional<QString> address =
        m_loader ? ImageURL::normalize(m_source, m_loader->services()) : std::nullopt;
    const QUrl url = address ? QUrl(*address) : QUrl();
    if (!m_loader || !url.isValid() || url.isRelative()) {
        finish(nullptr);
        co_return;
    }

    QPointer<RemoteImageModel> self(this);
    const Result<QByteArray> bytes = co_await m_loader->data(url, stop);
    // The model may have been deleted during the wait, so no member may be touched before this
    // check.
    if (!self || stop.stop_requested())
        co_return;
    finish(bytes ? DecodedImage::decode(bytes.value()) : nullptr);
}

void RemoteImageModel::finish(std::unique_ptr<DecodedImage> image)
{
    m_image = std::move(image);
    m_failed = !m_image;
    Q_EMIT stateChanged();
}
