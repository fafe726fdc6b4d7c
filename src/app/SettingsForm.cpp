/*
 * Backs the settings form: finds out whether a token is stored and saves the one typed. A form
 * made by QML gets its service in componentComplete(), one made with a service starts in its
 * constructor, and both go on through start(). Reading and saving are coroutines that wait on the
 * keychain.
 */
#include "SettingsForm.h"

#include "AppConfig.h"
#include "GitHubService.h"
#include "RootInstance.h"

#include <QCoro/QCoroTask>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

SettingsForm::SettingsForm(QObject *parent) : QObject(parent) {}

SettingsForm::SettingsForm(GitHubService &github, QObject *parent) : QObject(parent), m_github(&github)
{
    start();
}

SettingsForm::~SettingsForm() = default;

QString SettingsForm::appVersion(const QString &version, const QString &buildNumber)
{
    // Version "1.2" with an empty build number gives "1.2 (build ?)".
    const auto part = [](const QString &text) { return text.isEmpty() ? u"?"_s : text; };
    return part(version) + u" (build "_s + part(buildNumber) + u")"_s;
}

QString SettingsForm::appVersion()
{
    static const QString version = appVersion(AppConfig::version(), AppConfig::buildNumber());
    return version;
}

void SettingsForm::componentComplete()
{
    if (!m_github)
        m_github = RootInstance::of<GitHubService>(qmlEngine(this));
    start();
}

// The screen opens at once: the saved state and the command-line login arrive when the
// credential store and the tool answer.
void SettingsForm::start()
{
    if (!m_github)
        return;
    m_github->lookUpCommandLineToken();
    readSavedState();
}

QCoro::Task<> SettingsForm::readSavedState()
{
    const QPointer<SettingsForm> self(this);
    const std::optional<QString> saved = co_await m_github->keychain().readToken();
    // The form may be deleted during the wait, so no member is touched before this check. A save
    // that finished meanwhile is newer than this answer, which must not overwrite it.
    if (!self || m_saved)
        co_return;
    m_hasToken = saved.has_value();
    Q_EMIT stateChanged();
}

void SettingsForm::setToken(const QString &token)
{
    if (token == m_token)
        return;
    m_token = token;
    Q_EMIT tokenChanged();
    Q_EMIT stateChanged();
}

void SettingsForm::saveToken()
{
    if (!canSave() || !m_github)
        return;
    // Set before save() starts, since the coroutine runs at once and clears the flag when it ends.
    m_saving = true;
    Q_EMIT stateChanged();
    save(m_token);
}

// The token is taken by value because the field can change during the wait.
QCoro::Task<> SettingsForm::save(QString token)
{
    const QPointer<SettingsForm> self(this);
    const Result<void> saved = co_await m_github->keychain().saveToken(std::move(token));
    if (!self)
        co_return;
    m_saving = false;
    if (saved) {
        m_saved = true;
        m_hasToken = true;
        m_saveError.clear();
        // Emptied last, so that the signals this sends already find the saved state in place.
        setToken(QString());
    } else {
        // The field keeps the token, so the user can try again once the store answers.
        m_saveError = saved.error().description();
    }
    Q_EMIT stateChanged();
}
