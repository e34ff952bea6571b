/*
 * Builds one reusable box whose type decides its title, picture, visible buttons and default
 * button. The texts are kept as members so a language change can set them all again. Either button
 * hides the box and then emits its signal, which is how the answer reaches the caller. The box can
 * be shown in a modal way or in one that leaves the focus alone, and the modal way first undoes
 * the settings of the other.
 */
#include "client/shell/widgets/messagewindow.h"

#include "client/shell/widgets/commonbutton.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>

namespace {
const char kInfoPicture[] = ":/MainFrame/Resources/Getinfo.png";
const char kQuestionPicture[] = ":/MainFrame/Resources/Question.png";
const int kWidth = 300;
const int kHeight = 200;
} // namespace

MessageWindow::MessageWindow()
    : PictureBkWndModel(nullptr)
{
    // Style 3 hides Maximize and Restore and turns off resizing by the edges; Minimize and Close
    // stay.
    SetWindowStyle(3);
    setWindowModality(Qt::ApplicationModal);

    m_iconLabel = new QLabel(this);
    m_iconLabel->setObjectName(QStringLiteral("iconLabel"));
    m_iconLabel->setFixedSize(64, 64);
    m_textLabel = new QLabel(this);
    m_textLabel->setObjectName(QStringLiteral("textLabel"));
    m_textLabel->setWordWrap(true);
    // Addresses and reasons in a message can be selected and copied.
    m_textLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_okBtn = new CommonButton(this);
    m_okBtn->setObjectName(QStringLiteral("okButton"));
    m_cancelBtn = new CommonButton(this);
    m_cancelBtn->setObjectName(QStringLiteral("cancelButton"));
    m_buttonGroup = new QButtonGroup(this);
    m_buttonGroup->addButton(m_okBtn, 0);
    m_buttonGroup->addButton(m_cancelBtn, 1);
    connect(m_okBtn, &QPushButton::clicked, this, &MessageWindow::OKBtnClicked);
    connect(m_cancelBtn, &QPushButton::clicked, this, &MessageWindow::CancelBtnClicked);

    // Sets texts on the labels and buttons, so it has to come after all of them exist.
    retranslateUi();

    QGridLayout* grid = GetGridLayout();
    auto* content = new QHBoxLayout;
    content->addWidget(m_iconLabel);
    content->addWidget(m_textLabel);
    grid->addLayout(content, 1, 0);
    // Shares the cell with the content, so row 1 takes the spare height and the buttons stay at
    // the bottom.
    grid->addItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(m_okBtn);
    buttons->addWidget(m_cancelBtn);
    buttons->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(buttons, 2, 0);
    grid->addItem(new QSpacerItem(1, 20, QSizePolicy::Fixed, QSizePolicy::Fixed), 3, 0);
    LayoutTitleBar();

    resize(kWidth, kHeight);
    MoveToScreenCenter(kWidth, kHeight);
    setWindowOpacity(0.9);
    SetType(0);
}

// Sets the title twice: once for the desktop and once for the caption the window paints. A type
// other than 0 or 1 leaves both as they were.
void MessageWindow::ApplyTitle()
{
    if (m_type == 0) {
        setWindowTitle(m_infoTitle);
        SetTitle(m_infoTitle);
    } else if (m_type == 1) {
        setWindowTitle(m_confirmTitle);
        SetTitle(m_confirmTitle);
    }
}

void MessageWindow::SetType(int type)
{
    // Stored first because ApplyTitle reads it to choose the title.
    m_type = type;
    if (type == 0) {
        ApplyTitle();
        SetIcon(QLatin1String(kInfoPicture));
        m_cancelBtn->hide();
        m_cancelBtn->setDefault(false);
        m_okBtn->setDefault(true);
    } else if (type == 1) {
        ApplyTitle();
        SetIcon(QLatin1String(kQuestionPicture));
        m_cancelBtn->show();
        m_okBtn->setDefault(false);
        m_cancelBtn->setDefault(true);
        m_cancelBtn->setFocus();
    }
}

// A question must report Cancel to its caller, so Escape takes the same path as the button. An
// information box just closes, and no signal is emitted.
void MessageWindow::RejectByKey()
{
    if (m_type == 1)
        CancelBtnClicked();
    else
        PictureBkWndModel::RejectByKey();
}

void MessageWindow::SetText(const QString& text)
{
    m_text = text;
    retranslateUi();
}

void MessageWindow::ShowMessage()
{
    // The attribute marks that ShowWithoutFocus ran last. Changing the window flag hides a visible
    // window, which lets the new modality take effect at the next show, and SetType brings back
    // the default button.
    if (testAttribute(Qt::WA_ShowWithoutActivating)) {
        setWindowFlag(Qt::WindowDoesNotAcceptFocus, false);
        setAttribute(Qt::WA_ShowWithoutActivating, false);
        setWindowModality(Qt::ApplicationModal);
        SetType(m_type);
    }
    MoveToScreenCenter(kWidth, kHeight);
    showNormal();
    activateWindow();
    raise();
    // A hidden widget does not always keep a focus request; a question must
    // open with Cancel focused so Enter answers no, and an information box
    // with OK (never the hidden Cancel a question left focused).
    if (m_type == 1)
        m_cancelBtn->setFocus();
    else
        m_okBtn->setFocus();
}

void MessageWindow::ShowWithoutFocus()
{
    MoveToScreenCenter(kWidth, kHeight);
    // A box beside the user's windows, not over them: it takes neither the
    // focus nor the keys of the others (no modality, no default button),
    // and is closed with the mouse.
    setWindowModality(Qt::NonModal);
    m_okBtn->setDefault(false);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    showNormal();
    raise();
}

void MessageWindow::SetIcon(const QString& path)
{
    m_iconLabel->setPixmap(QPixmap(path));
}

// Also puts the message text on its label, which is why SetText calls it. The text is stored as
// given and not translated again.
void MessageWindow::retranslateUi()
{
    SetCloseBtnToolTip(tr("Close"));
    SetMinBtnToolTip(tr("Minimize"));
    SetMaxBtnToolTip(tr("Maximize"));
    SetRestoreBtnToolTip(tr("Restore"));
    m_infoTitle = tr("Information");
    m_confirmTitle = tr("Confirmation");
    ApplyTitle();
    m_okBtn->setText(tr("OK"));
    m_cancelBtn->setText(tr("Cancel"));
    m_textLabel->setText(m_text);
}

void MessageWindow::OKBtnClicked()
{
    // Hidden before the signal goes out, because a receiver may show this same box again with a
    // new message, and a later hide would close that one.
    hide();
    emit OKBtnClickedSignal();
}

void MessageWindow::CancelBtnClicked()
{
    hide();
    emit CancelBtnClickedSignal();
}
