/*
 * Builds a modal box from an icon, a text, two buttons and a check box, and reports the answer by
 * signals. SetType() picks between information (0) and question (1); a mouse release or a key ends
 * in Accept() or Reject(), which hide the box without deleting it, so the owner can show it again.
 * Texts pass through retranslateUi(), which also sizes the buttons.
 */
#include "client/shell/widgets/configmessagewindow.h"

#include "client/shell/widgets/abstractbtn.h"
#include "client/shell/widgets/btnlabel.h"
#include "client/shell/widgets/labelbutton.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSpacerItem>

namespace {
const char kInfoPicture[] = ":/MainFrame/Resources/Getinfo.png";
const char kQuestionPicture[] = ":/MainFrame/Resources/Question.png";
const int kWidth = 300;
const int kHeight = 200;
} // namespace

ConfigMessageWindow::ConfigMessageWindow(QWidget* parent)
    : PictureBkWndModel(parent)
{
    SetWindowStyle(3);
    // Modality blocks the application's other windows, but show() still returns at once, so the
    // answer arrives only through the signals.
    setWindowModality(Qt::ApplicationModal);

    m_icon = new AbstractBtn(this);
    m_icon->setObjectName(QStringLiteral("iconButton"));
    m_icon->setFixedWidth(64);
    m_textLabel = new QLabel(this);
    m_textLabel->setObjectName(QStringLiteral("textLabel"));
    m_textLabel->setWordWrap(true);
    m_okBtn = new LabelButton(this);
    m_okBtn->setObjectName(QStringLiteral("okButton"));
    m_okBtn->setFixedHeight(20);
    m_cancelBtn = new LabelButton(this);
    m_cancelBtn->setObjectName(QStringLiteral("cancelButton"));
    m_cancelBtn->setFixedHeight(20);
    m_checkBox = new QCheckBox(this);
    m_checkBox->setObjectName(QStringLiteral("checkBox"));
    connect(m_okBtn, &LabelButton::MouseReleased, this, &ConfigMessageWindow::OKBtnClicked);
    connect(m_cancelBtn, &LabelButton::MouseReleased, this, &ConfigMessageWindow::CancelBtnClicked);
    connect(m_checkBox, &QCheckBox::stateChanged, this, &ConfigMessageWindow::slot_stateChanged);

    // Needs the buttons, label and check box created above, and must run before SetType(), which
    // reads the two titles it fills.
    retranslateUi();

    QGridLayout* grid = GetGridLayout();
    auto* content = new QHBoxLayout;
    content->addWidget(m_icon);
    content->addWidget(m_textLabel);
    grid->addLayout(content, 1, 0);
    // Shares cell (1, 0) with the content, so that this row takes the spare height and the buttons
    // stay below it.
    grid->addItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(m_okBtn);
    buttons->addWidget(m_cancelBtn);
    buttons->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(buttons, 2, 0);
    grid->addItem(new QSpacerItem(1, 20, QSizePolicy::Fixed, QSizePolicy::Fixed), 3, 0);
    auto* check = new QHBoxLayout;
    check->addWidget(m_checkBox);
    check->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(check, 4, 0);
    LayoutTitleBar();

    resize(kWidth, kHeight);
    MoveToScreenCenter(kWidth, kHeight);
    setWindowOpacity(0.9);
    SetType(1);
}

void ConfigMessageWindow::SetType(int type)
{
    // A value other than 0 and 1 is stored, but leaves title, icon and Cancel button as they were.
    m_type = type;
    if (type == 0) {
        setWindowTitle(m_infoTitle);
        SetTitle(m_infoTitle);
        m_cancelBtn->hide();
        SetIcon(QLatin1String(kInfoPicture));
    } else if (type == 1) {
        setWindowTitle(m_confirmTitle);
        SetTitle(m_confirmTitle);
        m_cancelBtn->show();
        SetIcon(QLatin1String(kQuestionPicture));
    }
}

// Call it before SetType(0): retranslateUi() sets the confirmation title, and SetType() then puts
// the information title in its place.
void ConfigMessageWindow::SetText(const QString& text)
{
    m_text = text;
    retranslateUi();
}

// All three states get the same picture, so the icon does not change under the pointer or when
// pressed.
void ConfigMessageWindow::SetIcon(const QString& path)
{
    m_icon->SetNormalPixmap(path);
    m_icon->SetHoverPixmap(path);
    m_icon->SetPressPixmap(path);
}

void ConfigMessageWindow::retranslateUi()
{
    SetCloseBtnToolTip(tr("Close"));
    SetMinBtnToolTip(tr("Minimize"));
    SetMaxBtnToolTip(tr("Maximize"));
    SetRestoreBtnToolTip(tr("Restore"));
    m_infoTitle = tr("Information");
    m_confirmTitle = tr("Confirmation");
    setWindowTitle(m_confirmTitle);
    SetTitle(m_confirmTitle);

    const QString pad = QStringLiteral("    ");
    m_okBtn->SetText(pad + tr("OK") + pad);
    m_cancelBtn->SetText(pad + tr("Cancel") + pad);
    // Both buttons take the wider text's width. With texts of 60 and 84 both become 84 wide, and
    // the shorter text is centred at 84 / 2 - 60 / 2 = 12.
    const int width = qMax(m_okBtn->GetTextWidth(), m_cancelBtn->GetTextWidth());
    for (LabelButton* button : {m_okBtn, m_cancelBtn}) {
        button->setFixedWidth(width);
        button->SetFixedWidth(width);
        button->MoveTo(button->width() / 2 - button->GetTextWidth() / 2, 0);
    }
    m_textLabel->setText(m_text);
    m_checkBox->setText(tr("Do not ask me again"));
}

void ConfigMessageWindow::OKBtnClicked(QMouseEvent* event)
{
    // MouseReleased can carry any mouse button, so only a left release counts as an answer.
    if (!event || event->button() != Qt::LeftButton)
        return;
    Accept();
}

void ConfigMessageWindow::CancelBtnClicked(QMouseEvent* event)
{
    if (!event || event->button() != Qt::LeftButton)
        return;
    Reject();
}

void ConfigMessageWindow::Accept()
{
    // Hidden before the signal, so a slot finds the box closed and may set it up and show it
    // again.
    hide();
    emit OKBtnClickedSignal();
}

void ConfigMessageWindow::Reject()
{
    hide();
    emit CancelBtnClickedSignal();
}

bool ConfigMessageWindow::AcceptByKey()
{
    Accept();
    return true;
}

void ConfigMessageWindow::RejectByKey()
{
    // Only a question reports Cancel; for other types the base class handles the key and this
    // class emits no answer.
    if (m_type == 1)
        Reject();
    else
        PictureBkWndModel::RejectByKey();
}

void ConfigMessageWindow::showEvent(QShowEvent* event)
{
    PictureBkWndModel::showEvent(event);
    // Shown by a menu or a notice: active, so that Enter and Escape reach it.
    activateWindow();
    raise();
}

// Independent of the answer: ticking the box and then pressing Cancel has already sent
// CheckConfig(2).
void ConfigMessageWindow::slot_stateChanged(int state)
{
    if (state == Qt::Checked)
        emit CheckConfig(2);
}
