// The print forms' store parameter read.
#include "StoreParameter.h"

#include <basADODB.h>

bool storeParameter(const QString& id, QString& value)
{
    QString read;
    if (!basADODB::getParamValue(id, read) || read.isEmpty())
        return false;
    value = read;
    return true;
}
