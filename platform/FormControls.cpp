/*
 * Makes a designed push button on top of the header's add(), which names and places it, and draws
 * a single glyph into an icon.
 */
#include "FormControls.h"

#include "CaptionButton.h"

#include "ScreenFonts.h"
#include "VbColor.h"
#include "WidgetColor.h"

#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace platform::FormControls {

QPushButton* addButton(QWidget* parent, const QString& name, const QString& caption, double left, double top,
                       double width, double height, const QFont& font, qint64 faceColour)
{
    auto* button = add<CaptionButton>(parent, name, left, top, width, height);
    button->setText(caption);
    button->setFont(font);
    // The button takes focus by Tab and by click; on a Form, Enter then presses the focused button
    // before the default one.
    button->setFocusPolicy(Qt::StrongFocus);
    WidgetColor::setBackColor(button, VbColor::toColor(faceColour));
    return button;
}

QIcon glyphIcon(const QString& glyph, int pixels, const QColor& colour)
{
    QPixmap picture(pixels, pixels);
    // A new pixmap's content is undefined, so it is cleared for the button's face to show around
    // the glyph.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont face = ScreenFonts::font(QStringLiteral("Arial"), 10, true);
    // This replaces the 10 asked for above, so the glyph follows the picture: 20 pixels give a 16
    // pixel font.
    face.setPixelSize(pixels * 4 / 5);
    painter.setFont(face);
    painter.setPen(colour);
    painter.drawText(picture.rect(), Qt::AlignCenter, glyph);
    painter.end();
    return QIcon(picture);
}

}  // namespace platform::FormControls
