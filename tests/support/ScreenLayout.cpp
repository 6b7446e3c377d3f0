/*
 * Sets up the offscreen monitors, shows windows on them and measures the live widgets there. The
 * configuration has to be written before the application starts, because the platform reads its
 * screens then and showMaximizedOn() can only choose among those. The checks judge the window as
 * it is laid out at the moment of the call. Those that go over many controls, columns or cells
 * gather their faults into one message instead of stopping at the first. For captions, CaptionFit
 * supplies text, area, font and lines, and unbroken() supplies the words that must stay whole on
 * them.
 */
#include "ScreenLayout.h"

#include <CaptionFit.h>
#include <DesignScale.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include <ElasticPanel.h>
#include <FlexGrid.h>

namespace testsupport {

namespace {

// The primary screen is passed over even when its size matches, so a window goes to one of the
// added monitors. Null when no other screen has the size.
QScreen* monitorOfSize(QSize size)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().size() == size && screen != QGuiApplication::primaryScreen())
            return screen;
    return nullptr;
}

QString sizeText(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

}  // namespace

const QList<QSize>& kitchenMonitors()
{
    // A static list, so the reference handed out stays valid for the whole run.
    static const QList<QSize> sizes{{1024, 768}, {1280, 1024}, {1366, 768}, {1920, 1080}};
    return sizes;
}

void writeOffscreenScreens(const QString& path)
{
    // Equal logical and base DPI with a ratio of 1.0 leave Qt nothing to scale: a widget's pixel
    // is a screen's pixel, and the 96 dpi that textAtLeast() reckons with holds.
    auto screen = [](const QString& name, int x, QSize size) {
        return QJsonObject{{QStringLiteral("name"), name},         {QStringLiteral("x"), x},
                           {QStringLiteral("y"), 0},               {QStringLiteral("width"), size.width()},
                           {QStringLiteral("height"), size.height()}, {QStringLiteral("logicalDpi"), 96},
                           {QStringLiteral("logicalBaseDpi"), 96}, {QStringLiteral("dpr"), 1.0}};
    };
    QJsonArray screens{screen(QStringLiteral("OffscreenScreen"), 0, QSize(800, 600))};
    // Each screen starts where the one before it ends, so none overlap and a position belongs to
    // one screen: the monitors begin at x 800, 1824, 3104 and 4470.
    int x = 800;
    for (QSize size : kitchenMonitors()) {
        screens.append(screen(QStringLiteral("OffscreenScreen") + sizeText(size), x, size));
        x += size.width();
    }
    const QJsonObject config{{QStringLiteral("synchronousWindowSystemEvents"), false},
                             {QStringLiteral("windowFrameMargins"), true},
                             {QStringLiteral("screens"), screens}};
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(config).toJson());
}

void showMaximizedOn(QWidget* window, QSize monitor)
{
    QScreen* screen = monitorOfSize(monitor);
    QStringList monitors;
    for (QScreen* each : QGuiApplication::screens())
        monitors << each->name() + u' ' + sizeText(each->geometry().size());
    // A failed ASSERT leaves only this function; the calling test runs on unless it checks for the
    // fatal failure itself.
    ASSERT_NE(screen, nullptr) << "no offscreen monitor of " << sizeText(monitor).toStdString() << " among "
                               << monitors.join(QStringLiteral(", ")).toStdString();
    // A window still maximised from an earlier monitor goes back to normal first, so that the move
    // decides which screen it is maximised on. The 10 pixels put its corner inside that screen,
    // off the border with its neighbour.
    window->showNormal();
    window->setScreen(screen);
    window->move(screen->geometry().topLeft() + QPoint(10, 10));
    window->showMaximized();
    // Delivers the pending resize and layout events, so that a check called next measures the
    // maximised size.
    QApplication::processEvents();
}

::testing::AssertionResult coversWindow(QWidget* window)
{
    // The window's frame (the title bar and borders a window manager gives
    // it) fills the monitor's free area.
    const QRect available = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    if (frame != available)
        return ::testing::AssertionFailure() << "window frame at " << frame.x() << "," << frame.y() << " "
                                             << frame.width() << "x" << frame.height() << ", monitor at "
                                             << available.x() << "," << available.y() << " " << available.width()
                                             << "x" << available.height();
    // Starts as a null rectangle, which a union ignores. Only direct children count, because their
    // geometry() is in the window's own coordinates; what lies deeper is inside them.
    QRect design;
    for (QWidget* control : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!control->isWindow() && control->isVisibleTo(window))
            design |= control->geometry();
    // QRect's right() is left + width - 1, and bottom() likewise, hence the - 1 here. A 1280x960
    // design centred in a 1280x1024 window spans rows 32 to 991 and leaves 0 left and right, 32 at
    // the top and 1024 - 1 - 991 = 32 at the bottom.
    const int left = design.left(), right = window->width() - 1 - design.right();
    const int top = design.top(), bottom = window->height() - 1 - design.bottom();
    // One pixel is allowed for rounding when the design is scaled and when an odd remainder is
    // split between two sides.
    const bool across = left <= 1 && right <= 1 && std::abs(top - bottom) <= 1;
    const bool down = top <= 1 && bottom <= 1 && std::abs(left - right) <= 1;
    if (across || down)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "design leaves " << left << " left, " << right << " right, " << top
                                         << " top, " << bottom << " bottom in " << window->width() << "x"
                                         << window->height();
}

