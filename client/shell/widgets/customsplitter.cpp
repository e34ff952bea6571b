#include "client/shell/widgets/customsplitter.h"

#include "client/shell/widgets/customsplitterhandle.h"

CustomSplitter::CustomSplitter(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent)
    , m_orientation(orientation)
{
}

QSplitterHandle* CustomSplitter::createHandle()
{
    // Follow a later setOrientation(): a handle across the splitter's axis
    // would be sized and dragged along the wrong direction.
    m_orientation = orientation();
    return new CustomSplitterHandle(m_orientation, this);
}
