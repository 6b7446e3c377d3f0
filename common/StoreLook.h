// StoreLook: a screen's own look at its store, every second, whatever its
// steps are doing. A screen's poll skips while one of its steps runs, and a
// step may wait for hours in a box nobody answers; the dish-out screen
// reads its store only on a touch. Yet a store file that is gone keeps its
// log and index with every session still on it, so a restore waits for all
// of them, and a file the guard refused is taken up again only once every
// session let it go. So the look lets a lost store file go at once: it
// closes the session on it (StoreReconnect::letGoOfALostFile). It opens
// nothing: the screen's own steps connect again when they run. Nor does it
// wait for a lock another program holds on the store: it looks again at its
// next second.
#pragma once

#include <QObject>

class StoreReconnect;
class QTimer;

class StoreLook : public QObject {
public:
    // Looks at the store of `store` every second from now on, as long as
    // the parent lives.
    StoreLook(StoreReconnect& store, QObject* parent);

private:
    StoreReconnect& store_;
    QTimer* timer_;
};
