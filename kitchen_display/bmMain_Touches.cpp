// Touches from outside the process, for tests that run the real program: the
// counterpart of the shown texts. Nothing runs unless ZAN_TOUCH_FILE is set.
// The touches are posted as mouse events, so a touch that opens a box returns
// at once and the next line can touch the box's own buttons.
#include "bmMain.h"

#include <FlexGrid.h>
#include <basBase.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace ZAN::bmMain {
namespace {

constexpr int kTouchIntervalMs = 200;

struct Touch {
    QString control;
    int row = -1;  // a grid's cell, else -1
    int col = -1;
    bool twice = false;
    QChar key;  // "key 2": a key typed on the window in front, no control
};

Touch parseTouch(const QString& line)
{
    static const QRegularExpression typed(QStringLiteral(R"(^\s*key\s+([0-9A-Za-z])\s*$)"));
    Touch touch;
    if (const QRegularExpressionMatch match = typed.match(line); match.hasMatch()) {
        touch.key = match.captured(1).at(0);
        return touch;
    }
    static const QRegularExpression form(QStringLiteral(R"(^\s*([A-Za-z_][\w]*)(?:\((\d+),(\d+)\))?(\s+double)?\s*$)"));
    const QRegularExpressionMatch match = form.match(line);
    if (!match.hasMatch())
        return {};
    touch.control = match.captured(1);
    if (match.hasCaptured(2) && !match.captured(2).isEmpty()) {
        touch.row = match.captured(2).toInt();
        touch.col = match.captured(3).toInt();
    }
    touch.twice = !match.captured(4).isEmpty();
    return touch;
}

QWidget* shownControl(QWidget* window, const QString& name)
{
    if (!window || !window->isVisible())
        return nullptr;
    if (window->objectName() == name)
        return window;
    for (QWidget* control : window->findChildren<QWidget*>(name))
        if (control->isVisible() && control->isEnabled())
            return control;
    return nullptr;
}

QWidget* findControl(const QString& name)
{
    if (QWidget* found = shownControl(QApplication::activeModalWidget(), name))
        return found;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (QWidget* found = shownControl(window, name))
            return found;
    return nullptr;
}

void post(QWidget* target, QEvent::Type type, const QPoint& at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QCoreApplication::postEvent(target, new QMouseEvent(type, QPointF(at), QPointF(target->mapToGlobal(at)),
                                                        Qt::LeftButton, held, Qt::NoModifier));
}

// A key as the keyboard types it, on the window in front (the open box first).
bool type(QChar key)
{
    QWidget* window = QApplication::activeModalWidget();
    if (!window)
        window = QApplication::activeWindow();
    for (QWidget* shown : QApplication::topLevelWidgets())
        if (!window && shown->isVisible())
            window = shown;
    if (!window)
        return false;
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    const int code = key.isDigit() ? Qt::Key_0 + key.digitValue() : Qt::Key_A + (key.toUpper().unicode() - u'A');
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, code, Qt::NoModifier, QString(key)));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, code, Qt::NoModifier, QString(key)));
    return true;
}

// False when the line's control (or cell) is not shown.
bool touch(const Touch& wanted)
{
    if (!wanted.key.isNull())
        return type(wanted.key);
    QWidget* control = wanted.control.isEmpty() ? nullptr : findControl(wanted.control);
    if (!control)
        return false;
    QWidget* target = control;
    QPoint at = control->rect().center();
    if (wanted.row >= 0) {
        auto* grid = qobject_cast<platform::FlexGrid*>(control);
        if (!grid || wanted.row >= grid->Rows() || wanted.col >= grid->Cols())
            return false;
        const QModelIndex cell = grid->model()->index(wanted.row, wanted.col);
        grid->scrollTo(cell);
        target = grid->viewport();
        at = grid->visualRect(cell).center();
    }
    post(target, QEvent::MouseButtonPress, at);
    post(target, QEvent::MouseButtonRelease, at);
    if (wanted.twice) {
        post(target, QEvent::MouseButtonDblClick, at);
        post(target, QEvent::MouseButtonRelease, at);
    }
    return true;
}

// The lines of the file, taken away so that the test may put the next one.
QStringList takeLines(const QString& path)
{
    const QString taken = path + QStringLiteral(".taken");
    if (!QFile::exists(path) || !QFile::rename(path, taken))
        return {};
    QFile file(taken);
    QStringList lines;
    if (file.open(QIODevice::ReadOnly))
        lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    file.remove();
    return lines;
}

}  // namespace

void WatchTouches()
{
    const QString path = qEnvironmentVariable("ZAN_TOUCH_FILE");
    if (path.isEmpty())
        return;
    auto* timer = new QTimer(QCoreApplication::instance());
    auto pending = std::make_shared<QStringList>();
    QObject::connect(timer, &QTimer::timeout, [path, pending] {
        pending->append(takeLines(path));
        if (pending->isEmpty())
            return;
        const QString line = pending->takeFirst().trimmed();
        if (!line.isEmpty() && !touch(parseTouch(line)))
            basBase::WriteLog(QStringLiteral("ZAN_TOUCH_FILE: 畫面上沒有 ") + line);
    });
    timer->start(kTouchIntervalMs);
}

}  // namespace ZAN::bmMain
