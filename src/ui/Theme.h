#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QtQml/qqmlregistration.h>

// The look every screen shares: text sizes and the few colours the palette does not carry.
// Follows the application palette, so a dark desktop palette gives the dark variant.
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor secondaryText READ secondaryText NOTIFY changed)
    Q_PROPERTY(QColor tileBackground READ tileBackground NOTIFY changed)
    Q_PROPERTY(QColor tileBorder READ tileBorder NOTIFY changed)
    Q_PROPERTY(QColor windowBackground READ windowBackground NOTIFY changed)
    Q_PROPERTY(int title2Size MEMBER m_title2Size CONSTANT)
    Q_PROPERTY(int headlineSize MEMBER m_headlineSize CONSTANT)
    Q_PROPERTY(int captionSize MEMBER m_captionSize CONSTANT)
    Q_PROPERTY(int footnoteSize MEMBER m_footnoteSize CONSTANT)
    Q_PROPERTY(int padding MEMBER m_padding CONSTANT)

public:
    explicit Theme(QObject *parent = nullptr);

    // The palette the app starts with: the desktop's, or the named scheme ("light", "dark").
    static QPalette palette(const QString &scheme);

    bool dark() const;
    QColor accent() const;
    QColor secondaryText() const;
    QColor tileBackground() const;
    QColor tileBorder() const;
    QColor windowBackground() const;

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int m_title2Size = 24;
    int m_headlineSize = 16;
    int m_captionSize = 12;
    int m_footnoteSize = 13;
    int m_padding = 16;
};