namespace {

// What no line of a caption breaks: its names, runs without a blank or a
// Chinese character ("restore-store.sh", "hh:mm:ss", "10"), cut after a
// path's "/" (a date's, between digits, is none) and after a ";" (a colon
// after Chinese text is the text's),
// and its Chinese phrases, runs of Chinese characters between blanks and
// marks (連線錯誤, 資料庫檔案).
QStringList unbroken(const QString& caption)
{
    static const QRegularExpression name(QStringLiteral("[^\\s\\x{2E80}-\\x{FFFF}]+"));
    // Each piece keeps the mark that ends it: "/var/lib/x" gives "/", "var/", "lib/" and "x",
    // while "2024/05/01" stays one piece, as its slashes stand between digits. The pattern can
    // also match nothing at the end of a run, so empty pieces are dropped below.
    static const QRegularExpression part(QStringLiteral("(?:[^/\\\\;]|(?<=\\d)/(?=\\d))*[/\\\\;]?"));
    static const QRegularExpression phrase(QStringLiteral("[^\\s\\x{0}-\\x{2E7F}，、：；。]+"));
    QStringList found;
    for (auto match = name.globalMatch(caption); match.hasNext();) {
        const QRegularExpressionMatch run = match.next();
        // In 時間:10 the run is ":10"; without its colon it gives "10", so a line may end after the
        // colon.
        QString text = run.captured();
        // A colon right after Chinese text ends the text's clause.
        if (text.startsWith(u':') && run.capturedStart() > 0 && caption.at(run.capturedStart() - 1).unicode() >= 0x2E80)
            text.remove(0, 1);
        for (auto piece = part.globalMatch(text); piece.hasNext();)
            if (const QString cut = piece.next().captured(); !cut.isEmpty())
                found << cut;
    }
    for (auto match = phrase.globalMatch(caption); match.hasNext();)
        found << match.next().captured();
    return found;
}

// The stretches of a caption between the places a line may break: blanks,
// after a mark that ends a clause (a colon inside a name is none) and after
// an arrow.
QStringList stretches(const QString& caption)
{
    // Apart from the blanks, these patterns only look behind and take up no characters, so a mark
    // or arrow stays with the stretch before it: 出菜-->同區續出 gives 出菜--> and 同區續出, and "hh:mm:ss"
    // stays in one piece.
    static const QRegularExpression breaks(
        QStringLiteral("\\s+|(?<=[，、：；。;→])|(?<=[\\x{2E80}-\\x{FFFF}]:)|(?<=->)"));
    return caption.split(breaks, Qt::SkipEmptyParts);
}

// Whether each name and phrase of the caption stands whole on one of its lines.
bool wordsWhole(const QStringList& lines, const QString& caption)
{
    // A word counts as whole when some line contains it, also as part of a longer run. A caption
    // without words passes, since all_of() over an empty list is true.
    const QStringList words = unbroken(caption);
    return std::all_of(words.begin(), words.end(), [&](const QString& word) {
        return std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.contains(word); });
    });
}

}  // namespace

