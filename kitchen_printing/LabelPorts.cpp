// The raw label-printer ports and the label streams written to them: the
// ESC/POS 35 mm item label and the same label as a DPL job.
#include "LabelPorts.h"

#include "StoreParameter.h"
#include "frmL90.h"

#include <AppError.h>
#include <Clock.h>
#include <Cp950.h>
#include <PortDevice.h>
#include <PortTarget.h>
#include <Prompts.h>
#include <VbRuntime.h>
#include <basBase.h>

#include <QCoreApplication>

#include <map>
#include <memory>

namespace LabelPorts {
namespace {

// The map owns the devices and each key is the number that the streams are handed. The static is
// built at the first call, so no port table exists before a port is needed.
std::map<qint16, std::unique_ptr<platform::PortDevice>>& openPorts()
{
    static std::map<qint16, std::unique_ptr<platform::PortDevice>> ports;
    return ports;
}

std::function<void(float)>& waitHook()
{
    static std::function<void(float)> hook;
    return hook;
}

}  // namespace

bool checkPort(const QString& port)
{
    // Permission is asked first, and a port that fails it is never tried with ChkPortOpen. Both
    // refusals end in the same box.
    if (platform::PortTarget::isPermitted(port) && basBase::ChkPortOpen(port))
        return true;
    platform::MsgBox(QStringLiteral("連接埠無法使用:") + port, platform::vbOKOnly);
    return false;
}

qint16 open(const QString& port)
{
    auto device = std::make_unique<platform::PortDevice>();
    // When either step fails, the device goes away with its unique_ptr and no number is taken.
    if (!device->open(port, true) || !device->makeRawIfTerminal())
        return 0;
    auto& ports = openPorts();
    // The lowest free number is taken: with 1 and 3 open the next port gets 2. A number is
    // therefore used again after its port is closed, and callers must not keep one past close.
    qint16 fileNo = 1;
    while (ports.count(fileNo))
        ++fileNo;
    ports[fileNo] = std::move(device);
    return fileNo;
}

void write(qint16 fileNo, const QByteArray& data)
{
    auto found = openPorts().find(fileNo);
    // An unknown number throws here instead of being ignored, so the stream that called stops at
    // its first write and its own catch reports the error.
    if (found == openPorts().end())
        throw platform::AppError(52, QStringLiteral("Bad file name or number (%1)").arg(fileNo));
    if (!found->second->write(data))
        throw platform::AppError(57, QStringLiteral("Device I/O error: ") + found->second->errorString());
}

void close(qint16 fileNo)
{
    // Erasing the entry destroys the device it owns. A number that is not in the table is no
    // error.
    openPorts().erase(fileNo);
}

bool isOpen(qint16 fileNo)
{
    return openPorts().count(fileNo) > 0;
}

QByteArray bytes(const QString& text)
{
    return platform::Cp950::encode(text);
}

QByteArray line(const QString& text)
{
    return bytes(text) + "\r\n";
}

QByteArray headBytes(const QByteArray& text, int maxBytes)
{
    int at = 0;
    while (at < text.size()) {
        // A lead byte counts as two bytes together with its follower. A lead byte that ends the
        // text has no follower and counts as one, so the scan never steps past the end.
        const int width = platform::Cp950::isLeadByte(uchar(text[at])) && at + 1 < text.size() ? 2 : 1;
        // With maxBytes 18 and 17 single-byte characters before a double-byte one, 17 + 2 is over
        // 18 and the cut stays at 17.
        if (at + width > maxBytes)
            break;
        at += width;
    }
    return text.left(at);
}

void wait(float seconds)
{
    if (waitHook())
        waitHook()(seconds);
    else
        basBase::Wait(seconds);
}

void yield()
{
    QCoreApplication::processEvents();
}

void setWaitForTests(std::function<void(float)> waitFunction)
{
    waitHook() = std::move(waitFunction);
}

}  // namespace LabelPorts

