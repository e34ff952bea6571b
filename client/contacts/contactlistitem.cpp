/*
 * Shows one contact as a row and turns mouse input on it into signals and a drag. The constructor
 * keeps the record and sets up only the tool tip and an empty layout; BuildParts makes the labels
 * and buttons at the first show, paint, hover or drag. Until then the setters store what they are
 * given, and they touch a label only where one exists. StartDrag runs inside the mouse press and
 * works with event(), which holds back a deferred deletion while the drag lasts. ApplyState picks
 * what the icon place shows from two stored values, the presence state and the waiting flag.
 */
#include "client/contacts/contactlistitem.h"

#include "interfaces/reservedunitids.h"
#include "client/shell/widgets/abstractbtn.h"
#include "client/shell/widgets/noresponseclickedlabel.h"
#include "client/shell/pentagon.h"
#include "platform/wintext.h"

#include <QDataStream>
#include <QDrag>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSpacerItem>
#include <QTextDocument>

const char* const ContactListItem::MimeType = "widget/contact_item_widget";

namespace {
const QColor kHoverColour(219, 243, 251);
const QColor kPressedColour(197, 231, 246);
const int kToolTipLine = 15;

// One runner serves all rows. It is built on first use and starts empty, which StartDrag takes as
// the sign to call QDrag::exec.
ContactListItem::DragRunner& Runner()
{
    static ContactListItem::DragRunner runner;
    return runner;
}

QString Picture(const QString& name)
{
    return QStringLiteral(":/MainFrame/Resources/") + name;
}
} // namespace

ContactListItem::ContactListItem(const StructFriendInfo& info, QWidget* parent)
    : QWidget(parent)
    , m_info(info)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    setFixedHeight(25);
    setMouseTracking(true);
    // Kept although there is no name label yet: BuildParts passes it to ApplyTexts once the label
    // exists.
    m_displayMode = StoredDisplayMode();
    ApplyToolTip();
}

// m_stateLabel marks the parts as made: it is set first, and a later call returns at once. The
// other part pointers are null until then, so code that uses them must call this first or test a
// label, as ApplyTexts and ApplyState do.
void ContactListItem::BuildParts()
{
    if (m_stateLabel)
        return;
    m_stateLabel = new NoResponseClickedLabel(this);
    m_stateLabel->setFixedSize(16, 16);
    m_nameLabel = new NoResponseClickedLabel(this);
    m_nameLabel->setTextFormat(Qt::PlainText);
    // The row's buttons take their room from the name, which is elided
    // then rather than drawn under them.
    m_nameLabel->SetElideMode(Qt::ElideRight);
    m_introLabel = new NoResponseClickedLabel(this);
    m_introLabel->setTextFormat(Qt::RichText);
    // A long introduction never pushes the buttons out of the row.
    m_introLabel->setMinimumWidth(1);
    m_chatBtn = MakeButton(QStringLiteral("chat"));
    m_callBtn = MakeButton(QStringLiteral("call"));
    m_cellphoneBtn = MakeButton(QStringLiteral("cellphone"));
    m_fixedphoneBtn = MakeButton(QStringLiteral("fixedphone"));
    connect(m_chatBtn, &AbstractBtn::MouseReleased, this, &ContactListItem::slot_Chat);
    connect(m_callBtn, &AbstractBtn::MouseReleased, this, &ContactListItem::slot_Call);
    connect(m_cellphoneBtn, &AbstractBtn::MouseReleased, this, &ContactListItem::slot_CallCellPhone);
    connect(m_fixedphoneBtn, &AbstractBtn::MouseReleased, this, &ContactListItem::slot_FixedPhone);

    // The cast relies on the constructor having installed a QHBoxLayout; another layout class
    // there would break it.
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->addItem(new QSpacerItem(10, 1, QSizePolicy::Fixed, QSizePolicy::Minimum));
    row->addWidget(m_stateLabel);
    row->addWidget(m_nameLabel);
    row->addItem(new QSpacerItem(10, 1, QSizePolicy::Fixed, QSizePolicy::Minimum));
    row->addWidget(m_introLabel);
    // Takes up the spare width, which keeps the buttons at the right edge.
    row->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(m_chatBtn);
    row->addWidget(m_callBtn);
    row->addWidget(m_cellphoneBtn);
    row->addWidget(m_fixedphoneBtn);
    row->addItem(new QSpacerItem(10, 1, QSizePolicy::Fixed, QSizePolicy::Minimum));

    // These three calls need the labels and buttons made above. They bring in what was set while
    // the row had no parts: name mode, record, presence, waiting flag and language.
    ApplyTexts(m_displayMode);
    ApplyState();
    retranslateUi();
    // An explicit hide keeps the buttons hidden when the row itself is shown; enterEvent brings
    // them out.
    for (AbstractBtn* b : {m_chatBtn, m_callBtn, m_cellphoneBtn, m_fixedphoneBtn})
        b->hide();
    // Parts made while the row is shown show only when told to.
    for (QWidget* part : {m_stateLabel, m_nameLabel, m_introLabel})
        part->show();
    // Places the parts now rather than at the next layout request, so the paint or grab() that
    // caused the build finds them in position.
    row->activate();
}

