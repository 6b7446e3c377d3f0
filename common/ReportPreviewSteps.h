// ReportPreviewSteps: what the report preview windows do alike beyond their
// shared button bar: load steps that ask after a failing step whether to go
// on, printing a text box or a text file as a document in "標楷體" 10 pt,
// portrait or landscape, and drawing over every page of a finished document.
#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <initializer_list>

class QWidget;

namespace platform {
class PrintDocument;
}

namespace ReportPreviewSteps {

// Runs the steps in order. A step that fails is reported through
// basBase::ShowErrorAsk under the label; the next step runs only after a Yes.
void runAsking(const QString& label, std::initializer_list<std::function<void()>> steps);

// The print members of the text previews: landscape only for the paper type
// "Landscape" exactly (case counts), else portrait; "標楷體" 10, not bold,
// left-aligned (whatever the last page overlay left behind); one document
// holding the whole text of the text box (PrintTXT) or of the CP950 text
// file (PrintFile); then the window is shown without waiting. An error is
// reported under "PrintTXT" or "PrintFile" and the window stays as it was.
void printTextBox(QWidget& window, platform::PrintDocument& vsp, QWidget* pTxtCtrl, const QVariant& pvPaperType);
void printTextFile(QWidget& window, platform::PrintDocument& vsp, const QVariant& pvFileName,
                   const QVariant& pvPaperType);

// Calls stamp(page, pages) for every page of the finished document, inside
// an overlay of that page. A stamp that fails ends its overlay and the error
// goes on to the caller; later pages are not stamped.
void stampEveryPage(platform::PrintDocument& vsp, const std::function<void(int page, int pages)>& stamp);

}  // namespace ReportPreviewSteps
