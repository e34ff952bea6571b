/*
 * Builds a fixed-size, application-modal name prompt and runs its confirm and close steps. Return
 * in the edit and a click on the confirming button both lead to ConfirmName(), which hands the
 * text to the virtual NameConfirmed() and then closes; the cancel button closes directly. Either
 * way closeEvent() calls DialogClosed() and hides the window.
 */
#include "client/contacts/groupnamedialog.h"

#include "client/shell/widgets/clearlineedit.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/separator.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>

namespace {
const int kMaxNameLength = 16;

void WhiteText(QWidget* w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    w->setPalette(pal);
}

CommonButton* DialogButton(QWidget* parent, const QString& objectName)
{
    auto* button = new CommonButton(parent);
    button->setObjectName(objectName);
    button->setFixedHeight(20);
    WhiteText(button);
    return button;
}
} // namespace

GroupNameDialog::GroupNameDialog(const QString& confirmObjectName, CancelButtonShown cancel, QWidget* parent)
    : PictureBkWndModel(parent)
{
    SetWindowStyle(1);
    setWindowModality(Qt::ApplicationModal);

    m_prompt = new QLabel(this);
    // Default (dark) text: white would vanish on the light window background.
    m_prompt->setWordWrap(true);
    m_nameEdit = new ClearLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("nameEdit"));
    m_nameEdit->setMaxLength(kMaxNameLength);
    m_confirmBtn = DialogButton(this, confirmObjectName);
    // The edit starts empty and textChanged fires only on a change, so the initial disabled state
    // has to be set by hand.
    m_confirmBtn->setEnabled(false);
    if (cancel == CancelButtonShown::Yes)
        m_cancelBtn = DialogButton(this, QStringLiteral("cancelButton"));
    m_separator = new Separator(this);

    connect(m_nameEdit, &QLineEdit::textChanged, this, &GroupNameDialog::slot_NameEditTextChanged);
    connect(m_nameEdit, &QLineEdit::returnPressed, this, &GroupNameDialog::ConfirmName);
    connect(m_confirmBtn, &QPushButton::clicked, this, &GroupNameDialog::ConfirmName);
    if (m_cancelBtn)
        connect(m_cancelBtn, &QPushButton::clicked, this, &QWidget::close);

    QGridLayout* grid = GetGridLayout();
    grid->addWidget(m_prompt, 1, 0);
    grid->addWidget(m_nameEdit, 2, 0);
    grid->addWidget(m_separator, 3, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_confirmBtn);
    if (m_cancelBtn) {
        buttons->addItem(new QSpacerItem(10, 1, QSizePolicy::Fixed, QSizePolicy::Fixed));
        buttons->addWidget(m_cancelBtn);
    }
    buttons->addStretch();
    grid->addLayout(buttons, 4, 0);
    LayoutTitleBar();

    setWindowOpacity(0.9);
    setFixedSize(250, 150);
    m_nameEdit->setFocus();
}

void GroupNameDialog::ShowWithName(const QString& name)
{
    MoveToScreenCenter(250, 350);
    // A hidden dialog keeps its last text, so the edit is refilled at each showing; a changed text
    // also updates the confirming button through textChanged.
    m_nameEdit->setText(name);
    m_nameEdit->selectAll();
    show();
    m_nameEdit->setFocus();
}

void GroupNameDialog::slot_NameEditTextChanged()
{
    m_confirmBtn->setEnabled(!m_nameEdit->text().isEmpty());
}

void GroupNameDialog::ConfirmName()
{
    const QString name = m_nameEdit->text();
    // Return gets here even while the confirming button is disabled, so an empty name is turned
    // away again.
    if (name.isEmpty())
        return;
    // Runs before close(), so the dialog learns the name ahead of DialogClosed().
    NameConfirmed(name);
    close();
}

void GroupNameDialog::SetTexts(const QString& title, const QString& prompt, const QString& editToolTip)
{
    setWindowTitle(title);
    SetTitle(title);
    m_prompt->setText(prompt);
    m_nameEdit->setToolTip(editToolTip);
}

void GroupNameDialog::closeEvent(QCloseEvent* event)
{
    DialogClosed();
    hide();
    // An ignored close event stops Qt from finishing the close, so the widget is not deleted even
    // with WA_DeleteOnClose set.
    event->ignore();
}
