/*
 * Shows, removes and answers clicks on a window's notification-area icon, and brings the window
 * back; the caller keeps the pointer from add and hands it to remove.
 */
#include "ServiceTrayIcon.h"

#include "Paths.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QWidget>

namespace platform::ServiceTrayIcon {

QSystemTrayIcon* add(QWidget* window, const std::function<void()>& onClick)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return nullptr;
    const QString iconFile = Paths::join(Paths::programFolder(), Paths::programName() + QStringLiteral(".ico"));
    if (QFileInfo(iconFile).isFile())
        window->setWindowIcon(QIcon(iconFile));
    // The window is the icon's parent, so an icon never removed is deleted with it.
    auto* icon = new QSystemTrayIcon(window->windowIcon(), window);
    icon->setToolTip(QApplication::applicationDisplayName());
    QObject::connect(icon, &QSystemTrayIcon::activated, window, [onClick](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            onClick();
    });
    icon->show();
    return icon;
}

void remove(QSystemTrayIcon*& icon)
{
    if (!icon)
        return;
    icon->hide();
    // Deletion waits for the event loop, so remove may be called from the icon's own click.
    icon->deleteLater();
    icon = nullptr;
}

void restore(QWidget* window)
{
    QCoreApplication::processEvents();
    window->showNormal();
    window->raise();
    window->activateWindow();
}

}  // namespace platform::ServiceTrayIcon
