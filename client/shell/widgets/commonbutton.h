// The client's standard push button: picture backgrounds and blue borders
// from a style sheet; Return and Enter click it and still reach the parent.
#pragma once

#include <QPushButton>

class CommonButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CommonButton(QWidget* parent = nullptr);

    static QString DefaultStyleSheet();
    void SetStyleSheetText(const QString& styleSheet);
    // true: dragging over a checkable button does not check it.
    void SetFlag(bool noCheckOnDrag);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QString m_styleSheet;
    bool m_noCheckOnDrag = false;
};
