/*
 * Asks the user to copy a pictured code and reports success by signal_Unlock. The constructor
 * builds the widgets, their texts and the layout once; resetAndShow then prepares the dialog for
 * each use. Enter in the input and the OK button both end in slot_Verification, which compares the
 * input with the picture's current code. A match emits the signal and closes the dialog, a
 * mismatch shows the error text and leaves it open. Cancel closes it without the signal.
 */
#include "client/bridge/visualvalidation.h"

#include "client/shell/widgets/clearlineedit.h"
#include "client/shell/widgets/colorfullabel.h"
#include "client/shell/widgets/labelbutton.h"
#include "client/bridge/verificationpicture.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
const int kWidth = 350;
const int kHeight = 300;
} // namespace

VisualValidation::VisualValidation(QWidget* parent)
    : PictureBkWndModel(parent)
{
    // Has to come first: the two calls after it use the widgets it creates.
    createWidgets();
    retranslateUi();
    createLayout();
    SetWindowStyle(3);
    // While the dialog is shown, the application's other windows take no input.
    setWindowModality(Qt::ApplicationModal);
    resize(kWidth, kHeight);
}

void VisualValidation::createWidgets()
{
    // Dark text: the instruction stands on the light body of the frame,
    // not on its dark caption.
    m_instruction = new QLabel(this);
    m_instruction->setObjectName(QStringLiteral("instruction"));
    m_instruction->setWordWrap(true);
    m_picture = new VerificationPicture(this);
    m_picture->setMinimumSize(240, 50);
    m_codeCaption = new QLabel(this);
    m_input = new ClearLineEdit(this);
    m_errorText = new QLabel(this);
    // A child hidden explicitly stays hidden when its parent is shown, so the text appears only
    // after a wrong code.
    m_errorText->hide();
    m_switchLink = new ColorfulLabel(this);
    m_okBtn = new LabelButton(this);
    m_okBtn->setFixedHeight(20);
    m_cancelBtn = new LabelButton(this);
    m_cancelBtn->setFixedHeight(20);

    // These connections are matched by signature text at run time, so renaming a signal or slot
    // still compiles but breaks the link with no more than a warning.
    connect(m_input, SIGNAL(returnPressed()), this, SLOT(slot_Verification()));
    connect(m_switchLink, SIGNAL(signal_Clicked(QMouseEvent*)), this, SLOT(slot_ChangeCode(QMouseEvent*)));
    connect(m_okBtn, SIGNAL(MouseReleased(QMouseEvent*)), this, SLOT(slot_OkBtnClicked(QMouseEvent*)));
    connect(m_cancelBtn, SIGNAL(MouseReleased(QMouseEvent*)), this, SLOT(slot_CancelBtnClicked(QMouseEvent*)));
}

void VisualValidation::createLayout()
{
    auto* box = new QVBoxLayout;
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_instruction);
    auto* inputRow = new QHBoxLayout;
    inputRow->addWidget(m_codeCaption);
    inputRow->addWidget(m_input);
    box->addLayout(inputRow);
    box->addWidget(m_picture);
    auto* linkRow = new QHBoxLayout;
    // The stretching spacer takes the free width and keeps the link at the right edge.
    linkRow->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    linkRow->addWidget(m_switchLink, 0, Qt::AlignRight);
    box->addLayout(linkRow);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_errorText);
    buttonRow->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonRow->addWidget(m_okBtn);
    buttonRow->addWidget(m_cancelBtn);
    box->addLayout(buttonRow);

    QGridLayout* grid = GetGridLayout();
    grid->setSpacing(5);
    grid->addLayout(box, 1, 0);
    grid->addItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0);
    LayoutTitleBar();
}

// Sets texts only, so it can run again after a change of language without touching the input, the
// code or the error text's visibility.
void VisualValidation::retranslateUi()
{
    const QString title = tr("Verification");
    setWindowTitle(title);
    SetTitle(title);
    m_instruction->setText(tr("Please input the following verification code without case-sensitive."));
    m_codeCaption->setText(QStringLiteral("%1: ").arg(tr("Verification Code")));
    m_errorText->setText(QStringLiteral("<font color=red>%1</font>").arg(tr("Verification code input error!")));
    m_switchLink->setText(
        QStringLiteral("<font color=blue><u>%1</u></font>").arg(tr("Do not know, switch a picture")));
    m_okBtn->SetText(QStringLiteral("    %1    ").arg(tr("OK")));
    m_cancelBtn->SetText(QStringLiteral("    %1    ").arg(tr("Cancel")));
}

void VisualValidation::resetAndShow()
{
    m_errorText->hide();
    // Each opening gets a new code, so one read from an earlier picture no longer fits.
    m_picture->changeCode();
    m_input->clear();
    // The window may not be active yet; Qt remembers the choice and gives the input the focus on
    // activation.
    m_input->setFocus();
    MoveToScreenCenter(kWidth, kHeight);
    show();
    // show() alone does not bring forward a dialog that is already visible behind others.
    raise();
    activateWindow();
}

// Typed text and a shown error stay as they are; only the code changes.
void VisualValidation::slot_ChangeCode(QMouseEvent*)
{
    m_picture->changeCode();
}

void VisualValidation::slot_OkBtnClicked(QMouseEvent*)
{
    slot_Verification();
}

void VisualValidation::slot_CancelBtnClicked(QMouseEvent*)
{
    close();
}

void VisualValidation::slot_Verification()
{
    const QString typed = m_input->text();
    // Empty input counts neither as a match nor as an error.
    if (typed.isEmpty())
        return;
    // Both sides are lowered, so "ab3xyz" matches the code "AB3xYz".
    if (typed.toLower() == m_picture->code().toLower()) {
        emit signal_Unlock();
        close();
    } else {
        // The code and the typed text stay, so the user can correct the input or switch the
        // picture.
        m_errorText->show();
    }
}
