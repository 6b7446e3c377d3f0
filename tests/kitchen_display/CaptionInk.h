// A panel's caption as a cook reads it off the screen: the panel's picture
// grabbed from the real widget, and the lines of text found in it as bands
// of pixel rows that hold ink of the caption's colour. Two lines that touch
// run into one band; a line drawn smaller makes a lower band.
#pragma once

#include <QList>
#include <QString>
#include <gtest/gtest.h>

namespace platform {
class ElasticPanel;
}

namespace zantest {

struct InkBand {
    int top = 0;
    int bottom = 0;
    int height() const { return bottom - top + 1; }
};

// The bands of ink in the panel's picture now, top to bottom.
QList<InkBand> captionBands(platform::ElasticPanel* panel);

// The height of the band a one-line caption makes on the panel (the panel's
// other lines: "連線成功"); the panel's caption is put back afterwards.
int oneLineHeight(platform::ElasticPanel* panel, const QString& shortCaption);

// The panel's caption reads: each of its lines stands apart from the next
// (a band of its own, a "_" below it counted in, no taller than one and a
// half lines, two blank rows at least above the next), no line is drawn
// smaller than the panel's other lines (a band nearly oneLine high, as
// Chinese characters differ, but for a line without one), and the bands are as many as the
// lines the caption wraps to at the panel's own font. Whole: every
// character of the caption shows; else it is shortened, its last line shown
// ending in "…".
enum class Shown { Whole, Shortened };
::testing::AssertionResult readsAtItsSize(platform::ElasticPanel* panel, int oneLine, Shown shown);

}  // namespace zantest