// A row with deferred parts passes through here without them; event() then makes them at the first
// paint if nothing asked for them earlier.
void ContactListItem::showEvent(QShowEvent* event)
{
    if (!m_deferParts)
        BuildParts();
    QWidget::showEvent(event);
}

ContactListItem::~ContactListItem() = default;

// The stem gives the object name and the three picture names: "chat" leads to "chatBtn" and to
// "chat_16x16_norm.png" with its hover and pressed partners. The pictures must exist under these
// names.
AbstractBtn* ContactListItem::MakeButton(const QString& stem)
{
    auto* button = new AbstractBtn(this);
    button->setObjectName(stem + QStringLiteral("Btn"));
    button->setFixedSize(16, 16);
    button->SetNormalPixmap(Picture(stem + QStringLiteral("_16x16_norm.png")));
    button->SetHoverPixmap(Picture(stem + QStringLiteral("_16x16_hover.png")));
    button->SetPressPixmap(Picture(stem + QStringLiteral("_16x16_pressed.png")));
    return button;
}

QString ContactListItem::StateIcon(int state)
{
    switch (state) {
    case 1: return Picture(QStringLiteral("state_offline.png"));
    case 2: return Picture(QStringLiteral("state_busy.png"));
    case 3: return Picture(QStringLiteral("state_online.png"));
    case 4: return Picture(QStringLiteral("state_leave.png"));
    default: return QString();
    }
}

QString ContactListItem::IntroToolTip(const QString& intro)
{
    QString tip = intro;
    const qsizetype n = intro.size();
    // Rounds up, so 15 characters give 1 and no break. Each break lands at a multiple of 15 in the
    // text that already holds the earlier ones: 31 characters give k = 3, breaks at 15 and 30, and
    // lines of 15, 14 and 2. An empty text gives 0 and stays empty.
    const qsizetype k = (n + kToolTipLine - 1) / kToolTipLine;
    for (qsizetype i = 1; i < k; ++i)
        tip.insert(kToolTipLine * i, QLatin1Char('\n'));
    return tip;
}

QString ContactListItem::NameText(const StructFriendInfo& info, int mode)
{
    const QString nick = platform::FromWide(info.szNickName, NICKNAME_LEN);
    const QString login = platform::FromWide(info.szLoginID, LOGIN_ID_LEN);
    switch (mode) {
    case 0: return nick;
    case 1: return login;
    // Both values go into one arg() call, which fills the places in a single pass: a nickname that
    // itself contains "%2" is left as typed.
    case 2: return QStringLiteral("%1(%2)").arg(nick, login);
    default: return QString();
    }
}

// The setting is kept per account. A missing value or one that is no number turns into 0, the
// nickname mode.
int ContactListItem::StoredDisplayMode()
{
    const QString account = Pentagon::GetCurrentUser()->GetAccount();
    return Pentagon::GetGlobalSettings()
        ->GetValue(QStringLiteral("%1/%2").arg(account, QStringLiteral("DisplayMode")))
        .toInt();
}

void ContactListItem::ApplyTexts(int mode)
{
    SetDisplayMode(mode);
    if (!m_introLabel)
        return;
    const QString intro = platform::FromWide(m_info.szIntro, INTRO_LEN);
    // The label renders rich text for the sake of the grey colour, so the peer's text must be
    // escaped before it is put between the tags.
    m_introLabel->setText(QStringLiteral("<font color=gray>%1</font>").arg(intro.toHtmlEscaped()));
}

