#pragma once

#include "DecodedImage.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <stop_token>

class ImageLoader;

// The loading behind RemoteImage: normalises `source`, fetches it through the image client and
// decodes it, each time it is shown and each time `source` changes. A newer run or leaving the
// screen cancels the run in progress, so only the newest address ever shows.
class RemoteImageModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(DecodedImage *image READ image NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)

public:
    // Made by QML: uses the image client the root provided to its engine.
    explicit RemoteImageModel(QObject *parent = nullptr);
    RemoteImageModel(ImageLoader &loader, QObject *parent = nullptr);
    ~RemoteImageModel() override;

    QString source() const { return m_source; }
    void setSource(const QString &source);
    bool shown() const { return m_shown; }
    void setShown(bool shown);

    DecodedImage *image() const { return m_image.get(); }
    bool failed() const { return m_failed; }
    bool loading() const { return !m_image && !m_failed; }

    void classBegin() override;
    void componentComplete() override;

Q_SIGNALS:
    void sourceChanged();
    void shownChanged();
    void stateChanged();

private:
    void restart();
    QCoro::Task<> run(std::stop_token stop);
    void finish(std::unique_ptr<DecodedImage> image);

    QPointer<ImageLoader> m_loader;
    QString m_source;
    bool m_shown = true;
    bool m_complete = true; // false only while QML sets the initial properties
    std::unique_ptr<DecodedImage> m_image;
    bool m_failed = false;
    std::stop_source m_run;
};
