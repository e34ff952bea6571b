/*
 * Paging controls for a chat history: a record count sets the number of pages and fills a box with
 * them, and buttons or the box choose one. A button click updates the page, buttons and label,
 * then moves the box; the box's index change reaches slot_TurnToCertainPage, which emits
 * signal_GotoCertainPage, so both ways of choosing share one path. The box is disconnected while
 * it is refilled, so filling it turns no page. For several pages setRecordCount requests none
 * itself; gotoLastPage or the user does.
 */
#include "client/chat/controlbarwidget.h"

#include "client/chat/chathistoryview.h"
#include "client/shell/widgets/customtoolbutton.h"
#include "client/chat/historylook.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSpacerItem>

ControlBarWidget::ControlBarWidget(QWidget* parent)
    : QWidget(parent)
{
    m_firstBtn = HistoryLook::MakePictureButton(this, ":/MainFrame/Resources/firstpage.png", "firstPageBtn");
    m_previousBtn = HistoryLook::MakePictureButton(this, ":/MainFrame/Resources/previouspage.png", "previousPageBtn");
    m_nextBtn = HistoryLook::MakePictureButton(this, ":/MainFrame/Resources/nextpage.png", "nextPageBtn");
    m_lastBtn = HistoryLook::MakePictureButton(this, ":/MainFrame/Resources/lastpage.png", "lastPageBtn");
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("pageLabel"));
    m_gotoLabel = new QLabel(this);
    m_pageBox = new QComboBox(this);
    m_pageBox->setObjectName(QStringLiteral("pageBox"));
    m_pageBox->setFixedSize(80, 20);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(m_firstBtn);
    layout->addWidget(m_previousBtn);
    layout->addWidget(m_nextBtn);
    layout->addWidget(m_lastBtn);
    layout->addItem(new QSpacerItem(50, 1, QSizePolicy::Fixed, QSizePolicy::Minimum));
    layout->addWidget(m_pageLabel);
    layout->addItem(new QSpacerItem(20, 1, QSizePolicy::Fixed, QSizePolicy::Minimum));
    layout->addWidget(m_gotoLabel);
    layout->addWidget(m_pageBox);

    // Without tracking, mouseMoveEvent would come only while a button is held.
    setMouseTracking(true);
    setAutoFillBackground(true);

    connect(m_firstBtn, &CustomToolButton::signal_clicked, this, &ControlBarWidget::slot_FirstPage);
    connect(m_previousBtn, &CustomToolButton::signal_clicked, this, &ControlBarWidget::slot_PreviousPage);
    connect(m_nextBtn, &CustomToolButton::signal_clicked, this, &ControlBarWidget::slot_NextPage);
    connect(m_lastBtn, &CustomToolButton::signal_clicked, this, &ControlBarWidget::slot_LastPage);

    // Needs the buttons, labels and layout made above: it sets their texts and measures the
    // layout.
    retranslateUi();
    updateBackground();
    setButtonsEnabled(false, false, false, false);
    updatePageLabel();
}

void ControlBarWidget::retranslateUi()
{
    m_currentPageCaption = tr("Current Page");
    updatePageLabel();
    const std::pair<CustomToolButton*, QString> texts[] = {
        {m_firstBtn, tr("First Page")},
        {m_lastBtn, tr("Last Page")},
        {m_previousBtn, tr("Previous Page")},
        {m_nextBtn, tr("Next Page")},
    };
    for (const auto& [button, text] : texts) {
        button->SetText(text);
        button->setToolTip(text);
    }
    m_gotoLabel->setText(QStringLiteral("%1 ").arg(tr("Go to")));
    fitCaptions();
}

// The width the bar needs with captions, whether or not they show now. The layout's minimum leaves
// out hidden captions, so their widths and gaps are added back: a minimum of 300 with four hidden
// captions of 60 and a spacing of 4 gives 300 + 4 * 64 = 556. Both states thus give the same
// threshold, and the captions don't flip on and off around it.
int ControlBarWidget::widthWithCaptions() const
{
    int width = layout()->minimumSize().width();
    if (!m_captionsShown) {
        // A layout's spacing can be negative when none is set; it then counts as 0.
        for (CustomToolButton* button : {m_firstBtn, m_previousBtn, m_nextBtn, m_lastBtn})
            width += button->TextLabel()->minimumWidth() + qMax(button->layout()->spacing(), 0);
    }
    return width;
}

