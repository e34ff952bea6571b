/*
 * Checks the picture that shows a code and the dialog that asks the user to type it. The dialog
 * tests drive it through its slots: resetAndShow starts a round, the picture's current code tells
 * the test what to type, and signal_Unlock reports success. The last test measures pixels and
 * colours instead, to make sure that the instruction can be read.
 */
#include "client/shell/widgets/clearlineedit.h"
#include "client/bridge/verificationpicture.h"
#include "client/bridge/visualvalidation.h"

#include <QHash>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
// Swaps the case of each letter. Digits have no case and come back unchanged.
QString InvertCase(const QString& text)
{
    QString out;
    for (const QChar c : text)
        out += c.isUpper() ? c.toLower() : c.toUpper();
    return out;
}
// Lightness of a colour as the eye weighs it, 0 to 255.
int Luma(QRgb c)
{
    return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000;
}
} // namespace

TEST(VerificationPicture, CodesAreSixCharactersOfThePool)
{
    VerificationPicture picture;
    EXPECT_EQ(picture.characterPool().size(), 62);
    // Codes are drawn anew each time, so many rounds are needed to notice a wrong character that
    // turns up rarely.
    for (int i = 0; i < 50; ++i) {
        picture.changeCode();
        ASSERT_EQ(picture.code().size(), VerificationPicture::CODE_LENGTH);
        for (const QChar c : picture.code())
            EXPECT_TRUE(picture.characterPool().contains(QString(c))) << picture.code().toStdString();
    }
}

TEST(VerificationPicture, PaintsOffscreen)
{
    VerificationPicture picture;
    picture.resize(240, 50);
    // A fixed seed makes each run paint the same picture.
    picture.SetPaintSeed(7);
    QImage image(picture.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    picture.render(&image);
    // Something other than the white ground was drawn.
    bool drawn = false;
    for (int y = 0; y < image.height() && !drawn; ++y)
        for (int x = 0; x < image.width() && !drawn; ++x)
            drawn = image.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_TRUE(drawn);
}

TEST(VisualValidation, CodeWithInvertedCaseUnlocks)
{
    VisualValidation dialog;
    dialog.resetAndShow();
    QSignalSpy unlock(&dialog, SIGNAL(signal_Unlock()));
    // The typed text differs from the code in the case of each letter, so unlocking shows that the
    // comparison ignores case.
    dialog.input()->setText(InvertCase(dialog.picture()->code()));
    dialog.slot_Verification();
    EXPECT_EQ(unlock.count(), 1);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(VisualValidation, EmptyWrongAndSwitchedCodes)
{
    VisualValidation dialog;
    dialog.resetAndShow();
    QSignalSpy unlock(&dialog, SIGNAL(signal_Unlock()));

    // Empty: nothing at all.
    dialog.slot_OkBtnClicked(nullptr);
    EXPECT_TRUE(dialog.errorLabel()->isHidden());
    EXPECT_EQ(unlock.count(), 0);

    // Wrong: the error text, the same code and input.
    const QString code = dialog.picture()->code();
    // As long as a real code, so it is refused for its characters and not for its length.
    dialog.input()->setText(QStringLiteral("??????"));
    dialog.slot_Verification();
    EXPECT_FALSE(dialog.errorLabel()->isHidden());
    EXPECT_EQ(dialog.picture()->code(), code);
    EXPECT_EQ(dialog.input()->text(), QStringLiteral("??????"));
    EXPECT_TRUE(dialog.isVisible());

    // A fresh start hides the error and clears the input.
    dialog.resetAndShow();
    EXPECT_TRUE(dialog.errorLabel()->isHidden());
    EXPECT_TRUE(dialog.input()->text().isEmpty());

    // Switching the picture retires the old code (retry until it differs).
    QString old = dialog.picture()->code();
    // A new draw could repeat the old code by chance, so up to five are tried; the assertion below
    // stops the test if all of them were equal.
    for (int i = 0; i < 5 && dialog.picture()->code() == old; ++i)
        dialog.slot_ChangeCode(nullptr);
    ASSERT_NE(dialog.picture()->code(), old);
    dialog.input()->setText(old);
    dialog.slot_Verification();
    EXPECT_EQ(unlock.count(), 0);

    // Cancel closes without unlocking.
    dialog.slot_CancelBtnClicked(nullptr);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(unlock.count(), 0);
}

TEST(VisualValidation, TheInstructionStandsOutFromItsBackground)
{
    VisualValidation dialog;
    dialog.resetAndShow();
    auto* instruction = dialog.findChild<QLabel*>(QStringLiteral("instruction"));
    ASSERT_NE(instruction, nullptr);
    // This format makes each pixel opaque, so equal colours are also equal as hash keys.
    const QImage image = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Cut to the image so that pixel() is never asked for a point outside it.
    const QRect area = instruction->geometry() & image.rect();
    ASSERT_FALSE(area.isEmpty());
    // The background is the area's commonest colour; the text's colour must
    // differ from it clearly in lightness.
    QHash<QRgb, int> counts;
    // bottom() and right() are the last row and column inside the rectangle, hence <=.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    // Taken from the palette because smoothed letter edges blend into the background and would
    // give mixed colours.
    const QRgb text = instruction->palette().color(QPalette::WindowText).rgb();
    EXPECT_GE(std::abs(Luma(text) - Luma(background)), 100)
        << "text luma " << Luma(text) << ", background luma " << Luma(background);
}
