// On-screen keyboard of the ten digit keys in two rows of five. Every rebuild
// moves every digit to a different place, so the positions of the clicks do
// not give the digits away. A key reports its digit wherever it sits.
#pragma once

#include <QVector>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QGroupBox;
class QPushButton;

class VKeyboard : public QWidget
{
    Q_OBJECT
public:
    // Seed of each shuffle; by default the millisecond of the time of day.
    using SeedSource = std::function<quint32()>;

    explicit VKeyboard(QWidget* parent = nullptr);

    void BuildKeys();
    void SetSeedSource(SeedSource source);

    // Applies one cyclic shuffle to `order`: afterwards no position holds
    // the digit it held before.
    static void ShuffleOrder(QVector<int>& order, quint32 seed);

    QVector<int> KeyOrder() const { return m_order; }
    QPushButton* Key(int digit) const;
    QGroupBox* Frame() const { return m_frame; }

signals:
    void signal_CertainBtnClicked(int digit);

private slots:
    void slot_BtnClicked(int id);

private:
    QPushButton* AddKey(int digit);

    QButtonGroup* m_group = nullptr;
    QGroupBox* m_frame = nullptr;
    QVector<int> m_order;
    SeedSource m_seedSource;
};
