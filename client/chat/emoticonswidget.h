// The emoticon pop-up of the input box: the set in a grid of ten a row.
#pragma once

#include "client/chat/emoticon.h"

#include <QFrame>

class QGridLayout;

class EmoticonsWidget : public QFrame
{
    Q_OBJECT
public:
    explicit EmoticonsWidget(QWidget* parent = nullptr);

    // Builds the grid from the process-wide set.
    void init();
    void init(const QList<Emoticon>& emoticons);
    int state() const { return m_state; }

signals:
    void emoticonClicked(Emoticon emoticon);
    void closed();

public slots:
    void buttonClicked(const Emoticon& emoticon);
    void changeState();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    int m_state = 1; // 1 pop-up, 0 plain window
    int m_column = 0;
    int m_row = 0;
    QGridLayout* m_grid = nullptr;
};
