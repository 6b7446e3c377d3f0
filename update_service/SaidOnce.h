// What the service says once while it stays so: a refusal seen again at
// every cycle (a file in an upload folder that cannot go, an update program
// head office keeps offering that is never admitted) has one line, not one
// a cycle; once a round passes without it, it is forgotten, and said again
// when it comes back.
#pragma once

#include <QByteArray>
#include <QSet>

namespace update_service {

class SaidOnce {
public:
    // A round begins (a listing, a cycle's receive rules): nothing is seen
    // in it yet.
    void beginRound() { now_.clear(); }
    // Seen in this round; true when it is to be said: it was neither said
    // in the last round nor seen before in this one.
    bool isNew(const QByteArray& key)
    {
        const bool said = said_.contains(key) || now_.contains(key);
        now_.insert(key);
        return !said;
    }
    // The round ended: what it did not see again is forgotten.
    void endRound()
    {
        said_ = now_;
        now_.clear();
    }

private:
    QSet<QByteArray> said_;
    QSet<QByteArray> now_;
};

}  // namespace update_service
