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
    // Text and symbols on a fill of the accent, a system colour or an option colour.
    Q_PROPERTY(QColor onTint READ onTint NOTIFY changed)
    // Around the picked quiz option: it must show against the window, whatever the option's fill.
    Q_PROPERTY(QColor pickedBorder READ pickedBorder NOTIFY changed)
    Q_PROPERTY(QColor focusRing READ focusRing NOTIFY changed)
    Q_PROPERTY(QColor secondaryText READ secondaryText NOTIFY changed)
    Q_PROPERTY(QColor tileBackground READ tileBackground NOTIFY changed)
    Q_PROPERTY(QColor tileBorder READ tileBorder NOTIFY changed)
    Q_PROPERTY(QColor tileHoverBackground READ tileHoverBackground NOTIFY changed)
    Q_PROPERTY(QColor tilePressedBackground READ tilePressedBackground NOTIFY changed)
    Q_PROPERTY(QColor cardBackground READ cardBackground NOTIFY changed)
    Q_PROPERTY(QColor noticeBackground READ noticeBackground NOTIFY changed)
    Q_PROPERTY(QColor barBackground READ barBackground NOTIFY changed)
    // The system colours the screens name.
    Q_PROPERTY(QColor teal READ teal NOTIFY changed)
    Q_PROPERTY(QColor green READ green NOTIFY changed)
    Q_PROPERTY(QColor orange READ orange NOTIFY changed)
    Q_PROPERTY(QColor red READ red NOTIFY changed)
    Q_PROPERTY(QColor pink READ pink NOTIFY changed)
    Q_PROPERTY(QColor blue READ blue NOTIFY changed)
    Q_PROPERTY(QColor windowBackground READ windowBackground NOTIFY changed)
    // The palette roles, for the window: Qt Quick Controls here take the style's palette, not
    // the application's, so Main.qml hands these to the window.
    Q_PROPERTY(QColor windowColor READ windowColor NOTIFY changed)
    Q_PROPERTY(QColor windowTextColor READ windowTextColor NOTIFY changed)
    Q_PROPERTY(QColor baseColor READ baseColor NOTIFY changed)
    Q_PROPERTY(QColor alternateBaseColor READ alternateBaseColor NOTIFY changed)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY changed)
    Q_PROPERTY(QColor buttonColor READ buttonColor NOTIFY changed)
    Q_PROPERTY(QColor buttonTextColor READ buttonTextColor NOTIFY changed)
    Q_PROPERTY(QColor highlightColor READ highlightColor NOTIFY changed)
    Q_PROPERTY(QColor highlightedTextColor READ highlightedTextColor NOTIFY changed)
    Q_PROPERTY(QColor placeholderTextColor READ placeholderTextColor NOTIFY changed)
    Q_PROPERTY(QColor lightColor READ lightColor NOTIFY changed)
    Q_PROPERTY(QColor midlightColor READ midlightColor NOTIFY changed)
    Q_PROPERTY(QColor midColor READ midColor NOTIFY changed)
    Q_PROPERTY(QColor darkColor READ darkColor NOTIFY changed)
    Q_PROPERTY(QColor shadowColor READ shadowColor NOTIFY changed)
    Q_PROPERTY(QColor toolTipBaseColor READ toolTipBaseColor NOTIFY changed)
    Q_PROPERTY(QColor toolTipTextColor READ toolTipTextColor NOTIFY changed)
    Q_PROPERTY(int titleSize MEMBER m_titleSize CONSTANT)
    Q_PROPERTY(int title2Size MEMBER m_title2Size CONSTANT)
    Q_PROPERTY(int headlineSize MEMBER m_headlineSize CONSTANT)
    Q_PROPERTY(int bodySize MEMBER m_bodySize CONSTANT)
    Q_PROPERTY(int subheadlineSize MEMBER m_subheadlineSize CONSTANT)
    Q_PROPERTY(int captionSize MEMBER m_captionSize CONSTANT)
    Q_PROPERTY(int footnoteSize MEMBER m_footnoteSize CONSTANT)
    Q_PROPERTY(int padding MEMBER m_padding CONSTANT)
    Q_PROPERTY(int gridSpacing MEMBER m_gridSpacing CONSTANT)

public:
    explicit Theme(QObject *parent = nullptr);

    // The palette the app starts with: the desktop's, or the named scheme ("light", "dark").
    static QPalette palette(const QString &scheme);

    bool dark() const;
    QColor accent() const;
    QColor onTint() const;
    QColor pickedBorder() const;
    QColor focusRing() const;
    QColor secondaryText() const;
    QColor tileBackground() const;
    QColor tileBorder() const;
    QColor tileHoverBackground() const;
    QColor tilePressedBackground() const;
    // A study card: opaque, since cards lie on top of each other.
    QColor cardBackground() const;
    // Behind a notice at the top of a screen (the offline copy).
    QColor noticeBackground() const;
    // Tool bars: flat, with a hairline of tileBorder under them.
    QColor barBackground() const;
    QColor windowBackground() const;
    QColor teal() const { return system(Teal); }
    QColor green() const { return system(Green); }
    QColor orange() const { return system(Orange); }
    QColor red() const { return system(Red); }
    QColor pink() const { return system(Pink); }
    QColor blue() const { return system(Blue); }
    // The quiz's option tiles: teal, green, orange, red, purple, blue, pink, indigo, by position
    // and again from the ninth.
    Q_INVOKABLE QColor optionColor(int position) const;
    QColor windowColor() const { return role(QPalette::Window); }
    QColor windowTextColor() const { return role(QPalette::WindowText); }
    QColor baseColor() const { return role(QPalette::Base); }
    QColor alternateBaseColor() const { return role(QPalette::AlternateBase); }
    QColor textColor() const { return role(QPalette::Text); }
    QColor buttonColor() const { return role(QPalette::Button); }
    QColor buttonTextColor() const { return role(QPalette::ButtonText); }
    QColor highlightColor() const { return role(QPalette::Highlight); }
    QColor highlightedTextColor() const { return role(QPalette::HighlightedText); }
    QColor placeholderTextColor() const { return role(QPalette::PlaceholderText); }
    QColor lightColor() const { return role(QPalette::Light); }
    QColor midlightColor() const { return role(QPalette::Midlight); }
    QColor midColor() const { return role(QPalette::Mid); }
    QColor darkColor() const { return role(QPalette::Dark); }
    QColor shadowColor() const { return role(QPalette::Shadow); }
    QColor toolTipBaseColor() const { return role(QPalette::ToolTipBase); }
    QColor toolTipTextColor() const { return role(QPalette::ToolTipText); }

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum SystemColor
    {
        Teal,
        Green,
        Orange,
        Red,
        Purple,
        Blue,
        Pink,
        Indigo,
    };
    static QColor role(QPalette::ColorRole role);
    QColor system(SystemColor color) const;

    int m_titleSize = 28;
    int m_title2Size = 24;
    int m_headlineSize = 16;
    int m_bodySize = 16;
    int m_subheadlineSize = 14;
    int m_captionSize = 12;
    int m_footnoteSize = 13;
    int m_padding = 16;
    int m_gridSpacing = 12;
};
