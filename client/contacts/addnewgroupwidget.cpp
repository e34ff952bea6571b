#include "client/contacts/addnewgroupwidget.h"

#include "client/shell/widgets/clearlineedit.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/separator.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace {
const int kMaxNameLength = 16;

void WhiteText(QWidget* w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    w->setPalette(pal);
}
} // namespace

AddNewGroupWidget::AddNewGroupWidget(QWidget* parent)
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
    m_separator = new Separator(this);
    m_addBtn = new CommonButton(this);
    m_addBtn->setObjectName(QStringLiteral("addButton"));
    m_addBtn->setFixedHeight(20);
    WhiteText(m_addBtn);
    m_addBtn->setEnabled(false);

    connect(m_nameEdit, &QLineEdit::textChanged, this, &AddNewGroupWidget::slot_NameEditTextChanged);
    connect(m_nameEdit, &QLineEdit::returnPressed, this, &AddNewGroupWidget::slot_AddNewGroup);
    connect(m_addBtn, &QPushButton::clicked, this, &AddNewGroupWidget::slot_AddNewGroup);

    QGridLayout* grid = GetGridLayout();
    grid->addWidget(m_prompt, 1, 0);
    grid->addWidget(m_nameEdit, 2, 0);
    grid->addWidget(m_separator, 3, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_addBtn);
    buttons->addStretch();
    grid->addLayout(buttons, 4, 0);
    LayoutTitleBar();

    retranslateUi();
    setWindowOpacity(0.9);
    setFixedSize(250, 150);
    m_nameEdit->setFocus();
}

void AddNewGroupWidget::ShowWindow()
{
    MoveToScreenCenter(250, 350);
    m_nameEdit->clear();
    show();
    m_nameEdit->setFocus();
}

void AddNewGroupWidget::slot_NameEditTextChanged()
{
    m_addBtn->setEnabled(!m_nameEdit->text().isEmpty());
}

void AddNewGroupWidget::slot_AddNewGroup()
{
    const QString name = m_nameEdit->text();
    if (name.isEmpty())
        return;
    emit signal_CreateNewGroup(name);
    close();
}

void AddNewGroupWidget::closeEvent(QCloseEvent* event)
{
    emit signal_CreateNewGroupDlgClose();
    hide();
    event->ignore();
}

void AddNewGroupWidget::retranslateUi()
{
    setWindowTitle(tr("Add New Group"));
    SetTitle(tr("Add New Group"));
    m_prompt->setText(tr("Please input the name of the new group."));
    m_addBtn->setText(QStringLiteral("    %1    ").arg(tr("Add")));
    m_nameEdit->setToolTip(tr("Input the name of the new group in the edit and click OK button."));
}
