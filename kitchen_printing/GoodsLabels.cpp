// Goods labels: price labels with a barcode of the item code, written as
// ESC/POS straight to a label printer's raw port. Each call is a whole job:
// it checks and opens its port, writes every label, cuts and closes.
#include "LabelPorts.h"
#include "frmL90.h"

#include <AppError.h>
#include <Cp950.h>
#include <VbRuntime.h>
#include <basBase.h>

#include <functional>

namespace {

// The length is given because the bytes contain a NUL, at which a plain C string would end. The
// literal is split so that "B0" is not read as part of the hex escape before it.
const QByteArray kFeedToCut("\x1c(L\x02\x00" "B0", 7);
const QByteArray kCut("\x1bi", 2);
const QByteArray kInit("\x1b@", 2);

// Appends the codes one byte each, so a 0 argument is sent as a real byte and does not end the
// command.
QByteArray command(std::initializer_list<int> codes)
{
    QByteArray bytes;
    for (int code : codes)
        bytes += char(code);
    return bytes;
}

// GS k m data NUL: the barcode of the item code.
QByteArray barcode(int system, const QVariant& itemCode)
{
    // The trailing NUL ends the barcode data; without it the printer would take the bytes that
    // follow as part of the code.
    return command({0x1d, 0x6b, system}) + LabelPorts::bytes(vb::CStr(itemCode)) + '\0';
}

// The frame of the three labels: the port check, the start, the labels each
// followed by the feed to the cutting position and, every cutEvery labels,
// a cut; after the last the end and a cut of what was not yet cut.
struct GoodsJob {
    const char* errorLabel;
    QString port;
    // With 0 or less no label is written, but the port is still opened and the start and end bytes
    // are sent.
    long count = 0;
    int cutEvery = 0;  // 0: no cut between labels
    // Runs once, after the port is open and before the first label.
    std::function<void(qint16 fileNo)> start;
    // Called anew for each label while runGoodsJob runs. The label methods capture their locals by
    // reference, so a job must not outlive the method that built it.
    std::function<QByteArray()> label;
    QByteArray end;
};

// A port refused by checkPort gives false before anything is opened. Later failures come as
// exceptions to the one handler, which reports them under errorLabel and closes the port.
bool runGoodsJob(const GoodsJob& job)
{
    // Declared outside the try so that the handler can reach it.
    qint16 fileNo = 0;
    try {
        if (!LabelPorts::checkPort(job.port))
            return false;
        fileNo = LabelPorts::open(job.port);
        if (fileNo == 0)
            throw platform::AppError(75, QStringLiteral("Path/File access error: ") + job.port);
        job.start(fileNo);
        int uncut = 0;
        for (long i = 1; i <= job.count; ++i) {
            LabelPorts::write(fileNo, job.label() + kFeedToCut);
            ++uncut;
            // With 25 labels and a cut every 10, cuts follow labels 10 and 20.
            if (job.cutEvery > 0 && uncut >= job.cutEvery) {
                LabelPorts::write(fileNo, kCut);
                uncut = 0;
            }
        }
        // Cuts off the remainder, here the last 5 of 25. With 20 labels uncut is 0 and no second
        // cut follows; with cutEvery 0 this is the single cut of the job.
        LabelPorts::write(fileNo, job.end + (uncut != 0 ? kCut : QByteArray()));
        LabelPorts::close(fileNo);
        return true;
    } catch (...) {
        basBase::ShowError(QString::fromLatin1(job.errorLabel));
        LabelPorts::close(fileNo);
        return false;
    }
}

}  // namespace