namespace {

// The streams read SlipRemark1 afresh, so a change made while the program
// runs reaches the next label.
void refreshSlipRemark(LabelSettings& form)
{
    QString remark;
    // When the parameter cannot be read the remark becomes empty; the value of an earlier label is
    // not kept.
    form.SlipRemark1 = storeParameter(QStringLiteral("SlipRemark1"), remark) ? remark.trimmed() : QString();
}

// The item's name with its price caption, cut to 14 characters when its
// bytes would not fit two label lines.
QString labelName(const QVariant& itemName, const QVariant& priceCap)
{
    QString name = vb::CStr(itemName);
    const QString cap = vb::CStr(priceCap);
    if (!cap.isEmpty())
        name += u'-' + cap;
    // The limit counts bytes and the cut counts characters. Twenty double-byte characters are 40
    // bytes, over 36, and are cut to 14 characters or 28 bytes. The caption is already part of the
    // name, so the cut can shorten or drop it.
    if (platform::Cp950::byteWidth(name) > 36)
        name = name.left(14);
    return name;
}

QString countText(long labelNumber, const QVariant& totalCount)
{
    return QString::number(labelNumber) + u'/' + vb::CStr(totalCount);
}

}  // namespace

bool LabelPorts::openPort(const QString& formName, QString& port, qint16& fileNo)
{
    try {
        if (!checkPort(port))
            return false;
        const qint16 opened = open(port);
        // The 0 from open is turned into an error so that it is reported by the same catch as a
        // thrown one. fileNo is set only on success and otherwise keeps the caller's value.
        if (opened == 0)
            throw platform::AppError(75, QStringLiteral("Path/File access error: ") + port);
        fileNo = opened;
        return true;
    } catch (...) {
        basBase::ShowError(formName + QStringLiteral("_OpenPort"));
        return false;
    }
}

void LabelPorts::cutLabel(const QString& formName, qint16& fileNo)
{
    try {
        // A failure is shown and ends here; the caller gets no answer about the cut.
        write(fileNo, QByteArray("\x1bi", 2));
    } catch (...) {
        basBase::ShowError(formName + QStringLiteral("_CutLabel"));
    }
}

bool LabelPorts::writeL90P35(const QString& formName, LabelSettings& settings, const QVariant& pvCount,
                             const QVariant& pvItemName, const QVariant& pvPrice, const QVariant& pvPriceCap,
                             const QVariant& pvRemark, qint16& piFNo, const QVariant& pvCheckNo,
                             const QVariant& pvTotalCount, const QVariant& pvPrintCount, const QVariant& pvTblName)
{
    try {
        refreshSlipRemark(settings);
        // ESC @ resets the printer, so it must come before the line spacing that follows; sent
        // later, it would undo it.
        write(piFNo, QByteArray("\x1b@", 2));
        yield();
        // The length 3 is given because the last byte is zero; read as a plain C string, the
        // command would lose it.
        write(piFNo, QByteArray("\x1b\x33\x00", 3));
        wait(0.5f);
        yield();

        const QByteArray name = bytes(labelName(pvItemName, pvPriceCap));
        // The first name line takes up to 18 bytes and the second takes whatever is left, starting
        // at the size of the first. No byte is lost or printed twice when the cut falls at 17.
        const QByteArray firstName = headBytes(name, 18);
        const QString table = vb::CStr(pvTblName);
        const QString checkNo = vb::CStr(pvCheckNo);
        const QString headStart = table.isEmpty() ? QStringLiteral(" 單號.") : table + u'-';
        const long count = long(vb::Val(pvCount));
        const long before = long(vb::Val(pvPrintCount));
        for (long i = 1; i <= count; ++i) {
            // pvPrintCount is the number of labels that came before this call. With 3 before, a
            // count of 2 and a total of 8, the labels read 4/8 and 5/8.
            const long labelNumber = before + i;
            // Each label is gathered whole and sent with one write.
            QByteArray label;
            // The running count is tied to the check number: without one, the head line shows only
            // its start.
            label += line(checkNo.isEmpty() ? headStart
                                            : headStart + checkNo + QStringLiteral("  數.") +
                                                  countText(labelNumber, pvTotalCount));
            label += line(QString(20, u'-'));
            label += "  " + firstName + "\r\n";
            label += "  " + name.mid(firstName.size()) + "\r\n";
            label += line(QStringLiteral("  ") + vb::CStr(pvRemark));
            if (settings.KPLabelNoPrice != u"Y")
                label += line(basBase::PadLeftB(QStringLiteral("$") + vb::CStr(pvPrice), 19));
            // An empty SlipRemark1 is replaced by the table name in brackets, so the footer line
            // is always written.
            label += line(basBase::PadLeftB(
                settings.SlipRemark1.isEmpty() ? u'[' + table + u']' : settings.SlipRemark1, 20));
            // The literal is split because B and 0 are hex digits and would otherwise be read as
            // part of the \x00 escape. The length 7 keeps the zero byte inside the command.
            label += QByteArray("\x1c(L\x02\x00" "B0", 7);
            write(piFNo, label);
            // The test uses the running number, not i, so labels of earlier calls count too: with
            // 28 before, the pause comes after the second label of this call.
            if (labelNumber == 30 || labelNumber == 60 || labelNumber == 90) {
                // The printer's buffer fills on long batches: let it print.
                basBase::WriteLog(QStringLiteral("處理標籤數太多, 需暫停送單"));
                // Ten waits of one second, each followed by a yield, let the program handle its
                // events during the pause, which one wait of ten seconds would not.
                for (int second = 0; second < 10; ++second) {
                    wait(1);
                    yield();
                }
            }
        }
        return true;
    } catch (...) {
        basBase::ShowError(formName + QStringLiteral("_L90P35"));
        return false;
    }
}

