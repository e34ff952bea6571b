// Line edit with up to two icon buttons inside its frame, one at each end;
// the text is padded so it never runs under them.
#pragma once

#include <QLineEdit>

class LineEditButton;

class IconLineEdit : public QLineEdit
{
public:
    explicit IconLineEdit(QWidget* parent = nullptr);

    LineEditButton* SetLeftIcon(const QIcon& icon);
    LineEditButton* SetRightIcon(const QIcon& icon);
    LineEditButton* LeftButton() const { return m_leftButton; }
    LineEditButton* RightButton() const { return m_rightButton; }

    void UpdateStyleSheet();
    void PlaceButtons();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    LineEditButton* MakeButton(const QIcon& icon);

    LineEditButton* m_leftButton = nullptr;
    LineEditButton* m_rightButton = nullptr;
};
