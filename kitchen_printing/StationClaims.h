// Claims between stations. Two programs on one store may reach for the same
// print (a delayed kitchen ticket that fell due, a KDS slip left unprinted):
// each claims it in one guarded statement before it prints, so only one
// prints it. A claim older than any print can take was left by a program that
// ended between its claim and its record: any station may take it over.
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

// The store's clock now, as an SQL expression of the connection's engine:
// whole seconds since 1970, UTC.
QString storeNowSql(const platform::AdoConnection& connection);

// "<column> < <the store's now> - kExpirySeconds": the claim time in
// `column` has expired.
QString expiredSql(const platform::AdoConnection& connection, const QString& column);

// This program run's name on its claims (host, process, start), so that it
// lets go only of its own.
const QString& thisClaimant();

}  // namespace stationClaims
