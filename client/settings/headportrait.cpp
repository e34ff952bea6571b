/*
 * Shows the portraits in a list whose rows are turned into picture indexes by fixed formulas, so
 * the filling order and the formulas have to change together. Each change of the current row, by
 * the user or by showDialog, runs through one slot that updates the remembered choice and the
 * preview. Saving emits that choice and hides the dialog.
 */
#include "client/settings/headportrait.h"

#include "client/shell/pentagon.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/headlist.h"
#include "client/shell/widgets/separator.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
QPalette WhiteTextPalette(const QPalette& base)
{
    QPalette pal = base;
    pal.setColor(QPalette::WindowText, QColor(255, 255, 255, 255));
    return pal;
}
} // namespace

HeadPortrait::HeadPortrait(QWidget* parent)
    : PictureBkWndModel(parent)
{
    SetWindowStyle(1);
    setWindowModality(Qt::ApplicationModal);
    m_chosen = 0;
    // The layout places the widgets and the texts go into them, so the widgets have to exist
    // first.
    createWidgets();
    createLayout();
    retranslateUi();
}

HeadPortrait::~HeadPortrait() = default;

// Each group line takes up a row and shifts the pictures after it. Row 28 is picture 27, row 29 a
// line, row 30 is 30 + 71 = 101, row 49 is 120, row 51 is 51 + 150 = 201 and the last row, 60, is
// 210.
int HeadPortrait::PictureOfRow(int row)
{
    if (row == 0)
        return 0;
    if (row >= 2 && row <= 28)
        return row - 1;
    if (row >= 30 && row <= 49)
        return row + 71;
    if (row >= 51 && row < ROW_COUNT)
        return row + 150;
    return -1;
}

// Inverse of PictureOfRow with the same offsets: picture 120 gives row 49 and picture 210 row 60,
// while 28 or 150 lies in a gap between the groups and gives -1.
int HeadPortrait::RowOfPicture(int picture)
{
    if (picture == 0)
        return 0;
    if (picture >= 1 && picture <= 27)
        return picture + 1;
    if (picture >= 101 && picture <= 120)
        return picture - 71;
    if (picture >= 201 && picture <= 210)
        return picture - 150;
    return -1;
}

QString HeadPortrait::PicturePath(int picture)
{
    return QStringLiteral(":/MainFrame/Resources/avatar/64x64/default_big_%1.png").arg(picture);
}

void HeadPortrait::addGroupLine(Separator* line)
{
    // Made with the list as its parent, the item is appended at once, which setItemWidget needs;
    // the list then owns the line.
    auto* item = new QListWidgetItem(m_list);
    item->setSizeHint(QSize(442, 10));
    m_list->setItemWidget(item, line);
}

void HeadPortrait::createWidgets()
{
    // Dark text: the prompt stands on the light part of the frame.
    m_prompt = new QLabel(this);
    m_preview = new QLabel(this);
    m_list = new HeadList(this);
    m_list->setFlow(QListView::LeftToRight);
    m_list->setWrapping(true);
    m_list->setFixedSize(500, 400);
    connect(m_list, SIGNAL(currentRowChanged(int)), this, SLOT(slot_ChangePicture(int)));
    m_upperLine = new Separator(this);
    m_lowerLine = new Separator(this);
    // Taken by reference, so that the array itself receives the new lines.
    for (Separator*& line : m_groupLines)
        line = new Separator(this);
    m_saveBtn = new CommonButton(this);
    m_cancelBtn = new CommonButton(this);
    for (CommonButton* button : {m_saveBtn, m_cancelBtn}) {
        button->setFixedHeight(20);
        button->setPalette(WhiteTextPalette(button->palette()));
    }
    connect(m_saveBtn, SIGNAL(clicked(bool)), this, SLOT(slot_SaveBtnClicked()));
    connect(m_cancelBtn, SIGNAL(clicked(bool)), this, SLOT(slot_CancelBtnClicked()));

    // The filling order fixes the row numbers: picture 0, a line at row 1, 27 pictures, a line at
    // row 29, 20 pictures, a line at row 50 and 10 pictures, 61 rows in all.
    m_list->AddHead(PicturePath(0));
    addGroupLine(m_groupLines[0]);
    for (int i = 1; i <= 27; ++i)
        m_list->AddHead(PicturePath(i));
    addGroupLine(m_groupLines[1]);
    for (int i = 101; i <= 120; ++i)
        m_list->AddHead(PicturePath(i));
    addGroupLine(m_groupLines[2]);
    for (int i = 201; i <= 210; ++i)
        m_list->AddHead(PicturePath(i));
}

void HeadPortrait::createLayout()
{
    QGridLayout* grid = GetGridLayout();
    auto* top = new QHBoxLayout;
    top->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* prompt = new QVBoxLayout;
    prompt->addSpacing(10);
    prompt->addWidget(m_prompt);
    top->addLayout(prompt);
    top->addSpacing(20);
    top->addWidget(m_preview);
    grid->addLayout(top, 1, 0);
    grid->addWidget(m_upperLine, 2, 0);
    grid->addWidget(m_list, 3, 0);
    grid->addWidget(m_lowerLine, 4, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(m_saveBtn);
    buttons->addSpacing(10);
    buttons->addWidget(m_cancelBtn);
    grid->addLayout(buttons, 5, 0);
}

void HeadPortrait::retranslateUi()
{
    setWindowTitle(tr("Select head portrait"));
    SetTitle(tr("Select head portrait"));
    m_prompt->setText(tr("Choose your favorite portrait and click Save button"));
    m_saveBtn->setText(QStringLiteral("  %1  ").arg(tr("Save")));
    m_cancelBtn->setText(QStringLiteral("  %1  ").arg(tr("Cancel")));
}

void HeadPortrait::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void HeadPortrait::showDialog()
{
    StructFriendInfo me;
    Pentagon::GetCurrentUser()->GetUserInfo(me);
    const int p = me.nPictureIndex;
    // A picture in a gap between the groups, such as 50, sets no row, so the row of an earlier
    // showing stays current.
    if (p == 0 || (p >= 1 && p <= 27) || (p >= 101 && p <= 120))
        m_list->setCurrentRow(RowOfPicture(p));
    else if (p > 200)
        // Beyond 210 this names no row: the list then has no current row.
        m_list->setCurrentRow(p - 150);
    MoveToScreenCenter(500, 600);
    show();
    // The list opens at its top, where the first pictures are; a chosen
    // picture further down is brought into view whole.
    QCoreApplication::sendPostedEvents(m_list, QEvent::LayoutRequest);
    // Item rectangles are right only once the items are laid out, so that is forced here before
    // visualItemRect is asked.
    m_list->doItemsLayout();
    m_list->scrollToTop();
    if (QListWidgetItem* current = m_list->currentItem()) {
        if (!m_list->viewport()->rect().contains(m_list->visualItemRect(current)))
            m_list->scrollToItem(current, QAbstractItemView::PositionAtCenter);
    }
}

// Row -1, which means no current row, empties the preview but leaves m_chosen as it was; a group
// line changes neither.
void HeadPortrait::slot_ChangePicture(int row)
{
    if (row < 0) {
        m_preview->setPixmap(QPixmap());
        return;
    }
    const int picture = PictureOfRow(row);
    if (picture < 0)
        return;
    m_chosen = picture;
    m_preview->setPixmap(QPixmap(PicturePath(m_chosen)));
}

void HeadPortrait::slot_SaveBtnClicked()
{
    emit signal_SaveChange(m_chosen);
    hide();
}

void HeadPortrait::slot_CancelBtnClicked()
{
    hide();
}
