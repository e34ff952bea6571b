/*
 * Styles a push button from one replaceable sheet and adds its own handling of Return, Enter and
 * mouse moves over a checkable button.
 */
#include "client/shell/widgets/commonbutton.h"

#include <QKeyEvent>
#include <QMouseEvent>

CommonButton::CommonButton(QWidget* parent)
    : QPushButton(parent)
    , m_styleSheet(DefaultStyleSheet())
{
    setStyleSheet(m_styleSheet);
}

// Hover, pressed and disabled rules are equally specific, so the later one wins: pressed must
// follow hover, or the pressed picture would not show under the pointer.
QString CommonButton::DefaultStyleSheet()
{
    return QStringLiteral(
        "QPushButton{color: white;"
        "background-image: url(:/MainFrame/Resources/normalMid.png);"
        "background-position: left;background-repeat: repeat-xy;background-clip: padding;"
        "border: 1px solid rgb(0,132,251);border-radius: 3px;"
        "min-width: 65px;min-height: 18px;}"
        "QPushButton:hover{background-image: url(:/MainFrame/Resources/hoverMid.png);"
        "background-position: left;background-repeat: repeat-xy;background-clip: padding;"
        "border: 1px solid rgb(0,132,251);}"
        "QPushButton:pressed{background-image: url(:/MainFrame/Resources/pressMid.png);"
        "background-position: left;background-repeat: repeat-xy;background-clip: padding;"
        "border: 1px solid rgb(0,132,251);}"
        "QPushButton:focus{outline:none;border: 2px solid rgb(0,132,251);}"
        "QPushButton:checked{border: 1px solid rgb(0,82,151);}"
        "QPushButton:disabled{background-image: url(:/MainFrame/Resources/disableMid.png);"
        "background-position: left;background-repeat: repeat-xy;background-clip: padding;"
        "border: 1px solid rgb(128,128,128);}");
}

// Replaces the whole sheet, so the default rules for states the new text does not mention are
// gone.
void CommonButton::SetStyleSheetText(const QString& styleSheet)
{
    m_styleSheet = styleSheet;
    setStyleSheet(m_styleSheet);
}

void CommonButton::SetFlag(bool noCheckOnDrag)
{
    m_noCheckOnDrag = noCheckOnDrag;
}

void CommonButton::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Emitted directly, not through click(): there is no pressed or released signal, a
        // checkable button keeps its state, and the argument is true whatever that state is.
        // Ignoring the event then passes the key on to the parent.
        emit clicked(true);
        event->ignore();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void CommonButton::mouseMoveEvent(QMouseEvent* event)
{
    // Without mouse tracking, moves arrive only while a mouse button is held, so this checks the
    // button during a drag.
    if (isCheckable() && !m_noCheckOnDrag)
        setChecked(true);
    event->accept();
}
