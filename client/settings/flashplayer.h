// The main window's embedded media control. There is no embedded media
// player on this platform: the control opens and closes without content.
#pragma once

#include <QWidget>

class FlashPlayer : public QWidget
{
    Q_OBJECT
public:
    explicit FlashPlayer(QWidget* parent = nullptr);

    // Creates the control when missing and loads its default media.
    void openFlash();
    // Releases the control, if any.
    void closeFlash();
    bool isOpen() const { return m_open; }
    int openCount() const { return m_opens; }

    QSize sizeHint() const override { return QSize(0, 0); }

private:
    bool m_open = false;
    int m_opens = 0;
};
