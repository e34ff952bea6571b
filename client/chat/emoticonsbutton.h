// One emoticon in the pop-up grid.
#pragma once

#include "client/chat/emoticon.h"

#include <QToolButton>

class EmoticonsButton : public QToolButton
{
    Q_OBJECT
public:
    explicit EmoticonsButton(QWidget* parent = nullptr);

    // Keeps a copy and takes the icon, its size and, if there is a text, the tool tip from it.
    void setEmoticon(const Emoticon& emoticon);
    const Emoticon& emoticon() const { return m_emoticon; }

signals:
    // Passed by value, so a receiver's copy does not depend on the button.
    void buttonClicked(Emoticon emoticon);

private slots:
    void buttonClickedSlot();

private:
    Emoticon m_emoticon;
};
