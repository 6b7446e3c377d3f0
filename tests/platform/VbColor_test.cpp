/*
 * Checks that the numbers Visual Basic uses for colours and keys come out right in Qt. Plain
 * colour numbers are converted to QColor and back, while system colours are compared with the
 * application's palette, so a QApplication must exist when these tests run. The widget test sends
 * a converted colour through WidgetColor and reads it back, partly from Qt's own palette. The key
 * test builds real key events, because the code depends on the modifiers as well as on the key.
 */
#include <AppError.h>
#include <VbColor.h>
#include <VbKeys.h>
#include <WidgetColor.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(VbColorTest, ColourLiteralsConvertBlueGreenRed)
{
    // The lowest byte is red, the next green, the third blue. 0x00C0FFFF therefore reads as red
    // FF, green FF, blue C0, which is QColor(255, 255, 192).
    const struct {
        qint64 value;
        QColor colour;
    } cases[] = {
        {0x00C0FFFF, QColor(255, 255, 192)},  // light yellow of an input field
        {0x00FF80FF, QColor(255, 128, 255)},  // pink
        {0x000000FF, QColor(255, 0, 0)},      // red
        {0x00C00000, QColor(0, 0, 192)},      // dark blue
        {0x00E0E0E0, QColor(224, 224, 224)},
        {0, QColor(0, 0, 0)},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(VbColor::toColor(row.value), row.colour) << std::hex << row.value;
        EXPECT_EQ(VbColor::fromColor(row.colour), row.value) << std::hex << row.value;
    }
}

TEST(VbColorTest, SystemColoursTakeThePalettesColours)
{
    const QPalette palette = QApplication::palette();
    EXPECT_EQ(VbColor::toColor(0x8000000F), palette.color(QPalette::Button));
    // -2147483648 + 15 is the bit pattern 0x8000000F in 32 bits. Widened to qint64 it is negative,
    // while the literal above stays positive, so toColor must accept both forms.
    EXPECT_EQ(VbColor::toColor(-2147483633), palette.color(QPalette::Button)) << "the same value as a signed long";
    EXPECT_EQ(VbColor::toColor(0x80000005), palette.color(QPalette::Base));
    EXPECT_EQ(VbColor::toColor(0x8000000D), palette.color(QPalette::Highlight));
    EXPECT_EQ(VbColor::toColor(0x8000000C), palette.color(QPalette::Dark)) << "the workspace, darker than a button";
}

TEST(VbColorTest, TheSixteenColourPalette)
{
    EXPECT_EQ(VbColor::QBColor(12), QColor(255, 0, 0)) << "light red, the flash colour";
    EXPECT_EQ(VbColor::QBColor(1), QColor(0, 0, 128));
    EXPECT_EQ(VbColor::QBColor(15), QColor(255, 255, 255));
    // The palette runs from 0 to 15, and the first number past it throws instead of wrapping round
    // or giving black.
    EXPECT_THROW(VbColor::QBColor(16), AppError);
    EXPECT_EQ(VbColor::RGB(224, 224, 224), VbColor::toColor(0xE0E0E0));
}

TEST(WidgetColorTest, TextBoxesAndLabelsKeepTheColourTheyAreGiven)
{
    QLineEdit txtName;
    QLabel lblName;
    const QColor grey = VbColor::toColor(0xE0E0E0);
    WidgetColor::setBackColor(&txtName, grey);
    WidgetColor::setBackColor(&lblName, grey);
    EXPECT_EQ(WidgetColor::backColor(&txtName), grey);
    EXPECT_EQ(txtName.palette().color(QPalette::Base), grey);
    EXPECT_EQ(WidgetColor::backColor(&lblName), grey);
    // A QLabel does not fill its own background unless this flag is set. Without it the colour
    // could be read back from the palette but would not be painted.
    EXPECT_TRUE(lblName.autoFillBackground());
    WidgetColor::setForeColor(&txtName, Qt::red);
    EXPECT_EQ(WidgetColor::foreColor(&txtName), QColor(Qt::red));
}

TEST(VbKeysTest, KeysGiveTheOriginalsKeyCodes)
{
    // The modifiers decide between keys that Qt gives one name: 7 is 55 in the top row and 103 on
    // the keypad. An asterisk typed with Shift gives 56, the code of the 8 key it sits on, and the
    // keypad's own gives 106. An unknown key gives 0.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        int code;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, 13}, {Qt::Key_Enter, Qt::KeypadModifier, 13},
        {Qt::Key_Up, Qt::NoModifier, 38},     {Qt::Key_Down, Qt::NoModifier, 40},
        {Qt::Key_Space, Qt::NoModifier, 32},  {Qt::Key_Escape, Qt::NoModifier, 27},
        {Qt::Key_A, Qt::NoModifier, 65},      {Qt::Key_7, Qt::NoModifier, 55},
        {Qt::Key_7, Qt::KeypadModifier, 103}, {Qt::Key_Asterisk, Qt::KeypadModifier, 106},
        {Qt::Key_Asterisk, Qt::ShiftModifier, 56}, {Qt::Key_F1, Qt::NoModifier, 112},
        {Qt::Key_Comma, Qt::NoModifier, 188}, {Qt::Key_unknown, Qt::NoModifier, 0},
    };
    for (const auto& row : cases) {
        QKeyEvent event(QEvent::KeyPress, row.key, row.modifiers);
        EXPECT_EQ(VbKeys::keyCode(&event), row.code) << row.key;
    }
    // Shift counts 1 and Alt counts 4, so both together give 5.
    EXPECT_EQ(VbKeys::shiftState(Qt::ShiftModifier | Qt::AltModifier), 5);
}

}  // namespace
