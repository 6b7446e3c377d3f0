// frmVSP7: the kitchen display's bare text report preview ("報表預覽畫面"):
// one print preview fills the window, no buttons. A caller hands it the text
// of a text box (PrintTXT) or a CP950 text file (PrintFile); the window lays
// the text out as one document in "標楷體" 10 pt, shows it without waiting,
// and when the document ends stamps every page with the store name, the
// print time, the caller's report header and "頁次:" page "/" pages.
//
// One window, loaded on first use; the close box unloads it (the next call
// loads a fresh one), and each print call replaces the document shown.
#pragma once

#include <QVariant>
#include <QWidget>

namespace platform {
class PrintDocument;
class PrintPreview;
}  // namespace platform

class frmVSP7 : public QWidget {
    Q_OBJECT
public:
    static frmVSP7& instance();
    static bool isLoaded();

    // The whole text of the text box as one document; pvPaperType
    // "Landscape" (exactly) prints landscape. Errors: "PrintTXT".
    void PrintTXT(QWidget* pTxtCtrl, const QVariant& pvPaperType = QVariant());
    // The text file laid out as a document of its own. Errors (a file that
    // cannot be read among them): "PrintFile", and the window stays hidden.
    void PrintFile(const QVariant& pvFileName, const QVariant& pvPaperType = QVariant());

    QVariant fvHeader;  // report header on every page; kept while loaded

    platform::PrintDocument* vsp = nullptr;
    platform::PrintPreview* vspPreview = nullptr;

private:
    frmVSP7();
    void Form_Load();
    void vsp_EndDoc();
    void stampPage(int page, int pages);
};
