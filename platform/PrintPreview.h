// The on-screen preview of a print document: shows the page that the
// document's PreviewPage names, at its Zoom, and follows the document as it
// changes (a new document, a page turned, an overlay drawn). With the
// document's NavBar setting on, a line above the page shows "page/count".
#pragma once

#include <QPointer>
#include <QScrollArea>

class QLabel;

namespace platform {

class PrintDocument;

class PrintPreview : public QScrollArea {
    Q_OBJECT
public:
    explicit PrintPreview(PrintDocument* document, QWidget* parent = nullptr);

    // Renders the page shown again (called when the document changes).
    void refresh();
    QString pageIndicator() const;

private:
    QPointer<PrintDocument> document_;
    QWidget* sheet_;
    QLabel* indicator_;
    QLabel* page_;
};

}  // namespace platform