bool frmL90::BL_50X55(const QVariant& pvCount, const QVariant& pvItemName, const QVariant& pvPrice,
                      const QVariant& pvItemCode, const QVariant& pvLine1, const QVariant& pvLine2,
                      const QVariant& pvLine3, const QVariant& pvProdDate, const QVariant& pvEndDate,
                      const QVariant& pvLPTport)
{
    QString name = vb::CStr(pvItemName);
    // 22 bytes are 11 double-byte characters, the room the two name lines offer: 7 on the first
    // and 4 beside the price.
    if (name.size() > 11)
        name = basBase::PadRightB(name, 22);
    const QString first = name.size() > 7 ? name.left(7) : name;
    const QString rest = name.size() > 7 ? name.mid(7) : QString();
    const QString price = vb::CStr(pvPrice);
    const QString code = vb::CStr(pvItemCode);
    // The first ingredient line has a visible lead and prints even without a value. The other two
    // have a lead of blanks only and shrink to an empty line.
    auto ingredient = [](const QString& lead, const QVariant& text) {
        const QString value = vb::CStr(text);
        return LabelPorts::line(value.isEmpty() && lead.trimmed().isEmpty() ? QString() : lead + value);
    };
    GoodsJob job{"frmL90_BL_50X55", vb::CStr(pvLPTport), long(vb::Val(pvCount)), 10, {}, {}, {}};
    job.start = [](qint16 fileNo) {
        LabelPorts::write(fileNo, kInit);
        LabelPorts::wait(0.1f);
    };
    job.label = [&] {
        QByteArray label = LabelPorts::line(QStringLiteral(" _< ") + basBase::gCustName + QStringLiteral(" >_"));
        label += command({0x1b, 0x21, 48, 0x1c, 0x21, 12});
        label += LabelPorts::line(first);
        // Both forms fill 16 columns, 1 + 15 or 8 + 1 + 7, so the price ends at the same place
        // with or without a second name line.
        label += LabelPorts::line(rest.isEmpty() ? QStringLiteral("$") + basBase::PadLeftB(price, 15)
                                                 : basBase::PadRightB(rest, 8) + u'$' + basBase::PadLeftB(price, 7));
        label += command({0x1b, 0x21, 0, 0x1c, 0x21, 0, 0x1b, 0x45, 1});
        label += ingredient(QStringLiteral("成份: "), pvLine1);
        label += ingredient(QString(6, u' '), pvLine2);
        label += ingredient(QString(6, u' '), pvLine3);
        label += LabelPorts::line(vb::CStr(pvProdDate) + u'~' + vb::CStr(pvEndDate));
        label += command({0x1d, 0x68, 99, 0x1d, 0x77, 2, 0x1d, 0x48, 2, 0x1d, 0x66, 49});
        // Codes of 12 or more characters use barcode system 6, shorter ones system 4.
        label += barcode(code.size() > 11 ? 6 : 4, pvItemCode) + "\r\n";
        // Emphasis goes off again here, so the shop name of the next label starts in normal
        // weight.
        label += command({0x1b, 0x45, 0});
        return label;
    };
    return runGoodsJob(job);
}

bool frmL90::BL_40x25(const QVariant& pvCount, const QVariant& pvItemName, const QVariant& pvPrice,
                      const QVariant& pvItemCode, const QVariant& pvPrinter)
{
    const QString name = vb::CStr(pvItemName);
    const QString price = QStringLiteral(" $") + vb::CStr(pvPrice);
    // 24 bytes hold 12 double-byte characters. A name of 13 Chinese characters is 26 bytes wide,
    // so it breaks into 12 and 1 with the price behind the rest; one of exactly 12 stays on one
    // line.
    const bool twoLines = platform::Cp950::byteWidth(name) > 24;
    const QString line1 = twoLines ? name.left(12) : name;
    const QString line2 = twoLines ? name.mid(12) + price : QString(16, u' ') + price;
    // No cuts between labels. The end bytes switch off the emphasis that the start step switched
    // on for the whole job.
    GoodsJob job{"frmL90_BL_40x25", vb::CStr(pvPrinter), long(vb::Val(pvCount)), 0, {}, {}, command({0x1b, 0x45, 0})};
    job.start = [](qint16 fileNo) {
        LabelPorts::write(fileNo, kInit);
        LabelPorts::wait(0.1f);
        LabelPorts::write(fileNo, command({0x1b, 0x45, 1}));
    };
    job.label = [&] {
        return LabelPorts::line(line1) + LabelPorts::line(line2) +
               command({0x1d, 0x68, 90, 0x1d, 0x77, 2, 0x1d, 0x48, 0}) + barcode(4, pvItemCode);
    };
    return runGoodsJob(job);
}

bool frmL90::BL_35X25(const QVariant& pvCount, const QVariant& pvItemName, const QVariant& pvPrice,
                      const QVariant& pvItemCode, const QVariant& pvLPTport)
{
    // At most 14 characters: 9 on the first line and up to 5 on the second.
    const QString name = vb::CStr(pvItemName).left(14);
    const QString price = vb::CStr(pvPrice);
    const bool shortName = name.size() <= 9;
    const QString second = name.mid(9);
    const QString line1 = u'<' + (shortName ? name + u'>' : name.left(9));
    // Keeps the price in place by counting each character of the rest as two columns: 3 characters
    // take 6 and get 4 blanks, 5 take all 10 and get none.
    const QString line2 = shortName ? QString(10, u' ') + u'$' + price
                                    : second + QString(qMax(0, 10 - 2 * int(second.size())), u' ') +
                                          QStringLiteral("> $") + price;
    GoodsJob job{"frmL90_BL_35X25", vb::CStr(pvLPTport), long(vb::Val(pvCount)), 10, {}, {}, {}};
    job.start = [](qint16 fileNo) {
        LabelPorts::yield();
        LabelPorts::write(fileNo, kInit + command({0x1b, 0x33, 0}) + kInit);
        LabelPorts::wait(0.5f);
        LabelPorts::yield();
    };
    job.label = [&] {
        return LabelPorts::line(line1) + LabelPorts::line(line2) +
               command({0x1d, 0x68, 90, 0x1d, 0x77, 2, 0x1d, 0x48, 2}) + barcode(4, pvItemCode);
    };
    return runGoodsJob(job);
}
