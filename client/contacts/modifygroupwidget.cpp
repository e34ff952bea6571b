#include "client/contacts/modifygroupwidget.h"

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
    pal.setColor(QPalette::WindowText, QColor(255, 255, 255));
    w->setPalette(pal);
}
} // namespace

ModifyGroupWidget::ModifyGroupWidget(QWidget* parent)
    : PictureBkWndModel(parent)
{
    SetWindowStyle(1);
    setWindowModality(Qt::ApplicationModal);

    m_prompt = new QLabel(this);
    // Default (dark) text: white would vanish on the light window background.
    m_prompt->setWordWrap(true);
    nameEdit = new ClearLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("nameEdit"));
    nameEdit->setMaxLength(kMaxNameLength);
    m_modifyBtn = new CommonButton(this);
    m_modifyBtn->setObjectName(QStringLiteral("modifyButton"));
    m_modifyBtn->setFixedHeight(20);
    m_cancelBtn = new CommonButton(this);
    m_cancelBtn->setObjectName(QStringLiteral("cancelButton"));
    m_cancelBtn->setFixedHeight(20);
    m_separator = new Separator(this);
    WhiteText(m_modifyBtn);
    WhiteText(m_cancelBtn);
    m_modifyBtn->setEnabled(false);

    connect(nameEdit, &QLineEdit::textChanged, this, &ModifyGroupWidget::slot_NameEditTextChanged);
    connect(nameEdit, &QLineEdit::returnPressed, this, &ModifyGroupWidget::slot_RenameGroup);
    connect(m_modifyBtn, &QPushButton::clicked, this, &ModifyGroupWidget::slot_RenameGroup);
    connect(m_cancelBtn, &QPushButton::clicked, this, &QWidget::close);

    QGridLayout* grid = GetGridLayout();
    grid->addWidget(m_prompt, 1, 0);
    grid->addWidget(nameEdit, 2, 0);
    grid->addWidget(m_separator, 3, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_modifyBtn);
    buttons->addItem(new QSpacerItem(10, 1, QSizePolicy::Fixed, QSizePolicy::Fixed));
    buttons->addWidget(m_cancelBtn);
    buttons->addStretch();
    grid->addLayout(buttons, 4, 0);
    LayoutTitleBar();

    retranslateUi();
    setWindowOpacity(0.9);
    setFixedSize(250, 150);
    nameEdit->setFocus();
}

void ModifyGroupWidget::showWithName(const QString& name)
{
    MoveToScreenCenter(250, 350);
    nameEdit->setText(name);
    nameEdit->selectAll();
    show();
    nameEdit->setFocus();
}

void ModifyGroupWidget::slot_NameEditTextChanged()
{
    m_modifyBtn->setEnabled(!nameEdit->text().isEmpty());
}

void ModifyGroupWidget::slot_RenameGroup()
{
    const QString name = nameEdit->text();
    if (name.isEmpty())
        return;
    emit signal_RenameGroup(name);
    close();
}

void ModifyGroupWidget::closeEvent(QCloseEvent* event)
{
    emit signal_RenameGroupDlgClose();
    hide();
    event->ignore();
}

void ModifyGroupWidget::retranslateUi()
{
    setWindowTitle(tr("Rename Group"));
    SetTitle(tr("Rename Group"));
    m_prompt->setText(tr("Please input the new name of the group."));
    m_modifyBtn->setText(QStringLiteral("    %1    ").arg(tr("Modify")));
    m_cancelBtn->setText(QStringLiteral("    %1    ").arg(tr("Cancel")));
    nameEdit->setToolTip(tr("Input the new name of the group in the edit and click Modify button."));
}
