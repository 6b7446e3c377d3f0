// A screen's own look at its store (see StoreLook.h).
#include "StoreLook.h"

#include "StoreReconnect.h"

#include <SqliteFileWatch.h>

#include <QTimer>

StoreLook::StoreLook(StoreReconnect& store, QObject* parent)
    : QObject(parent), store_(store), timer_(new QTimer(this))
{
    timer_->setObjectName(QStringLiteral("storeLook"));
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, [this] {
        // Another program's lock on the store is not waited for: the look
        // comes again in a second.
        const platform::SqliteFileWatch::NoWaiting noWaiting;
        try {
            store_.letGoOfALostFile();
        } catch (...) {
            // The screen's next step meets the store as it is and says why.
        }
    });
    timer_->start();
}
