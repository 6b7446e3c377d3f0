// One unit of work on a database: the statements of the step run in one
// transaction, committed when the step returns and rolled back when it
// throws (the error then goes on to the caller's trap).
#pragma once

#include "AdoConnection.h"

namespace platform {

template <class Step>
void inOneTransaction(AdoConnection& connection, Step&& step)
{
    connection.beginTrans();
    try {
        step();
        connection.commitTrans();
    } catch (...) {
        try {
            connection.rollbackTrans();
        } catch (...) {
        }
        throw;
    }
}

}  // namespace platform
