/*
 * Lays the emoticons out as buttons in a grid and passes a click on as emoticonClicked. init must
 * run before there is something to choose, and may run again to replace the grid. m_state decides
 * what a click does to the widget: a pop-up closes, a plain window stays open for the next choice.
 */
#include "client/chat/emoticonswidget.h"

#include "client/chat/emoticonmanager.h"
#include "client/chat/emoticonsbutton.h"

#include <QCloseEvent>
#include <QGridLayout>

namespace {
constexpr int kColumns = 10;
}

EmoticonsWidget::EmoticonsWidget(QWidget* parent)
    : QFrame(parent, Qt::Popup)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 255));
    setPalette(pal);
    setAutoFillBackground(true);
}

void EmoticonsWidget::init()
{
    init(EmoticonManager::instance().emoticons());
}

void EmoticonsWidget::init(const QList<Emoticon>& emoticons)
{
    if (m_grid) {
        // Buttons of an earlier grid go with it.
        const auto old = findChildren<EmoticonsButton*>(Qt::FindDirectChildrenOnly);
        qDeleteAll(old);
        // A widget that still has a layout does not take a second one, so the old grid goes before
        // the new one is made.
        delete m_grid;
    }
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(0);
    m_column = 0;
    m_row = 0;
    for (const Emoticon& e : emoticons) {
        // The eleventh emoticon finds m_column at 10 and goes to row 1, column 0.
        if (m_column == kColumns) {
            m_column = 0;
            ++m_row;
        }
        auto* button = new EmoticonsButton(this);
        button->setEmoticon(e);
        button->setIconSize(e.buttonPicture.size());
        m_grid->addWidget(button, m_row, m_column);
        connect(button, &EmoticonsButton::buttonClicked, this, &EmoticonsWidget::buttonClicked);
        ++m_column;
    }
}

void EmoticonsWidget::buttonClicked(const Emoticon& emoticon)
{
    // The pop-up closes first, so closed() reaches its receivers before emoticonClicked.
    if (m_state == 1)
        close();
    emit emoticonClicked(emoticon);
}

void EmoticonsWidget::changeState()
{
    if (m_state == 1) {
        close();
        // Changing the window flags hides the widget, hence the show() below. The way back to a
        // pop-up leaves it hidden until someone shows it.
        setWindowFlags(Qt::Window);
        m_state = 0;
        show();
    } else {
        close();
        setWindowFlags(Qt::Popup);
        m_state = 1;
    }
}

void EmoticonsWidget::closeEvent(QCloseEvent* event)
{
    emit closed();
    event->accept();
}
