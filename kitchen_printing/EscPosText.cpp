// The ESC/POS senders of the receipt-printer form: a text goes into vsp's open
// document as code-page-950 bytes, control bytes and all, through the
// document's raw channel. The raw document reaches its printer as one raw job
// holding the records in call order, nothing added around them.
#include "EscPosText.h"
#include "frmTMSlip.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <Cp950.h>
#include <PrintDocument.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>

namespace escPosText {
namespace {

QString bytes(std::initializer_list<int> codes)
{
    QString text;
    for (int code : codes)
        text += QChar(code);
    return text;
}

}  // namespace

QString initialise() { return bytes({27, 64}); }
QString alignLeft() { return bytes({27, 97, 0}); }
QString singleByteSize(int mode) { return bytes({27, 33, mode}); }
QString doubleByteSize(int mode) { return bytes({28, 33, mode}); }
QString lineSpacing(int dots) { return bytes({27, 51, dots}); }
QString feedOneLine() { return bytes({27, 100, 1}); }
QString partialCut() { return bytes({27, 105}); }
QString rule() { return QString(42, u'-'); }

bool step(const QString& procName, const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (...) {
        basBase::LogError(procName);
        return false;
    }
}

QString fieldText(platform::AdoRecordset& rows, const QString& name, const QString& procName)
{
    QString text;
    step(procName, [&] { text = basADODB::FieldText(rows, name); });
    return text;
}

bool atEnd(platform::AdoRecordset& rows, const QString& procName)
{
    bool end = true;
    step(procName, [&] { end = rows.eof(); });
    return end;
}

QString itemName(const QString& itemName, const QString& itemType, const QString& priceCap)
{
    QString name = itemName;
    if (itemType == u"S2" || itemType == u"SX")
        name = QStringLiteral(" -") + name;
    else if (itemType == u"A1" || itemType == u"T1" || itemType == u"AN" || itemType == u"TN")
        name = QStringLiteral(" (") + name + QStringLiteral(") ");
    if (!priceCap.isEmpty())
        name += u'-' + priceCap;
    return name;
}

}  // namespace escPosText

namespace {

// A record's count is a signed 16-bit number on the printers' pass-through
// path: a longer text was never deliverable as one record, so it is refused
// whole rather than cut.
constexpr qsizetype kMaxRecordBytes = 32767;

void sendRecord(platform::PrintDocument& vsp, const QString& text, const QString& procName)
{
    try {
        const QByteArray record = platform::Cp950::encode(text);
        if (record.size() > kMaxRecordBytes)
            throw platform::AppError(6, QStringLiteral("溢位: %1 位元組").arg(record.size()));
        vsp.PassThrough(record);
    } catch (...) {
        basBase::ShowError(procName);
    }
}

}  // namespace

void frmTMSlip::EscText(const QString& psText)
{
    sendRecord(*vsp, psText, QStringLiteral("frmTMSlip_EscText"));
}

void frmTMSlip::EscTextLF(const QString& psText)
{
    sendRecord(*vsp, psText + u'\n', QStringLiteral("frmTMSlip_EscTextLF"));
}