void ControlBarWidget::fitCaptions()
{
    const bool show = width() >= widthWithCaptions();
    // Changing visibility lays the buttons out again, so it is done only when the answer differs
    // from the present state.
    if (show == m_captionsShown)
        return;
    m_captionsShown = show;
    for (CustomToolButton* button : {m_firstBtn, m_previousBtn, m_nextBtn, m_lastBtn})
        button->TextLabel()->setVisible(show);
}

void ControlBarWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void ControlBarWidget::connectPageBox()
{
    // A second connection would emit the page signal twice for one change; UniqueConnection makes
    // repeated calls harmless.
    connect(m_pageBox, &QComboBox::currentIndexChanged, this, &ControlBarWidget::slot_TurnToCertainPage,
            Qt::UniqueConnection);
}

void ControlBarWidget::disconnectPageBox()
{
    disconnect(m_pageBox, &QComboBox::currentIndexChanged, this, &ControlBarWidget::slot_TurnToCertainPage);
}

void ControlBarWidget::setButtonsEnabled(bool first, bool previous, bool next, bool last)
{
    m_firstBtn->setEnabled(first);
    m_previousBtn->setEnabled(previous);
    m_nextBtn->setEnabled(next);
    m_lastBtn->setEnabled(last);
}

// An empty login id disables the whole bar and leaves the page box and counts as they were.
void ControlBarWidget::setLoginId(const QString& loginId)
{
    const bool enable = !loginId.isEmpty();
    for (QWidget* w : {static_cast<QWidget*>(m_firstBtn), static_cast<QWidget*>(m_previousBtn),
                       static_cast<QWidget*>(m_nextBtn), static_cast<QWidget*>(m_lastBtn),
                       static_cast<QWidget*>(m_pageLabel), static_cast<QWidget*>(m_gotoLabel),
                       static_cast<QWidget*>(m_pageBox)})
        w->setEnabled(enable);
    if (!enable)
        return;
    // Comes after the enabling above, since it switches off the buttons that lead nowhere.
    setRecordCount(ChatHistoryView::RecordCount(loginId));
}

void ControlBarWidget::setRecordCount(int recordCount)
{
    // Clearing moves the index to -1 and the first item added moves it to 0; connected, the latter
    // would request page 1.
    disconnectPageBox();
    m_pageBox->clear();
    m_recordCount = qMax(recordCount, 0);
    // An empty history still counts as one page, and the signal is sent with a record count of 0
    // so that the listener hears of it.
    if (m_recordCount == 0) {
        m_currentPage = 1;
        m_pageCount = 1;
        m_pageBox->addItem(QStringLiteral("1"));
        connectPageBox();
        setButtonsEnabled(false, false, false, false);
        updatePageLabel();
        emit signal_GotoCertainPage(1, 1, 0);
        return;
    }
    const int size = ChatHistoryView::PageSize;
    // Rounds up: with a page size of 10, 20 records make 2 pages and 25 make 2 + 1 = 3.
    m_pageCount = m_recordCount / size + (m_recordCount % size ? 1 : 0);
    if (m_pageCount == 1) {
        m_pageBox->addItem(QStringLiteral("1"));
        connectPageBox();
        setButtonsEnabled(false, false, false, false);
        // Emitted directly because the box already stands at index 0: a later gotoLastPage sets
        // the same index, which signals nothing.
        emit signal_GotoCertainPage(m_currentPage, 1, m_recordCount);
        return;
    }
    // The refilled box stands on its first entry, so only the forward buttons are enabled.
    setButtonsEnabled(false, false, true, true);
    // One insertion for all pages, not one per page.
    QStringList pages;
    pages.reserve(m_pageCount);
    for (int page = 1; page <= m_pageCount; ++page)
        pages << QString::number(page);
    m_pageBox->addItems(pages);
    updatePageLabel();
    connectPageBox();
}

