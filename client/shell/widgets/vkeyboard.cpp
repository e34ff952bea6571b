#include "client/shell/widgets/vkeyboard.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTime>

#include <utility>

VKeyboard::VKeyboard(QWidget* parent)
    : QWidget(parent)
    , m_seedSource([] { return quint32(QTime::currentTime().msec()); })
{
    m_group = new QButtonGroup(this);
    connect(m_group, &QButtonGroup::idClicked, this, &VKeyboard::slot_BtnClicked);
    for (int d = 0; d < 10; ++d) {
        AddKey(d);
        m_order.append(d);
    }
    BuildKeys();
}

QPushButton* VKeyboard::AddKey(int digit)
{
    auto* key = new QPushButton(this);
    key->setFixedSize(26, 20);
    key->setText(QStringLiteral("%1").arg(digit));
    m_group->addButton(key, digit);
    return key;
}

QPushButton* VKeyboard::Key(int digit) const
{
    return qobject_cast<QPushButton*>(m_group->button(digit));
}

void VKeyboard::SetSeedSource(SeedSource source)
{
    if (source)
        m_seedSource = std::move(source);
}

void VKeyboard::ShuffleOrder(QVector<int>& order, quint32 seed)
{
    // Sattolo's variant of Fisher-Yates: j < i always, which makes the
    // permutation one cycle through all positions.
    QRandomGenerator random(seed);
    for (qsizetype i = order.size() - 1; i >= 1; --i) {
        const qsizetype j = qsizetype(random.generate() % quint32(i));
        std::swap(order[i], order[j]);
    }
}

void VKeyboard::BuildKeys()
{
    if (QLayout* old = layout()) {
        // The keys live as long as the keyboard: take them out of the old
        // frame before it goes, or they would be deleted with it.
        for (QAbstractButton* key : m_group->buttons())
            key->setParent(this);
        delete old;
        delete m_frame;
        m_frame = nullptr;
    }

    ShuffleOrder(m_order, m_seedSource());

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    int k = 0;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 5; ++c)
            grid->addWidget(m_group->button(m_order[k++]), r, c);
    m_frame = new QGroupBox(this);
    m_frame->setLayout(grid);
    for (QAbstractButton* key : m_group->buttons())
        key->show();

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_frame);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addLayout(column);
    row->addStretch();
    setLayout(row);
    // Widgets added after the keyboard was shown stay hidden until shown.
    m_frame->show();
}

void VKeyboard::slot_BtnClicked(int id)
{
    emit signal_CertainBtnClicked(id);
}
