// fdQM3: the customer display (the pole display facing the guest). Each
// model has its own byte stream: a reset or clear, then the lines in fixed
// byte widths of code page 950 (PadRightB/PadLeftB), with short waits that
// give the display time to clear. DispCD writes to a port the caller holds
// open; CDshowstring opens the port for one message. The two differ a little
// per model, as the displays' drivers always have.
#include "fdQM3_money.h"

#include <AppError.h>
#include <Cp950.h>
#include <PortDevice.h>
#include <basBase.h>

#include <QCoreApplication>
#include <QThread>

namespace fdQM3 {

namespace {

// Takes the bytes one by one because a sequence may hold 0x00, as Noritake's does, and a plain
// string literal would end there.
QByteArray bytes(std::initializer_list<unsigned char> values)
{
    QByteArray out;
    for (unsigned char value : values)
        out += char(value);
    return out;
}

// The width counts code page 950 bytes, not characters: "總計" takes 4 bytes, so at width 20 it is
// followed by 16 spaces.
QByteArray left(const QString& text, int width)
{
    return platform::Cp950::encode(basBase::PadRightB(text, width));
}

QByteArray right(const QString& text, int width)
{
    return platform::Cp950::encode(basBase::PadLeftB(text, width));
}

// Counts characters and adds no padding, unlike left and right: 14 Chinese characters become 28
// bytes, and a short text stays short.
QByteArray firstCharacters(const QString& text, int count)
{
    return platform::Cp950::encode(text.left(count));
}

const QByteArray CR("\r");

// The indicator that "LED8N" lights for the figure line 2 names.
QByteArray led8Indicator(const QString& figure)
{
    // A name not listed below keeps '0'. "找零" gives the bytes 1B 73 34.
    char digit = '0';
    if (figure == u"單價")
        digit = '1';
    else if (figure == u"總計")
        digit = '2';
    else if (figure == u"收款")
        digit = '3';
    else if (figure == u"找零")
        digit = '4';
    return bytes({0x1B, 0x73}) + digit;
}

}  // namespace

// Only builds the pieces and touches no port, so the bytes of a model can be examined without a
// display. Each wait belongs to the time before its piece. The model name must match exactly; an
// unknown one gives an empty list and nothing is sent.
QList<DisplayPiece> displayOutput(const QString& model, bool onOpenPort, const QString& line1, const QString& line2,
                                  const QString& line3)
{
    const int shortWait = onOpenPort ? 0 : 100;
    // Here line2 is not shown as text: it selects the indicator. line3 is unused.
    if (model == u"LED8N")
        return {{bytes({0x1B, 0x51, 0x41}) + platform::Cp950::encode(line1) + CR}, {led8Indicator(line2)}};
    // No line end is sent between the two lines; the padding to 20 bytes is what makes line2 start
    // at byte 21.
    if (model == u"D110")
        return {{bytes({0x1B, 0x40})}, {left(line1, 20) + left(line2, 20), onOpenPort ? 50 : 0}};
    // Only line1 is shown, right-aligned in 10 bytes on an open port and left-aligned otherwise.
    if (model == u"CD7110")
        return {{bytes({0x1B, 0x40})},
                onOpenPort ? DisplayPiece{right(line1, 10), 50} : DisplayPiece{left(line1, 10)}};
    // On an open port pending events are handled before the text, in place of the 50 ms wait.
    if (model == u"D300")
        return {{bytes({0x0C})},
                {left(line1, 20) + CR + left(line2, 20) + CR + left(line3, 30) + CR, onOpenPort ? 0 : 50, onOpenPort}};
    if (model == u"WD304")
        return {{bytes({0x0C})},
                {bytes({0x1B, 0x71, 0x41}) + left(line1, 30) + CR + bytes({0x1B, 0x71, 0x42}) + left(line2, 30) + CR +
                     bytes({0x1B, 0x71, 0x43}) + left(line3, 30) + CR,
                 shortWait}};
    if (model == u"Noritake")
        return {{bytes({0x0E})}, {bytes({0x1B, 0x48, 0x00}) + left(line1, 20) + left(line2, 20), shortWait}};
    if (model == u"CD8240") {
        // The two ways differ in more than timing: the open port gets padded lines, each behind
        // its own command, the single message gets up to 14 characters a line, each ended by LF
        // CR.
        if (onOpenPort)
            return {{bytes({0x0C})},
                    {bytes({0x1B, 0x51, 0x41}) + left(line1, 15) + CR + bytes({0x1B, 0x51, 0x42}) + left(line2, 15) +
                     CR + bytes({0x1B, 0x75, 0x4B}) + left(line3, 40) + CR}};
        const QByteArray lineEnd("\n\r");
        return {{bytes({0x0C})},
                {firstCharacters(line1, 14) + lineEnd + firstCharacters(line2, 14) + lineEnd +
                     firstCharacters(line3, 14) + lineEnd,
                 100}};
    }
    if (model == u"PD7120")
        return {{bytes({0x15, 0x12, 0x0E})},
                onOpenPort ? DisplayPiece{left(line1, 18) + left(line2, 18), 10}
                           : DisplayPiece{left(line1, 20) + left(line2, 20), 100}};
    // Both lines go out as pieces of their own so that a wait can stand between them; a single
    // message waits 200 ms in all.
    if (model == u"PD7220")
        return {{bytes({0x15})},
                {firstCharacters(line1, 18) + bytes({0x01, 0x02, 0x01}), onOpenPort ? 10 : 100},
                {firstCharacters(line2, 18), onOpenPort ? 0 : 100}};
    return {};
}

namespace {

// Events and the wait come before the write, which gives the display time to finish the previous
// piece. The sleep blocks the calling thread.
void writePieces(platform::PortDevice& port, const QList<DisplayPiece>& pieces)
{
    for (const DisplayPiece& piece : pieces) {
        if (piece.pumpEventsBefore)
            QCoreApplication::processEvents();
        if (piece.waitMsBefore > 0)
            QThread::msleep(piece.waitMsBefore);
        port.write(piece.bytes);
    }
}

}  // namespace

// An empty model or a closed port is passed over without a message. The port stays open for the
// caller.
void DispCD(const QString& model, platform::PortDevice& port, const QString& line1, const QString& line2,
            const QString& line3)
{
    try {
        if (model.isEmpty() || !port.isOpen())
            return;
        writePieces(port, displayOutput(model, true, line1, line2, line3));
    } catch (...) {
        basBase::ShowError(QStringLiteral("fdQM3_DispCD"));
    }
}

void CDshowstring(const QString& model, const QString& port, const QString& line1, const QString& line2,
                  const QString& line3)
{
    try {
        if (model.isEmpty())
            return;
        // A port that fails this check costs only a log line; if the open below fails after all,
        // the error box appears.
        if (!basBase::ChkPortOpen(port)) {
            basBase::WriteLog(QStringLiteral("CD連接埠:") + port + QStringLiteral("無法開啟"));
            return;
        }
        platform::PortDevice device;
        if (!device.open(port))
            throw platform::AppError(75, QStringLiteral("Path/File access error: ") + device.errorString());
        writePieces(device, displayOutput(model, false, line1, line2, line3));
    } catch (...) {
        basBase::ShowError(QStringLiteral("fdQM3_CDshowstring"));
    }
}

}  // namespace fdQM3
