// Claims between stations. Two programs on one store may reach for the same
// print (a delayed kitchen ticket that fell due, a KDS slip left unprinted):
// each claims it in one guarded statement before it prints, so only one
// prints it. The claim ends with the print's record, which its program
// writes at its next round that reaches the store. A claim still there two
// minutes on was left by a program that has been silent that long: it
// ended, or it cannot reach the store. Only a station that has reached the
// store without a break for those two minutes may take such a claim over:
// after an outage of the store every station's two minutes start again, so
// a program that still runs writes its record, and keeps its claim, however
// long the store was away.
//
// A claim's time and its expiry both come from the store's clock, read inside
// the guarded statement, in seconds since 1970 (UTC on both engines): the
// stations' own clocks may differ by minutes or hours, and a station whose
// clock runs ahead would take another's fresh claim for a stale one. This is
// the one place where the system reads the database's clock rather than its
// own (docs/ARCHITECTURE.md, "One clock").
#pragma once

#include <AdoConnection.h>

#include <QString>

namespace stationClaims {

// Far longer than a print can take: every write to a printer gives up
// after a few seconds.
constexpr int kExpirySeconds = 120;

// Rounds of a station further apart than this break its reach of the
// store: an outage may have come and gone between them unseen. A station
// takes claims over only while its rounds reach the store at least this often
// (or twice as far apart as its rounds come, see setRoundSeconds).
constexpr int kLongestBreakSeconds = 60;

// A station whose rounds come further apart than half the longest break (a
// control screen refreshing every 90 s) says how far: its own rounds then
// never count as breaks, so that it still takes over what a screen that
// ended left.
void setRoundSeconds(double seconds);

// The store's clock now, as an SQL expression of the connection's engine:
// whole seconds since 1970, UTC.
QString storeNowSql(const platform::AdoConnection& connection);

// Each round that asks the store for claims says whether the store answered.
void storeAnswered();
void storeFailed();

// The condition that the claim time in `column` may be taken over by this
// station now: it is older than kExpirySeconds by the store's clock, and
// this station has reached the store without a break for kExpirySeconds by
// its own steady clock (a duration, never compared with another's). While
// the station's reach is shorter, a condition no claim meets.
QString takeableSql(const platform::AdoConnection& connection, const QString& column);

// This program run's name on its claims (host, process, start), so that it
// lets go only of its own.
const QString& thisClaimant();

}  // namespace stationClaims