// Call after setRecordCount. With several pages the box moves from index 0 to the last one, and
// that change requests the page; if the box is already there, nothing is emitted.
void ControlBarWidget::gotoLastPage()
{
    m_currentPage = m_pageCount;
    if (m_pageCount > 1)
        setButtonsEnabled(true, true, false, false);
    updatePageLabel();
    m_pageBox->setCurrentIndex(m_currentPage - 1);
}

void ControlBarWidget::updatePageLabel()
{
    m_pageLabel->setText(QStringLiteral("%1 : %2/%3").arg(m_currentPageCaption).arg(m_currentPage).arg(m_pageCount));
}

// Back to a single page without emitting anything, unlike setRecordCount(0), which reports page 1
// of 1.
void ControlBarWidget::reset()
{
    disconnectPageBox();
    m_pageBox->clear();
    m_pageBox->addItem(QStringLiteral("1"));
    connectPageBox();
    setButtonsEnabled(false, false, false, false);
    m_currentPage = 1;
    m_pageCount = 1;
    updatePageLabel();
}

void ControlBarWidget::slot_FirstPage(QMouseEvent* event)
{
    if (!event || event->button() != Qt::LeftButton)
        return;
    m_currentPage = 1;
    setButtonsEnabled(false, false, true, true);
    updatePageLabel();
    m_pageBox->setCurrentIndex(0);
}

void ControlBarWidget::slot_PreviousPage(QMouseEvent* event)
{
    if (!event || event->button() != Qt::LeftButton || m_currentPage <= 1)
        return;
    setButtonsEnabled(true, true, true, true);
    --m_currentPage;
    if (m_currentPage == 1)
        setButtonsEnabled(false, false, true, true);
    updatePageLabel();
    // From page 2 of 5 the page becomes 1, the backward buttons go off and index 0 is set; the
    // slot then emits page 1 of 5. The box counts from 0, the pages from 1.
    m_pageBox->setCurrentIndex(m_currentPage - 1);
}

void ControlBarWidget::slot_NextPage(QMouseEvent* event)
{
    if (!event || event->button() != Qt::LeftButton || m_currentPage >= m_pageCount)
        return;
    setButtonsEnabled(true, true, true, true);
    ++m_currentPage;
    if (m_currentPage == m_pageCount)
        setButtonsEnabled(true, true, false, false);
    updatePageLabel();
    m_pageBox->setCurrentIndex(m_currentPage - 1);
}

void ControlBarWidget::slot_LastPage(QMouseEvent* event)
{
    if (!event || event->button() != Qt::LeftButton)
        return;
    gotoLastPage();
}

// The one place where a page turn is announced for buttons and box alike. After a button click it
// sets the same page and button states again, which changes nothing.
void ControlBarWidget::slot_TurnToCertainPage(int index)
{
    // The index is -1 when the box has no current item.
    if (index < 0)
        return;
    m_currentPage = index + 1;
    setButtonsEnabled(true, true, true, true);
    if (m_currentPage == 1)
        setButtonsEnabled(false, false, true, true);
    else if (m_currentPage == m_pageCount)
        setButtonsEnabled(true, true, false, false);
    updatePageLabel();
    emit signal_GotoCertainPage(m_currentPage, m_pageCount, m_recordCount);
}

void ControlBarWidget::updateBackground()
{
    HistoryLook::ApplyStripBackground(this);
}

void ControlBarWidget::resizeEvent(QResizeEvent* event)
{
    updateBackground();
    // The captions are shown or hidden by the new width.
    fitCaptions();
    QWidget::resizeEvent(event);
}

void ControlBarWidget::paintEvent(QPaintEvent* event)
{
    // The base class paints first, so the rule lies on top.
    QWidget::paintEvent(event);
    QPainter painter(this);
    HistoryLook::DrawStripRule(painter, 1, width());
}

void ControlBarWidget::mouseMoveEvent(QMouseEvent* event)
{
    // A widget without its own cursor takes its parent's, so the arrow is set here; the ignored
    // event goes on to the parent, which can still follow the mouse.
    setCursor(Qt::ArrowCursor);
    event->ignore();
}
