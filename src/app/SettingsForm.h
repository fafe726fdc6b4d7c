#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

class GitHubService;

// What the settings screen decides: the token being typed and its save into the credential store,
// whether a token is saved there, and the version line. Made afresh each time the screen opens:
// the field starts empty and the saved state is read from the store then.
class SettingsForm : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // The token being typed; never filled with a saved one, emptied once it is saved.
    Q_PROPERTY(QString token READ token WRITE setToken NOTIFY tokenChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    // The credential store holds a token (even an empty one), or this screen saved one.
    Q_PROPERTY(bool hasToken READ hasToken NOTIFY stateChanged)
    // Why the last save was refused, as the credential store tells it; empty after a good one.
    Q_PROPERTY(QString saveError READ saveError NOTIFY stateChanged)
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)

public:
    // Made by QML: uses the root's repository service.
    explicit SettingsForm(QObject *parent = nullptr);
    explicit SettingsForm(GitHubService &github, QObject *parent = nullptr);
    ~SettingsForm() override;

    // "1.3 (build 42)"; "?" stands for a part the build does not give.
    static QString appVersion(const QString &version, const QString &buildNumber);
    // The build's, worked out once per process.
    static QString appVersion();

    const QString &token() const { return m_token; }
    void setToken(const QString &token);
    bool canSave() const { return !m_token.isEmpty() && !m_saving; }
    bool saving() const { return m_saving; }
    bool hasToken() const { return m_hasToken; }
    const QString &saveError() const { return m_saveError; }

    // Saves the token exactly as typed, replacing any saved one.
    Q_INVOKABLE void saveToken();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void tokenChanged();
    void stateChanged();

private:
    void start();
    QCoro::Task<> readSavedState();
    QCoro::Task<> save(QString token);

    QPointer<GitHubService> m_github;
    QString m_token;
    bool m_saving = false;
    bool m_hasToken = false;
    bool m_saved = false; // a save of this screen has succeeded, so a late read cannot undo it
    QString m_saveError;
};
