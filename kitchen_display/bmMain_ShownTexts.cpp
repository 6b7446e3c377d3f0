// The texts of the shown windows, for tests that run the real program and
// must see what the kitchen sees without being inside the process. Only
// visible controls count, and a password box (or anything typed as one) is
// never written.
#include "bmMain.h"

#include <ElasticPanel.h>
#include <FlexGrid.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTimer>

namespace ZAN::bmMain {
namespace {

// How often the texts are written; ZAN_SHOWN_TEXTS_INTERVAL_MS sets it for a
// benchmark that must see a change within milliseconds.
int shownTextsIntervalMs()
{
    bool given = false;
    const int interval = qEnvironmentVariableIntValue("ZAN_SHOWN_TEXTS_INTERVAL_MS", &given);
    return given && interval > 0 ? interval : 200;
}

// "" for controls that show no text of their own (or must not show it).
QString textOf(QWidget* control)
{
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    if (auto* line = qobject_cast<QLineEdit*>(control))
        return line->echoMode() == QLineEdit::Normal ? line->text() : QString();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        return plain->toPlainText();
    if (auto* panel = qobject_cast<platform::ElasticPanel*>(control))
        return panel->Caption();
    return {};
}

QString oneLine(QString text)
{
    return text.replace(u'\r', u' ').replace(u'\n', u' ').replace(u'\t', u' ');
}

void addGrid(QStringList& lines, platform::FlexGrid* grid)
{
    for (int row = 0; row < grid->Rows(); ++row)
        for (int col = 0; col < grid->Cols(); ++col) {
            const QString cell = grid->TextMatrix(row, col);
            if (!cell.isEmpty())
                lines << grid->objectName() + QStringLiteral("(%1,%2)\t").arg(row).arg(col) + oneLine(cell);
        }
}

void addWindow(QStringList& lines, QWidget* window)
{
    lines << window->objectName() + QStringLiteral("\t") + oneLine(window->windowTitle());
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (!control->isVisibleTo(window))
            continue;
        if (auto* grid = qobject_cast<platform::FlexGrid*>(control)) {
            addGrid(lines, grid);
            continue;
        }
        const QString text = textOf(control);
        if (!text.isEmpty())
            lines << control->objectName() + QStringLiteral("\t") + oneLine(text);
    }
}

void writeShownTexts(const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(ShownTexts().join(u'\n').toUtf8() + '\n');
    file.commit();
}

}  // namespace

QStringList ShownTexts()
{
    QStringList lines;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            addWindow(lines, window);
    return lines;
}

void WatchShownTexts()
{
    const QString path = qEnvironmentVariable("ZAN_SHOWN_TEXTS_FILE");
    if (path.isEmpty())
        return;
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [path] { writeShownTexts(path); });
    timer->setTimerType(Qt::PreciseTimer);
    timer->start(shownTextsIntervalMs());
}

}  // namespace ZAN::bmMain
