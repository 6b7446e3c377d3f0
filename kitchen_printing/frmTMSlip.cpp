// frmTMSlip: the form, its load step, the job guard and the steps every
// slip shares (start in a known state, red reset, bell, end, log, stamps).
#include "frmTMSlip.h"

#include "InkSpacer.h"

#include <Paths.h>
#include <PrintDocument.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include <fdQM3_kitchen.h>

#include <QCoreApplication>
#include <QDir>

namespace {

// A twip is 1/1440 inch, so at 96 pixels per inch one pixel is 1440 / 96 = 15 twips.
constexpr int kTwipsPerPixel = 15;

}  // namespace

frmTMSlip& frmTMSlip::instance()
{
    // Built once and kept, so a reference handed out stays valid across Unload, which only clears
    // loaded_ and leaves the object in place.
    static frmTMSlip* form = nullptr;
    if (!form)
        form = new frmTMSlip;
    return *form;
}

frmTMSlip::frmTMSlip() : LabelPrintForm(QStringLiteral("frmTMSlip"), QStringLiteral("TM印表機預覽視窗"))
{
    setGeometry(7710 / kTwipsPerPixel, 1575 / kTwipsPerPixel, width(), height());
    Form_Load();
}

void frmTMSlip::Form_Load()
{
    CheckTailY = 8000;
    // Starting from a fresh object keeps values of an earlier load from lingering when the form is
    // loaded again.
    settings = TMSlipSettings();
    settings.load(fdQM3::gCustApp);
    // A failure here is shown but does not stop the load: the fields below are still set and
    // loaded_ becomes true, so the next job does not repeat this step.
    try {
        prepareControl(0, QStringLiteral("Arial"));
    } catch (...) {
        basBase::ShowError(QStringLiteral("Form_Load"));
    }
    KPortFORM = settings.KPortFORM;
    KPortSlipNo.clear();
    TableCaption = basBase::gCustName == u"Lomiran" ? QStringLiteral("桌號") : QString();
    OrderRemark.clear();
    NoBell = false;
    loaded_ = true;
}

bool frmTMSlip::beginJob()
{
    if (jobRunning_)
        return false;
    // Set before the load step, so a job asked for while that step runs is already refused. The
    // flag is a plain bool: it stops re-entry on one thread and does not synchronise several
    // threads.
    jobRunning_ = true;
    ensureLoaded();  // a pass list unloads the form: the next job reads the settings afresh
    return true;
}

void frmTMSlip::ensureLoaded()
{
    if (!loaded_)
        Form_Load();
}

void frmTMSlip::endJob()
{
    jobRunning_ = false;
}

bool frmTMSlip::runGuardedJobLogging(const QString& busyLine, const std::function<bool()>& work)
{
    if (!beginJob()) {
        basBase::WriteLog(busyLine);
        return false;
    }
    // Created only after beginJob said yes, so a refused call cannot clear the flag of the job
    // that is still running. Its destructor runs on return and on a throw alike.
    struct JobEnd {
        frmTMSlip& form;
        ~JobEnd() { form.endJob(); }
    } jobEnd{*this};
    return work();
}

bool frmTMSlip::runGuardedJob(const QString& who, const std::function<bool()>& work)
{
    return runGuardedJobLogging(who + QStringLiteral(": 另一張單列印中, 稍後再印"), work);
}

bool frmTMSlip::runGuardedJob(const QString& who, const QString& subject, const std::function<bool()>& work)
{
    return runGuardedJobLogging(who + QStringLiteral(": 另一張單列印中, 稍後再印: ") + subject, work);
}

// False comes back only when the document is known to be closed; an error from either call is
// logged and still answers true.
bool frmTMSlip::endOpenDocument(const QString& procName)
{
    try {
        if (!vsp->IsDocOpen())
            return false;
        vsp->EndDoc();
    } catch (...) {
        basBase::LogError(procName);
    }
    return true;
}

