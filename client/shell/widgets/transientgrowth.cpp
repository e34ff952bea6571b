/*
 * Lets a window that its layout made larger return to its earlier size once the layout needs less.
 * Resize events record that size in m_wanted, except for growth to exactly the minimum; a later
 * layout request shrinks the window back towards it.
 */
#include "client/shell/widgets/transientgrowth.h"

#include <QEvent>
#include <QResizeEvent>
#include <QWidget>

TransientGrowth::TransientGrowth(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    window->installEventFilter(this);
}

bool TransientGrowth::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window)
        return false;
    if (event->type() == QEvent::Resize && !m_shrinking) {
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        const QSize minimum = m_window->minimumSize();
        // Grown to exactly the minimum in a direction: the layout asked for it.
        const bool forced = m_wanted.isValid()
            && ((size.height() > m_wanted.height() && size.height() == minimum.height())
                || (size.width() > m_wanted.width() && size.width() == minimum.width()));
        if (!forced)
            m_wanted = size;
    } else if (event->type() == QEvent::LayoutRequest) {
        // The layout has already run for this event: the minimum is current.
        ShrinkBack();
    }
    return false;
}

void TransientGrowth::ShrinkBack()
{
    if (!m_wanted.isValid())
        return;
    const QSize size = m_window->size();
    // With a height of 300 wanted, 420 now and a minimum fallen to 350, this gives 350. The bound
    // to the current size keeps it from ever growing the window.
    const QSize target = m_wanted.expandedTo(m_window->minimumSize()).boundedTo(size);
    if (target == size)
        return;
    // Keeps eventFilter from recording this resize as the wanted size.
    m_shrinking = true;
    m_window->resize(target);
    m_shrinking = false;
}
