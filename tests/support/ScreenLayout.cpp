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
#include <QWidget>
#include <algorithm>
#include <cmath>

#include <ElasticPanel.h>

namespace testsupport {

namespace {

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
    static const QList<QSize> sizes{{1024, 768}, {1280, 1024}, {1366, 768}, {1920, 1080}};
    return sizes;
}

void writeOffscreenScreens(const QString& path)
{
    auto screen = [](const QString& name, int x, QSize size) {
        return QJsonObject{{QStringLiteral("name"), name},         {QStringLiteral("x"), x},
                           {QStringLiteral("y"), 0},               {QStringLiteral("width"), size.width()},
                           {QStringLiteral("height"), size.height()}, {QStringLiteral("logicalDpi"), 96},
                           {QStringLiteral("logicalBaseDpi"), 96}, {QStringLiteral("dpr"), 1.0}};
    };
    QJsonArray screens{screen(QStringLiteral("OffscreenScreen"), 0, QSize(800, 600))};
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
    ASSERT_NE(screen, nullptr) << "no offscreen monitor of " << sizeText(monitor).toStdString() << " among "
                               << monitors.join(QStringLiteral(", ")).toStdString();
    window->showNormal();
    window->setScreen(screen);
    window->move(screen->geometry().topLeft() + QPoint(10, 10));
    window->showMaximized();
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
    QRect design;
    for (QWidget* control : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!control->isWindow() && control->isVisibleTo(window))
            design |= control->geometry();
    const int left = design.left(), right = window->width() - 1 - design.right();
    const int top = design.top(), bottom = window->height() - 1 - design.bottom();
    const bool across = left <= 1 && right <= 1 && std::abs(top - bottom) <= 1;
    const bool down = top <= 1 && bottom <= 1 && std::abs(left - right) <= 1;
    if (across || down)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "design leaves " << left << " left, " << right << " right, " << top
                                         << " top, " << bottom << " bottom in " << window->width() << "x"
                                         << window->height();
}

namespace {

// The Latin words and numbers of a caption ("hh", "mm", "10"): a line may
// break beside a sign (after "RefershTime:"), never inside one of these;
// Chinese runs break anywhere and are left out.
QStringList latinWords(const QString& caption)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z0-9]+"));
    QStringList words;
    for (auto match = word.globalMatch(caption); match.hasNext();)
        words << match.next().captured();
    return words;
}

// Whether each Latin word of the caption stands whole on one of its lines.
bool wordsWhole(const QStringList& lines, const QString& caption)
{
    const QStringList words = latinWords(caption);
    return std::all_of(words.begin(), words.end(), [&](const QString& word) {
        return std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.contains(word); });
    });
}

}  // namespace

::testing::AssertionResult captionsFit(QWidget* window)
{
    QStringList cut;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        const QString caption = platform::CaptionFit::captionOf(control);
        if (caption.isEmpty())
            continue;
        const QRect area = platform::CaptionFit::captionArea(control);
        // Buttons and panels draw a caption that even wrapped is too large a
        // little smaller: a fifth smaller at most passes, half where one
        // word alone is wider than the control (it is not broken in two).
        QFont drawn = control->font();
        if (qobject_cast<QAbstractButton*>(control) || qobject_cast<platform::ElasticPanel*>(control))
            drawn = platform::CaptionFit::fittingFont(drawn, area, caption);
        // A run of Latin text without a blank ("hh:mm:ss") is one word here.
        const QStringList runs = caption.split(QRegularExpression(QStringLiteral("[\\s\\x{2E80}-\\x{FFFF}]+")),
                                               Qt::SkipEmptyParts);
        const bool wideWord = std::any_of(runs.begin(), runs.end(), [&](const QString& run) {
            return QFontMetrics(control->font()).horizontalAdvance(run) > area.width();
        });
        const double least = wideWord ? 0.5 : 0.8;
        const bool smallEnough = QFontInfo(drawn).pixelSize() >= least * QFontInfo(control->font()).pixelSize() - 0.5;
        const QStringList lines = platform::CaptionFit::lines(drawn, area.width(), caption);
        if (!platform::CaptionFit::fits(drawn, area, caption) || !smallEnough || !wordsWhole(lines, caption)) {
            const QSize needed = platform::CaptionFit::inkSize(control->font(), area.width(), caption);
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
    const double wanted = points * 96.0 / 72.0 * scale;
    const QFontInfo drawn(control->font());
    const int glyph = QFontMetrics(control->font()).tightBoundingRect(QStringLiteral("菜")).height();
    if (drawn.pixelSize() + 0.5 >= wanted && glyph >= wanted * 0.8)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << control->objectName().toStdString() << ": font " << drawn.pixelSize()
                                         << " px, 菜 " << glyph << " px high; wanted " << wanted << " px (" << points
                                         << " pt x " << scale << ")";
}

void saveLayoutShot(QWidget* window, const QString& name)
{
    QString folder = qEnvironmentVariable("SCREENSHOT_DIR");
    if (folder.isEmpty())
        folder = QStringLiteral(SCREENSHOTS_DIR);
    QDir().mkpath(folder);
    const QString monitor = window->screen() ? QStringLiteral("-on") + sizeText(window->screen()->geometry().size()) : QString();
    window->grab().save(QDir(folder).filePath(name + monitor + u'-' + sizeText(window->size()) + QStringLiteral(".png")));
}

}  // namespace testsupport
