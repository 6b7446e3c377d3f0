// The fixture of the item-label tests: a store database on each engine, the
// label print form on a recording label printer "L1" (40 x 30 mm labels)
// whose file collects every job sent, the store parameters the labels read,
// and the labels of one call as recorded lines.
#pragma once

#include <Databases.h>
#include <ItemLabelLayouts.h>
#include <PrintDocument.h>
#include <Printers.h>
#include <RecordingBackend.h>
#include <SettingsStore.h>
#include <basADODB.h>
#include <basBase.h>
#include <fdQM3.h>
#include <frmL90.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

namespace testsupport {

class ItemLabelTest : public StoreDatabaseTest {
protected:
    static inline const QString kPrinter = QStringLiteral("L1");
    static inline const QString kPrinter50 = QStringLiteral("L50");  // 50 x 30 mm labels
    static inline const QString kPrinter25 = QStringLiteral("L25");  // 25 x 40 mm labels
    // The label printer of a layout's label size.
    static QString printerFor(const char* layout)
    {
        const QString name = QString::fromLatin1(layout);
        return name == u"WINP50A" ? kPrinter50 : name == u"WINP25D" ? kPrinter25 : kPrinter;
    }

    void SetUp() override
    {
        StoreDatabaseTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        platform::Printers::configure(kPrinter, path(QStringLiteral("l1.txt")), QStringLiteral("record"),
                                      QStringLiteral("40x30"));
        platform::Printers::configure(kPrinter50, path(QStringLiteral("l50.txt")), QStringLiteral("record"),
                                      QStringLiteral("50x30"));
        platform::Printers::configure(kPrinter25, path(QStringLiteral("l25.txt")), QStringLiteral("record"),
                                      QStringLiteral("25x40"));
        platform::Printers::setTestPrinters({kPrinter, kPrinter50, kPrinter25});
        resetGlobals();
        basBase::gCustName = QStringLiteral("好味餐廳");
        fdQM3::gStoreID = QStringLiteral("S01");
    }
    void TearDown() override
    {
        platform::Printers::clearTestPrinters();
        resetGlobals();
        StoreDatabaseTest::TearDown();
    }
    static void resetGlobals()
    {
        fdQM3::gCustApp.clear();
        fdQM3::gProdAPP = QStringLiteral("N");
        fdQM3::gStoreID.clear();
        basBase::gCustName.clear();
        basBase::gDateSep = QStringLiteral("/");
    }

    static void param(const QString& id, const QString& value)
    {
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID = ?"), {id});
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES (?, ?)"), {id, value});
    }

    // The form as the settings in the store leave it after its load.
    static frmL90& loadedForm()
    {
        frmL90& form = frmL90::instance();
        form.Form_Load();
        form.vsp->setDevice(kPrinter);
        return form;
    }

    // The pages one or more layout calls draw into one document opened as
    // the order label batch opens it; the document is held, not sent.
    static QStringList drawn(const std::function<void(frmL90&)>& calls)
    {
        frmL90& form = frmL90::instance();
        platform::PrintDocument& vsp = *form.vsp;
        vsp.setPreview(true);
        vsp.setMarginLeft(0);
        vsp.setMarginTop(0);
        vsp.setMarginRight(0);
        vsp.setMarginBottom(0);
        vsp.setFontName(QStringLiteral("細明體"));
        vsp.setFontBold(false);
        vsp.setDocName(QStringLiteral("labels"));
        vsp.StartDoc();
        calls(form);
        vsp.EndDoc();
        vsp.setPreview(false);
        QStringList lines = platform::RecordingBackend::render(vsp.record());
        lines.removeFirst();  // the document line
        return lines;
    }
    static QStringList drawnOne(const std::function<bool(frmL90&)>& call, bool expected = true)
    {
        return drawn([&](frmL90& form) { EXPECT_EQ(call(form), expected); });
    }

    // The nine arguments of an item label as the order label batch gives them.
    static ItemLabelArgs labelArgs(const QVariant& count, const QString& name, const QString& note = QString(),
                                   const QString& checkNo = QStringLiteral("015"), const QVariant& printCount = 0,
                                   const QVariant& total = 5, const QString& priceCap = QString())
    {
        ItemLabelArgs args;
        args.pvCount = count;
        args.pvItemName = name;
        args.pvPrice = QStringLiteral("120");
        args.pvPriceCap = priceCap;
        args.pvItemNote = note;
        args.pvCheckNo = checkNo;
        args.pvTotalCount = total;
        args.pvPrintCount = printCount;
        args.pvTblName = QStringLiteral("A1");
        return args;
    }

    // The texts of the recorded text lines, as `end "text"` or `"text"`.
    static QString textOf(const QString& line)
    {
        static const QRegularExpression text(QStringLiteral("^p\\d+ text \\(.*?\\) \".*?\" \\S+ (?:bold )?c\\d+ a\\d+ (end )?(\".*\")$"));
        const QRegularExpressionMatch match = text.match(line);
        return match.hasMatch() ? match.captured(1) + match.captured(2) : QString();
    }
    static QStringList texts(const QStringList& lines)
    {
        QStringList found;
        for (const QString& line : lines) {
            if (!textOf(line).isEmpty())
                found << textOf(line);
        }
        return found;
    }
    // The printed characters of the text lines from..to (wrapped pieces joined).
    static QString joinedText(const QStringList& lines, int from, int to)
    {
        QString joined;
        for (int i = from; i < to && i < lines.size(); ++i) {
            QString text = textOf(lines[i]);
            if (text.startsWith(QStringLiteral("end ")))
                text.remove(0, 4);
            joined += text.mid(1, text.size() - 2);
        }
        return joined;
    }

    // A PDF of what print() sends to a PDF printer in SCREENSHOT_DIR (the
    // test folder when unset), to look at as a cook would.
    void expectPdf(const QString& fileName, const std::function<void(frmL90&)>& print)
    {
        const QString pdfFolder = qEnvironmentVariable("SCREENSHOT_DIR", folder.path());
        QDir().mkpath(pdfFolder);
        const QString pdf = pdfFolder + u'/' + fileName;
        QFile::remove(pdf);
        platform::Printers::configure(QStringLiteral("PDF"), pdf, QStringLiteral("pdf"), QStringLiteral("40x30"));
        platform::Printers::setTestPrinters({kPrinter, kPrinter50, kPrinter25, QStringLiteral("PDF")});
        frmL90& form = loadedForm();
        form.vsp->setDevice(QStringLiteral("PDF"));
        print(form);
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << pdf.toStdString();
        EXPECT_TRUE(file.read(5).startsWith("%PDF-"));
        form.vsp->setDevice(kPrinter);
    }
};

}  // namespace testsupport