bool frmL90::openport(QString& pvLPTport, qint16& piFNo)
{
    return LabelPorts::openPort(objectName(), pvLPTport, piFNo);
}

void frmL90::CutLabel(qint16& piFNo)
{
    LabelPorts::cutLabel(objectName(), piFNo);
}

void frmL90::OpenDrawer(const QVariant&)
{
    // The label printers have no drawer.
}

bool frmL90::L90P35(const QVariant& pvCount, const QVariant& pvItemName, const QVariant& pvPrice,
                    const QVariant& pvPriceCap, const QVariant& pvRemark, qint16& piFNo, const QVariant& pvCheckNo,
                    const QVariant& pvTotalCount, const QVariant& pvPrintCount, const QVariant& pvTblName)
{
    return LabelPorts::writeL90P35(objectName(), *this, pvCount, pvItemName, pvPrice, pvPriceCap, pvRemark, piFNo,
                                   pvCheckNo, pvTotalCount, pvPrintCount, pvTblName);
}

// Builds one DPL job per label and writes it to the open port piFNo. The numbering works as in the
// ESC/POS stream, but the texts are cut by characters and there is no long pause. An error shows
// under a fixed name and ends the remaining labels.
bool frmL90::ARGP35(const QVariant& pvCount, const QVariant& pvItemName, const QVariant& pvPrice,
                    const QVariant& pvPriceCap, const QVariant& pvRemark, qint16& piFNo, const QVariant& pvCheckNo,
                    const QVariant& pvTotalCount, const QVariant& pvPrintCount, const QVariant& pvTblName)
{
    Q_UNUSED(pvTblName);
    try {
        refreshSlipRemark(*this);
        const QString name = labelName(pvItemName, pvPriceCap);
        const QString remark = basBase::PadRightB(pvRemark, 13);
        const QString checkNo = vb::CStr(pvCheckNo);
        const long count = long(vb::Val(pvCount));
        const long before = long(vb::Val(pvPrintCount));
        // Each record is its head, the data in code page 950 and a single CR. The heads are handed
        // over as C strings, so none may hold a zero byte.
        auto record = [](const char* head, const QString& data = QString()) {
            return QByteArray(head) + LabelPorts::bytes(data) + '\r';
        };
        for (long i = 1; i <= count; ++i) {
            QByteArray job;
            job += record("\x02KI<0");
            job += record("\x02L");
            job += record("D11");
            job += record("120000000850115", countText(before + i, pvTotalCount));
            job += record("120000000850010",
                          u'[' + platform::Clock::now().toString(QStringLiteral("HH:mm")) + u']');
            if (!checkNo.isEmpty())
                job += record("1;0005000850070", checkNo);
            job += record("120000000780010", QString(22, u'-'));
            // The name is split after nine characters, which is 18 bytes when all are double-byte.
            // A short name leaves the second record with no data, but the record is still sent.
            job += record("1;0005000680010", name.left(9));
            job += record("1;0005000530010", name.mid(9));
            LabelPorts::yield();
            job += record("1;0005000380010", QStringLiteral("口味:") + remark.left(4));
            job += record("1;0005000250010", remark.mid(4));
            job += record("122200000400095", vb::CStr(pvPrice));
            job += record("1;0005000100010", SlipRemark1);
            job += record("PE");
            job += record("H15");
            job += record("E");
            LabelPorts::write(piFNo, job);
        }
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("frmL90_ARGP35"));
        return false;
    }
}
