#pragma once

#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

// A private X server for windows of other processes, and a keyboard on it: key presses go
// through the XTest extension to the window given the input focus, as a user's would.
class VirtualDisplay
{
public:
    // Starts Xvfb on a free display number; name() is empty if it did not start.
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // ":N", for DISPLAY.
    QString name() const { return m_name; }

    // The id of the window process `pid` shows here; empty while it shows none.
    QString windowOf(qint64 pid) const;
    // Gives the window of process `pid` the input focus, then presses each key in turn (xdotool's
    // key names: "Return", "ctrl+n", "shift+Tab"). False if that failed.
    bool press(qint64 pid, const QStringList &keys) const;
    // Types `text` into the window of process `pid`.
    bool type(qint64 pid, const QString &text) const;

    // Drags the pointer with the first button held from `from` to `to` (screen coordinates) in
    // a few quick steps, as a finger swipes.
    bool drag(QPoint from, QPoint to) const;

    // The window that has the input focus; empty when the focus is on none.
    QString focusedWindow() const;
    // Takes the input focus from every window, then rests the pointer on the window of process
    // `pid` without a click, so its next request for the focus carries a newer time than this
    // change (the server ignores an older one).
    bool takeFocusAwayFrom(qint64 pid) const;

private:
    std::optional<QString> xdotool(const QStringList &arguments) const;

    QProcess m_server;
    QString m_name;
};