void ContactListItem::ApplyToolTip()
{
    // A tool tip that looks like markup would be rendered as such: give it
    // as escaped rich text then, so it still reads as typed.
    const QString tip = IntroToolTip(platform::FromWide(m_info.szIntro, INTRO_LEN));
    setToolTip(Qt::mightBeRichText(tip) ? Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal) : tip);
}

// The tool tip belongs to the row itself and is renewed even without parts. The name goes back to
// the stored display mode, whatever SetDisplayMode was last given.
void ContactListItem::SetFriendInfo(const StructFriendInfo& info)
{
    m_info = info;
    ApplyToolTip();
    ApplyTexts(StoredDisplayMode());
}

void ContactListItem::GetFriendInfo(StructFriendInfo* out) const
{
    if (out)
        *out = m_info;
}

void ContactListItem::SetState(int state)
{
    const QString icon = StateIcon(state);
    if (icon.isEmpty())
        return;
    // Remembered even when nothing is drawn: while a message waits the contact's picture keeps its
    // place, and ApplyState puts this state's icon back once the flag is cleared.
    m_state = state;
    if (!m_messageWaiting && m_stateLabel)
        m_stateLabel->setPixmap(QPixmap(icon));
}

void ContactListItem::ApplyState()
{
    if (!m_stateLabel)
        return;
    QFont font = m_nameLabel->font();
    font.setBold(m_messageWaiting);
    m_nameLabel->setFont(font);
    if (m_messageWaiting) {
        const QPixmap picture(Picture(QStringLiteral("avatar/32x32/default_small_%1.png").arg(m_info.nPictureIndex)));
        m_stateLabel->setPixmap(picture.scaled(m_stateLabel->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        m_stateLabel->setToolTip(tr("New message"));
    } else {
        m_stateLabel->setPixmap(QPixmap(StateIcon(m_state)));
        m_stateLabel->setToolTip(QString());
    }
}

void ContactListItem::SetMessageWaiting(bool waiting)
{
    if (waiting == m_messageWaiting)
        return;
    m_messageWaiting = waiting;
    ApplyState();
}

void ContactListItem::SetDisplayMode(int mode)
{
    // A null text stands for an unknown mode, and both the mode and the shown name then stay. A
    // known mode is stored even before the label exists.
    const QString text = NameText(m_info, mode);
    if (text.isNull())
        return;
    m_displayMode = mode;
    if (m_nameLabel)
        m_nameLabel->setText(text);
}

void ContactListItem::SetButtonMode(int mode) { m_buttonMode = mode; }

// Reading a label's text goes through Parts(), which builds the parts if the row has none yet.
QString ContactListItem::NameLabelText() const { return Parts().m_nameLabel->text(); }
QString ContactListItem::IntroLabelText() const { return Parts().m_introLabel->text(); }

void ContactListItem::retranslateUi()
{
    // Nothing is lost by returning here, as BuildParts calls this again when the buttons exist.
    if (!m_stateLabel)
        return;
    if (m_messageWaiting)
        m_stateLabel->setToolTip(tr("New message"));
    m_chatBtn->setToolTip(tr("Start Chat"));
    m_callBtn->setToolTip(tr("Start Call"));
    m_cellphoneBtn->setToolTip(tr("Call Cellphone"));
    m_fixedphoneBtn->setToolTip(tr("Call Fixed phone"));
}

// Reacts to the release of the left button alone; the other three slots follow the same rule, each
// with its own signal.
void ContactListItem::slot_Call(QMouseEvent* event)
{
    if (event && event->button() == Qt::LeftButton)
        emit signal_StartCall(m_info);
}

void ContactListItem::slot_Chat(QMouseEvent* event)
{
    if (event && event->button() == Qt::LeftButton)
        emit signal_StartChat(m_info);
}

void ContactListItem::slot_CallCellPhone(QMouseEvent* event)
{
    if (event && event->button() == Qt::LeftButton)
        emit signal_StartCallCellphone(m_info);
}

void ContactListItem::slot_FixedPhone(QMouseEvent* event)
{
    if (event && event->button() == Qt::LeftButton)
        emit signal_StartCallFixedphone(m_info);
}

void ContactListItem::SetDragRunner(DragRunner runner) { Runner() = std::move(runner); }

// QDataStream writes big-endian by default, so unit id 258 becomes the bytes 0, 0, 1, 2. The
// caller owns the returned object until it hands it to a QDrag.
QMimeData* ContactListItem::CreateDragData(int unitId)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(unitId);
    auto* data = new QMimeData;
    data->setData(QLatin1String(MimeType), bytes);
    return data;
}

// On failure the target of unitId is left untouched. A null unitId is allowed and makes this a
// plain test of the data.
bool ContactListItem::ReadDragData(const QMimeData* data, int* unitId)
{
    if (!data || !data->hasFormat(QLatin1String(MimeType)))
        return false;
    const QByteArray bytes = data->data(QLatin1String(MimeType));
    if (bytes.size() < 4)
        return false;
    QDataStream in(bytes);
    qint32 id = 0;
    in >> id;
    if (in.status() != QDataStream::Ok)
        return false;
    if (unitId)
        *unitId = id;
    return true;
}

bool ContactListItem::event(QEvent* event)
{
    // Drawn (shown on screen or grabbed into a picture): with its parts.
    if (event->type() == QEvent::Paint)
        BuildParts();
    // The list that showed this row may drop it while the row's own drag
    // runs; the drag still uses the row, so its deletion waits for the end.
    if (event->type() == QEvent::DeferredDelete && m_dragging) {
        m_deleteAfterDrag = true;
        return true;
    }
    return QWidget::event(event);
}

void ContactListItem::StartDrag(const QPoint& hotSpot)
{
    BuildParts();
    auto* drag = new QDrag(this);
    drag->setMimeData(CreateDragData(m_info.globalID.nUnitID));
    // The drag picture is the row as it looks now, which is why the parts had to be built first.
    drag->setPixmap(grab());
    drag->setHotSpot(hotSpot);

    // The drag processes events, and the row can be destroyed outright meanwhile. Its child, the
    // drag object, would go with it, so neither may be used when this pointer has become null.
    QPointer<ContactListItem> self(this);
    m_dragging = true;
    // Returns only when the drag is over. Both copy and move are offered, with copy as the
    // default.
    const Qt::DropAction action = Runner() ? Runner()(drag) : drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    if (!self)
        return;
    m_dragging = false;
    // The drag is a child of the row and would otherwise stay as long as the row does.
    drag->deleteLater();
    if (action == Qt::MoveAction)
        close();
    // The held deletion, now that nothing uses the row any more. A second
    // deleteLater() after a swallowed one may be dropped by Qt: delete from
    // a queued call instead.
    if (m_deleteAfterDrag)
        QMetaObject::invokeMethod(this, [this] { delete this; }, Qt::QueuedConnection);
}

void ContactListItem::mousePressEvent(QMouseEvent* event)
{
    // Set before the drag so that the grabbed picture of a hovered row has the pressed colour. It
    // is cleared in leaveEvent.
    m_pressed = true;
    if (event->button() == Qt::LeftButton) {
        QPointer<ContactListItem> self(this);
        StartDrag(event->position().toPoint());
        if (!self)
            return;
    }
    update();
    event->ignore();
}

void ContactListItem::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    BuildParts();
    // The default mode of -1 matches neither reserved id and so shows all four buttons. Buttons
    // are only shown here, never hidden; the mode can change between hovers because leaveEvent
    // hides all four.
    if (m_buttonMode == reservedunitids::VOICE_TEST_UNIT_ID) {
        m_callBtn->show();
    } else if (m_buttonMode == reservedunitids::PHONE_NUMBER_UNIT_ID) {
        m_callBtn->show();
        m_chatBtn->show();
    } else {
        for (AbstractBtn* b : {m_chatBtn, m_callBtn, m_cellphoneBtn, m_fixedphoneBtn})
            b->show();
    }
    // The buttons take the introduction's place, so the name keeps its room.
    m_introLabel->hide();
    update();
    event->ignore();
}

void ContactListItem::leaveEvent(QEvent* event)
{
    m_hovered = false;
    m_pressed = false;
    // The pointers below must be set even if the row is left without having built its parts.
    BuildParts();
    for (AbstractBtn* b : {m_chatBtn, m_callBtn, m_cellphoneBtn, m_fixedphoneBtn})
        b->hide();
    m_introLabel->show();
    update();
    event->ignore();
}

// Fills only the background; the labels and buttons are child widgets and paint themselves above
// it. A press without hover shows no colour.
void ContactListItem::paintEvent(QPaintEvent* event)
{
    if (m_hovered) {
        QPainter painter(this);
        painter.fillRect(rect(), kHoverColour);
        if (m_pressed)
            painter.fillRect(rect(), kPressedColour);
    }
    event->ignore();
}

void ContactListItem::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}
