// Line edit with a grey hint while it is empty and unfocused, and a clear
// button while it holds real text. The first setText after construction or
// after languageChanged sets the hint.
#pragma once

#include "client/shell/widgets/iconlineedit.h"

#include <QPalette>

class ToolTipLineEdit : public IconLineEdit
{
    Q_OBJECT
public:
    explicit ToolTipLineEdit(QWidget* parent = nullptr);

    QString EnteredText() const;
    bool IsEditing() const { return m_editing; }
    QString Hint() const { return m_hint; }

public slots:
    void setText(const QString& text);
    void languageChanged();

private slots:
    void updateRightButton();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ShowHint();
    void ClearHint();

    bool m_editing = false;
    bool m_hintSet = false;
    QString m_hint;
    QPalette m_normalPalette;
    QPalette m_hintPalette;
};
