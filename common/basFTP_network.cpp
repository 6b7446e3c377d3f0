// The connection helpers of basFTP: the network state and the TCP connect of
// a socket.
#include "basFTP.h"

#include "basBase.h"

#include <AppError.h>
#include <NetworkState.h>

#include <QCoreApplication>
#include <QTcpSocket>

namespace basFTP {

bool IsNetConnected(long& flags)
{
    return platform::NetworkState::connected(flags);
}

bool ConnectTCP(const QString& host, int port, QTcpSocket* socket)
{
    try {
        if (!socket)
            throw platform::AppError(91, QStringLiteral("Object variable or With block variable not set"));
        // Checked before the cast to quint16, which would wrap 65536 to 0. The throw lands in the
        // catch below and ends in False.
        if (port < 0 || port > 65535)
            throw platform::AppError(380, QStringLiteral("Invalid property value"));
        // Drops any earlier connection at once, since connectToHost needs an unconnected socket.
        socket->abort();
        socket->connectToHost(host, quint16(port));
        QCoreApplication::processEvents();
        basBase::Wait(1);
        // A refused connection raises no exception here, so the caller must read the socket's
        // state.
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmQMSQ_ConnectTCP"));
        return false;
    }
}

}  // namespace basFTP
