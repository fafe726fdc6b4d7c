#pragma once

#include "AppConfig.h"
#include "Error.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

// The access token saved from the settings, kept in the desktop's credential store (the Secret
// Service): one item of `service` under the key "github-token". Both operations wait on the store
// over D-Bus without blocking the calling thread.
class Keychain
{
public:
    static inline const QString tokenKey = QStringLiteral("github-token");

    // The app's own item.
    Keychain() : m_service(AppConfig::applicationId) {}
    // Tests name a service of their own, so that runs side by side do not share one item.
    explicit Keychain(QString service) : m_service(std::move(service)) {}

    const QString &service() const { return m_service; }

    // The saved token as saved, even an empty one; nothing when none is saved, the collection is
    // locked, no credential store runs or its data is not UTF-8.
    QCoro::Task<std::optional<QString>> readToken() const;
    // Replaces any saved token with `token`. A refusal (no credential store, a locked collection,
    // the unlock prompt cancelled) is the store's own error, so it is never shown as saved.
    QCoro::Task<Result<void>> saveToken(QString token) const;

private:
    QString m_service;
};
