// Label that takes no part in mouse handling: presses, releases, moves,
// enter and leave all travel on to the widget that holds it (a tile or a
// list row). A plain-text label may elide its text when it is given less
// room than the text needs; it still asks for the room of the whole text.
#pragma once

#include <QLabel>

class NoResponseClickedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit NoResponseClickedLabel(QWidget* parent = nullptr);

    // Qt::ElideNone (the default) draws as QLabel does.
    void SetElideMode(Qt::TextElideMode mode);
    Qt::TextElideMode ElideMode() const { return m_elide; }
    // The text as drawn at the current width.
    QString ShownText() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode m_elide = Qt::ElideNone;
};
