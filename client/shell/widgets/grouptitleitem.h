// 20-pixel band with a title on a light blue gradient that heads a group of
// entries (the portal-link tiles).
#pragma once

#include <QWidget>

class QLabel;

class GroupTitleItem : public QWidget
{
    Q_OBJECT
public:
    explicit GroupTitleItem(QWidget* parent = nullptr);

    void SetTitle(const QString& title);
    // The name some callers know it by.
    void setText(const QString& title) { SetTitle(title); }
    void SetTitleFont(const QFont& font);
    QLabel* TitleLabel() const { return m_titleLabel; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateBackground();

    QLabel* m_titleLabel = nullptr;
};
