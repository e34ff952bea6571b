// Renders the contact tree with groups, online and offline friends, a
// service centre and a hovered row into a PNG, for a look at the real thing
// under Xvfb.
//
// With "--drag-check" it instead waits (up to 10 s) for a real pointer drag
// of 李四 onto "Colleagues", driven from outside (xdotool): it prints where
// to press and where to release, then "moved" and exits 0 once the contact
// landed there and the tree has settled.
#include "client/contacts/addnewgroupwidget.h"
#include "client/contacts/contactlistitem.h"
#include "client/contacts/modifygroupwidget.h"
#include "client/contacts/contacttreewidget.h"
#include "client/shell/pentagon.h"
#include "platform/wintext.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {
StructFriendInfo Friend(int unitId, const char* login, const char* nick, const char* intro = "")
{
    StructFriendInfo r;
    platform::ToWide(QString::fromUtf8(login), r.szLoginID, LOGIN_ID_LEN);
    platform::ToWide(QString::fromUtf8(nick), r.szNickName, NICKNAME_LEN);
    platform::ToWide(QString::fromUtf8(intro), r.szIntro, INTRO_LEN);
    r.globalID.nUnitType = 1;
    r.globalID.nClusterId = 1;
    r.globalID.nUnitID = unitId;
    return r;
}
} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/contacts.png");
    Pentagon::GetCurrentUser()->SetAccount(QStringLiteral("demo"));

    if (argc > 2 && QString::fromLocal8Bit(argv[2]) == QStringLiteral("--dialogs")) {
        // The two group dialogs side by side in one picture.
        AddNewGroupWidget add;
        add.ShowWindow();
        ModifyGroupWidget rename;
        rename.showWithName(QStringLiteral("Colleagues"));
        QTimer::singleShot(300, [&] {
            QPixmap both(520, 150);
            both.fill(Qt::white);
            QPainter p(&both);
            p.drawPixmap(0, 0, add.grab());
            p.drawPixmap(270, 0, rename.grab());
            p.end();
            const bool ok = both.save(out, "PNG");
            std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(out));
            app.exit(ok ? 0 : 1);
        });
        return app.exec();
    }

    ContactTreeWidget tree;
    tree.resize(260, 420);
    tree.addGroup(5, QStringLiteral("Colleagues"));
    tree.addGroup(6, QStringLiteral("Family"));
    tree.addContact(Friend(11, "zhangsan", "张三", "Out for lunch"), 0, false);
    tree.addContact(Friend(12, "lisi", "李四", "Call me after six, please"), 0, false);
    tree.addContact(Friend(13, "wang", "Wang Wei"), 0, false);
    tree.addContact(Friend(14, "emma", "Emma <b>bold?</b>", "a & b"), 5, false);
    tree.addContact(Friend(15, "tom", "Tom"), 5, false);
    tree.addContact(Friend(16, "mum", "Mum"), 6, false);
    tree.addServiceCenter(Friend(21, "help", "Help Desk", "24 hours"));
    tree.addVoiceTestContact();
    tree.onFriendStatusChanged(Friend(11, "", "").globalID, 3);
    tree.onFriendStatusChanged(Friend(13, "", "").globalID, 2);
    tree.onFriendStatusChanged(Friend(14, "", "").globalID, 4);
    tree.setCurrentItem(nullptr);
    tree.refreshExpansion(false);
    tree.move(0, 0);
    tree.show();

    if (argc > 2 && QString::fromLocal8Bit(argv[2]) == QStringLiteral("--drag-check")) {
        QTimer::singleShot(300, [&] {
            const QPoint from = tree.viewport()->mapToGlobal(tree.visualItemRect(tree.personRow(12)).center());
            const QPoint to = tree.viewport()->mapToGlobal(tree.visualItemRect(tree.groupRow(5)).center());
            std::printf("press %d %d\nrelease %d %d\n", from.x(), from.y(), to.x(), to.y());
            std::fflush(stdout);
        });
        auto* poll = new QTimer(&app);
        QObject::connect(poll, &QTimer::timeout, [&] {
            if (tree.personRow(12) && tree.personRow(12)->parent() == tree.groupRow(5)) {
                poll->stop();
                QTimer::singleShot(500, [&] {
                    tree.grab().save(out, "PNG");
                    std::printf("moved\n");
                    app.exit(0);
                });
            }
        });
        poll->start(50);
        QTimer::singleShot(10000, [&] {
            std::printf("not moved\n");
            app.exit(1);
        });
        return app.exec();
    }

    QTimer::singleShot(300, [&] {
        // Close "Family" with a click on its row, as the user would.
        const QPoint family = tree.visualItemRect(tree.groupRow(6)).center();
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, family);
        // Hover the second online row, as the pointer would.
        if (ContactListItem* row = tree.rowWidget(12)) {
            QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
            QCoreApplication::sendEvent(row, &enter);
        }
        QTimer::singleShot(200, [&] {
            const QPixmap shot = tree.grab();
            bool ok = shot.save(out, "PNG");
            // A three-times enlargement of the top, to judge the pictures.
            QString zoomed = out;
            zoomed.replace(QStringLiteral(".png"), QStringLiteral("-zoom.png"));
            ok = shot.copy(0, 0, 260, 110).scaled(780, 330).save(zoomed, "PNG") && ok;
            std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(out));
            app.exit(ok ? 0 : 1);
        });
    });
    return app.exec();
}
