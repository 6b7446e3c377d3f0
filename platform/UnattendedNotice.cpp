/*
 * Shows message boxes without waiting for an answer and tracks them in one static list of guarded
 * pointers. show() first looks there for a box with the same text and title and restarts its
 * timer; otherwise, below the limit, it builds a new box with a timer of its own. A box deletes
 * itself once closed, which leaves a null pointer for the next openNotices() call to drop.
 */
#include "UnattendedNotice.h"

#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace platform::UnattendedNotice {
namespace {

constexpr int kMaxOpen = 5;

QList<QPointer<QMessageBox>>& openNotices()
{
    static QList<QPointer<QMessageBox>> notices;
    // A closed box is hidden at once but deleted later, so a pointer that is still set does not
    // prove an open notice.
    notices.removeIf([](const QPointer<QMessageBox>& notice) { return notice.isNull() || !notice->isVisible(); });
    return notices;
}

void restartTimer(QMessageBox* notice, int seconds)
{
    if (auto* timer = notice->findChild<QTimer*>(QStringLiteral("closeTimer")))
        timer->start(seconds * 1000);
}

}  // namespace

QMessageBox::Icon iconOf(int icon)
{
    switch (icon) {
    case vbCritical: return QMessageBox::Critical;
    case vbQuestion: return QMessageBox::Question;
    case vbExclamation: return QMessageBox::Warning;
    case vbInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

void show(const MessageRequest& request, int seconds)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;  // a program without windows: the log is all
    QList<QPointer<QMessageBox>>& notices = openNotices();
    for (const QPointer<QMessageBox>& open : notices) {
        if (open->text() == request.prompt && open->windowTitle() == request.title) {
            restartTimer(open, seconds);
            return;
        }
    }
    if (notices.size() >= kMaxOpen)
        return;
    auto* notice = new QMessageBox(iconOf(request.icon()), request.title, request.prompt, QMessageBox::NoButton);
    notice->setObjectName(QLatin1String(kObjectName));
    // As the only button it is also the escape button; without one QMessageBox ignores close(),
    // and the timer would have no effect.
    notice->addButton(QStringLiteral("確定"), QMessageBox::AcceptRole);
    notice->setWindowModality(Qt::NonModal);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setAttribute(Qt::WA_ShowWithoutActivating);
    if (request.style & vbSystemModal)
        notice->setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* timer = new QTimer(notice);
    timer->setObjectName(QStringLiteral("closeTimer"));
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, notice, &QWidget::close);
    timer->start(seconds * 1000);
    notice->show();
    notices.append(notice);
}

void closeAll()
{
    // Closing does not change the list itself, so the loop may run over it.
    for (const QPointer<QMessageBox>& notice : openNotices())
        notice->close();
}

}  // namespace platform::UnattendedNotice
