// A window whose layout needed more room for a while gets its size back.
#include "client/shell/widgets/transientgrowth.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A window with a fixed-height body and a panel that can be shown below it.
struct PanelWindow
{
    QWidget window;
    QWidget* panel = nullptr;

    explicit PanelWindow(bool keepSize)
    {
        auto* layout = new QVBoxLayout(&window);
        auto* body = new QLabel(QStringLiteral("body"), &window);
        body->setFixedHeight(560);
        panel = new QLabel(QStringLiteral("panel"), &window);
        panel->setFixedHeight(100);
        panel->hide();
        layout->addWidget(body);
        layout->addWidget(panel);
        if (keepSize)
            new TransientGrowth(&window);
        window.resize(250, 600);
        window.show();
        Settle();
    }
    void Settle() { QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); }
    void Toggle(bool shown)
    {
        panel->setVisible(shown);
        Settle();
    }
};

} // namespace

TEST(TransientGrowth, TheWindowGrowsForAPanelAndShrinksBackWhenItHides)
{
    PanelWindow w(true);
    ASSERT_EQ(w.window.size(), QSize(250, 600));
    for (int round = 0; round < 2; ++round) {
        w.Toggle(true);
        EXPECT_GT(w.window.height(), 600) << "the layout grows it to show the panel";
        EXPECT_EQ(w.window.height(), w.window.minimumHeight());
        w.Toggle(false);
        EXPECT_EQ(w.window.size(), QSize(250, 600)) << round;
    }
}

TEST(TransientGrowth, ASizeTheUserChoseIsKept)
{
    PanelWindow w(true);
    // Made taller than the panel needs: no growth to undo.
    w.window.resize(250, 800);
    w.Toggle(true);
    w.Toggle(false);
    EXPECT_EQ(w.window.size(), QSize(250, 800));

    // Grown by the panel, then resized by the user while it shows.
    w.window.resize(250, 600);
    w.Toggle(true);
    w.window.resize(300, w.window.height() + 20);
    const QSize chosen = w.window.size();
    w.Toggle(false);
    EXPECT_EQ(w.window.size(), chosen);
}

TEST(TransientGrowth, WithoutItTheWindowStaysGrown)
{
    // What the class is for: Qt grows a window for its layout but never
    // shrinks it back by itself.
    PanelWindow w(false);
    w.Toggle(true);
    const int grown = w.window.height();
    w.Toggle(false);
    EXPECT_EQ(w.window.height(), grown);
}