bool frmTMSlip::runDocumentJob(const QString& procName, bool showError, const std::function<void()>& work)
{
    return runGuardedJob(procName, [&] {
        try {
            work();
            return true;
        } catch (...) {
            // The error is reported while the guard is still held, so a job that starts during the
            // message is refused and cannot touch the document that is closed just below.
            if (showError)
                basBase::ShowError(procName);
            else
                basBase::LogError(procName);
            endOpenDocument(procName);
            return false;
        }
    });
}

// The font size is not set here, so each job has to choose its own.
void frmTMSlip::startDocument(const QString& docName)
{
    vsp->setPreview(false);
    vsp->setDocName(docName);
    vsp->setMarginLeft(0);
    vsp->setMarginRight(0);
    vsp->setMarginTop(0);
    vsp->setMarginBottom(0);
    vsp->setTextColor(0);
    vsp->setFontName(QStringLiteral("Arial"));
    vsp->setFontBold(false);
    vsp->StartDoc();
}

void frmTMSlip::resetInk()
{
    vsp->setTextColor(0);
    vsp->setFontName(QStringLiteral("8 cpi"));
    vsp->setFontSize(8);
    // The blank line has to go out while "8 cpi" is selected, as it carries the black ink into the
    // document; Arial is chosen again only afterwards.
    inkSpacerLine(*vsp, QStringLiteral(" \r\n"), 200);
    vsp->setFontName(QStringLiteral("Arial"));
}

bool frmTMSlip::finishDocument(bool redOn, const QString& procName)
{
    // Each step catches its own error, so a failed ink reset or bell cannot keep EndDoc from being
    // reached.
    auto step = [&procName](const auto& work) {
        try {
            work();
            return true;
        } catch (...) {
            basBase::LogError(procName);
            return false;
        }
    };
    if (redOn)
        step([&] { resetInk(); });
    if (!NoBell) {
        step([&] {
            vsp->setFontName(QStringLiteral("control"));
            vsp->Text(QStringLiteral("C"));
            // Timers may fire in here; the job guard is what turns away a slip they ask for.
            QCoreApplication::processEvents();
            // One ring silences the slips after it until NoBell is cleared again, as the load step
            // does. If the bell text throws, this line is skipped and the next slip tries again.
            NoBell = true;
        });
    }
    const QString docName = vsp->DocName();
    // Accepted means no more than that EndDoc did not throw; the earlier steps do not affect the
    // answer.
    const bool accepted = step([&] { vsp->EndDoc(); });
    if (accepted)
        writePrintLog(docName);
    step([&] { vsp->setDocName(platform::Paths::programName()); });
    return accepted;
}

// For example "\\PC1\TM:1" becomes "__PC1_TM_1.log". Names that differ only in replaced characters
// share one log file.
QString printLogFileName(const QString& printerName)
{
    static const QString kUnsafe = QStringLiteral("/\\:*?\"<>|");
    QString name = printerName;
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || kUnsafe.contains(c))
            c = u'_';
    }
    // An empty name gives "_.log", and "." gives "_..log".
    if (name.isEmpty() || name == u"." || name == u"..")
        name = QStringLiteral("_") + name;
    return name + QStringLiteral(".log");
}

void frmTMSlip::writePrintLog(const QString& docName)
{
    if (settings.LogMode != u"Y")
        return;
    // An existing folder is matched whatever its letter case, so a second one is not created
    // beside it on a case-sensitive file system.
    QString folder = platform::Paths::findNoCase(platform::Paths::programFolder(), QStringLiteral("LOG"));
    if (folder.isEmpty()) {
        folder = platform::Paths::join(platform::Paths::programFolder(), QStringLiteral("LOG"));
        QDir().mkpath(folder);
    }
    basBase::WriteLog(docName, platform::Paths::join(folder, printLogFileName(vsp->Device())));
}

// The caller is not told about rows that failed; the log is the only trace.
void frmTMSlip::stampRows(const QList<qint64>& rowNumbers, const QString& slipNo, const QString& procName)
{
    if (slipNo.startsWith(u'補'))
        return;  // a reprint is printed, never recorded
    for (qint64 rowNumber : rowNumbers) {
        try {
            basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET KSMark = ? WHERE RNo = ?"),
                                   {slipNo, rowNumber});
        } catch (...) {
            basBase::LogError(procName);
        }
    }
}