::testing::AssertionResult captionsFit(QWidget* window)
{
    QStringList cut;
    // The search goes down through all levels, and visibility is not asked for, so captions on
    // hidden controls are measured too.
    for (QWidget* control : window->findChildren<QWidget*>()) {
        const QString caption = platform::CaptionFit::captionOf(control);
        if (caption.isEmpty())
            continue;
        const QRect area = platform::CaptionFit::captionArea(control);
        // Buttons and panels draw a caption that even wrapped is too large a
        // little smaller: a fifth smaller at most passes, half where one
        // stretch without a place to break ("hh:mm:ss", 出菜..-->同區續出)
        // alone is wider than the control (it is not broken in two).
        QFont drawn = control->font();
        // Other controls, labels among them, keep their own font here, so they pass the size test
        // below and must fit unshrunk.
        if (qobject_cast<QAbstractButton*>(control) || qobject_cast<platform::ElasticPanel*>(control))
            drawn = platform::CaptionFit::fittingFont(drawn, area, caption);
        const QStringList runs = stretches(caption);
        // Measured in the control's own font, before any shrinking: this decides how much
        // shrinking is accepted, not whether the result fits.
        const bool wideWord = std::any_of(runs.begin(), runs.end(), [&](const QString& run) {
            return QFontMetrics(control->font()).horizontalAdvance(run) > area.width();
        });
        const double least = wideWord ? 0.5 : 0.8;
        // Half a pixel is allowed because pixel sizes are whole numbers. For a 20 px font the
        // limit is 0.8 x 20 - 0.5 = 15.5, so 16 passes and 15 fails; with a wide stretch it is
        // 9.5, so 10 passes.
        const bool smallEnough = QFontInfo(drawn).pixelSize() >= least * QFontInfo(control->font()).pixelSize() - 0.5;
        const QStringList lines = platform::CaptionFit::lines(drawn, area.width(), caption);
        if (!platform::CaptionFit::fits(drawn, area, caption) || !smallEnough || !wordsWhole(lines, caption)) {
            // The size in the control's own font, so the message shows how much room is lacking
            // without shrinking. It can therefore be reported for a caption that failed only by a
            // broken word.
            const QSize needed = platform::CaptionFit::inkSize(control->font(), area.width(), caption);
            // Each arg() fills the lowest number still left, so the lines, given last, take %7
            // although it comes third in the text.
            cut << QStringLiteral("%1 \"%2\" (as \"%7\") needs %3x%4 in %5x%6")
                       .arg(control->objectName(), caption)
                       .arg(needed.width())
                       .arg(needed.height())
                       .arg(area.width())
                       .arg(area.height())
                       .arg(lines.join(QStringLiteral(" / ")));
        }
    }
    if (cut.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at " << window->width() << "x" << window->height() << ": "
                                         << cut.join(QStringLiteral("; ")).toStdString();
}

::testing::AssertionResult textAtLeast(QWidget* control, double points)
{
    const double scale = platform::DesignScale::of(control);
    // 72 points make an inch, which is 96 pixels here: 12 points at a factor of 1.5 are 12 x 96 /
    // 72 x 1.5 = 24 px.
    const double wanted = points * 96.0 / 72.0 * scale;
    // QFontInfo describes the font really in use, which can differ from the one asked for. The ink
    // of a Chinese character is measured besides, since that character may come from a fallback
    // font with other proportions. For 24 px wanted it must be at least 19.2, so 20 px high.
    const QFontInfo drawn(control->font());
    const int glyph = QFontMetrics(control->font()).tightBoundingRect(QStringLiteral("菜")).height();
    if (drawn.pixelSize() + 0.5 >= wanted && glyph >= wanted * 0.8)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << control->objectName().toStdString() << ": font " << drawn.pixelSize()
                                         << " px, 菜 " << glyph << " px high; wanted " << wanted << " px (" << points
                                         << " pt x " << scale << ")";
}

::testing::AssertionResult captionAtItsSize(QWidget* control)
{
    const QString caption = platform::CaptionFit::captionOf(control);
    const QRect area = platform::CaptionFit::captionArea(control);
    const QFont drawn = platform::CaptionFit::fittingFont(control->font(), area, caption);
    const QStringList lines = platform::CaptionFit::lines(control->font(), area.width(), caption);
    // Sizes are compared through QFontInfo, which gives pixels whether a font was set in points or
    // in pixels. The lines come from the control's own font, so a caption that had to shrink fails
    // even if the smaller one would fit.
    if (QFontInfo(drawn).pixelSize() == QFontInfo(control->font()).pixelSize() &&
        platform::CaptionFit::fits(control->font(), area, caption) && wordsWhole(lines, caption))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << control->objectName().toStdString() << " draws \""
                                         << caption.toStdString() << "\" at " << QFontInfo(drawn).pixelSize()
                                         << " px of its " << QFontInfo(control->font()).pixelSize() << " px, as \""
                                         << lines.join(QStringLiteral(" / ")).toStdString() << "\" in "
                                         << area.width() << "x" << area.height();
}

::testing::AssertionResult columnsInView(platform::FlexGrid* grid)
{
    // Lets waiting layout events finish first, as they can still change the column widths and the
    // scroll range.
    QApplication::processEvents();
    // The viewport leaves out the grid's frame and a vertical scroll bar that takes up room, so
    // this is the width the columns really have.
    const int room = grid->viewport()->width();
    QStringList out;
    int right = 0;
    for (int col = 0; col < grid->Cols(); ++col) {
        if (grid->isColumnHidden(col))
            continue;
        // The running sum is where the column ends: widths of 100, 200 and 150 end at 100, 300 and
        // 450, so in a room of 400 the third is listed. Hidden columns add nothing.
        right += grid->columnWidth(col);
        if (right > room)
            out << QStringLiteral("%1 \"%2\" ends at %3").arg(col).arg(grid->TextMatrix(0, col)).arg(right);
    }
    // The scroll range must be zero as well, so a grid that can still be moved sideways fails even
    // when the widths add up.
    if (out.isEmpty() && grid->horizontalScrollBar()->maximum() == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << grid->objectName().toStdString() << " is " << room
                                         << " px wide; columns out of view: "
                                         << out.join(QStringLiteral(", ")).toStdString() << "; scrolls sideways by "
                                         << grid->horizontalScrollBar()->maximum();
}

::testing::AssertionResult cellsWhole(platform::FlexGrid* grid)
{
    // The space Qt's item views keep free on each side of a cell's text. With a metric of 2 it is
    // 3, so a column of 100 leaves 94 for the text.
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    QStringList cut;
    for (int row = 0; row < grid->Rows(); ++row) {
        if (grid->isRowHidden(row))
            continue;
        for (int col = 0; col < grid->Cols(); ++col) {
            const QString text = grid->TextMatrix(row, col);
            if (grid->isColumnHidden(col) || text.isEmpty())
                continue;
            const int needed = QFontMetrics(grid->cellFont(row, col)).horizontalAdvance(text);
            if (needed > grid->columnWidth(col) - 2 * margin)
                cut << QStringLiteral("(%1,%2) \"%3\" needs %4 in %5")
                           .arg(row)
                           .arg(col)
                           .arg(text)
                           .arg(needed)
                           .arg(grid->columnWidth(col) - 2 * margin);
        }
    }
    if (cut.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << grid->objectName().toStdString() << ": "
                                         << cut.join(QStringLiteral("; ")).toStdString();
}

::testing::AssertionResult gridsUncovered(QWidget* window)
{
    QApplication::processEvents();
    // Controls can have different parents, so their places are compared in the window's
    // coordinates.
    auto placeOf = [window](const QWidget* widget) { return QRect(widget->mapTo(window, QPoint()), widget->size()); };
    QStringList faults;
    const QList<QWidget*> controls = window->findChildren<QWidget*>();
    for (platform::FlexGrid* grid : window->findChildren<platform::FlexGrid*>()) {
        if (!grid->isVisibleTo(window))
            continue;
        const QRect place = placeOf(grid);
        // Ancestors contain the grid and its own children, such as the viewport and scroll bars,
        // lie on it by nature, so neither counts as covering. Two grids that overlap are reported
        // from both sides.
        for (QWidget* other : controls)
            if (other != grid && !other->isWindow() && other->isVisibleTo(window) && !other->isAncestorOf(grid) &&
                !grid->isAncestorOf(other) && placeOf(other).intersects(place))
                faults << other->objectName() + QStringLiteral(" lies over ") + grid->objectName();
        const int extent = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // One pixel is allowed for rounding: an extent of 16 at a factor of 1.5 asks for 24 - 1 =
        // 23.
        const int least = int(extent * platform::DesignScale::of(grid)) - 1;
        if (grid->horizontalScrollBar()->isVisibleTo(window) && grid->horizontalScrollBar()->height() < least)
            faults << QStringLiteral("%1's horizontal scroll bar is %2 px high of %3")
                          .arg(grid->objectName())
                          .arg(grid->horizontalScrollBar()->height())
                          .arg(least);
        if (grid->verticalScrollBar()->isVisibleTo(window) && grid->verticalScrollBar()->width() < least)
            faults << QStringLiteral("%1's vertical scroll bar is %2 px wide of %3")
                          .arg(grid->objectName())
                          .arg(grid->verticalScrollBar()->width())
                          .arg(least);
    }
    if (faults.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at " << window->width() << "x" << window->height() << ": "
                                         << faults.join(QStringLiteral("; ")).toStdString();
}

QString screenshotsFolder()
{
    QString folder = qEnvironmentVariable("SCREENSHOT_DIR");
    // A variable that is set but empty counts as unset; the folder then comes from the macro
    // SCREENSHOTS_DIR, fixed when the program is built.
    if (folder.isEmpty())
        folder = QStringLiteral(SCREENSHOTS_DIR);
    QDir().mkpath(folder);
    return folder;
}

void saveLayoutShot(QWidget* window, const QString& name)
{
    const QString folder = screenshotsFolder();
    const QString monitor = window->screen() ? QStringLiteral("-on") + sizeText(window->screen()->geometry().size()) : QString();
    // grab() renders the widget itself, without the window's frame or anything in front of it. The
    // name "orders" for a 1366x740 window on the 1366x768 monitor gives
    // orders-on1366x768-1366x740.png.
    window->grab().save(QDir(folder).filePath(name + monitor + u'-' + sizeText(window->size()) + QStringLiteral(".png")));
}

}  // namespace testsupport
