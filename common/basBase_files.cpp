// Files, folders, processes and serial ports.
#include "basBase.h"

#include <QThread>

namespace basBase {

void Wait(float seconds)
{
    qint64 milliseconds = qint64(double(seconds) * 1000);
    if (milliseconds > 0)
        QThread::msleep(quint64(milliseconds));
}

}  // namespace basBase
