// A store parameter as the print forms read it at load: set only when its
// row exists and its value is not empty; otherwise the caller's default
// applies (getParamValue records its own errors, so an unreachable store
// gives every parameter its default).
#pragma once

#include <QString>

bool storeParameter(const QString& id, QString& value);
