// The preview widget of the print document.
#include "PrintPreview.h"
#include "PainterBackend.h"
#include "PrintDocument.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace platform {

// Builds a grey sheet holding a page counter above a page picture, and redraws both from the
// document. The constructor connects the document's changed signal to refresh and then calls
// refresh itself, so a document that is already finished shows at once. refresh reads page number,
// zoom and record afresh each time; the widget keeps only the labels' contents.
PrintPreview::PrintPreview(PrintDocument* document, QWidget* parent) : QScrollArea(parent), document_(document)
{
    setObjectName(QStringLiteral("vspPreview"));
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setWidgetResizable(true);
    sheet_ = new QWidget(this);
    sheet_->setObjectName(QStringLiteral("vspSheet"));
    sheet_->setStyleSheet(QStringLiteral("#vspSheet { background-color: #808080; } QLabel { color: white; }"));
    auto* layout = new QVBoxLayout(sheet_);
    indicator_ = new QLabel(sheet_);
    indicator_->setObjectName(QStringLiteral("lblPreviewPage"));
    indicator_->setAlignment(Qt::AlignHCenter);
    page_ = new QLabel(sheet_);
    page_->setObjectName(QStringLiteral("lblPreviewSheet"));
    page_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(indicator_);
    layout->addWidget(page_, 1);
    setWidget(sheet_);
    if (document_)
        connect(document_, &PrintDocument::changed, this, &PrintPreview::refresh);
    refresh();
}

QString PrintPreview::pageIndicator() const
{
    // isHidden looks at the label's own flag, so the text is reported even while the preview
    // itself is not on screen.
    return indicator_->isHidden() ? QString() : indicator_->text();
}

void PrintPreview::refresh()
{
    // The pointer turns null when the document is destroyed. While a document is still being laid
    // out, the last picture stays up.
    if (!document_ || document_->IsDocOpen())
        return;
    const PrintRecord& record = document_->record();
    indicator_->setText(QStringLiteral("%1/%2").arg(document_->PreviewPage()).arg(record.pageCount));
    indicator_->setVisible(document_->NavBar() != 0 && record.pageCount > 0);
    if (record.pageCount == 0) {
        page_->clear();
        return;
    }
    // Zoom is a percentage of the screen's resolution: 96 dpi at Zoom 50 renders at 48 dots per
    // inch.
    const double dotsPerInch = logicalDpiX() * document_->Zoom() / 100.0;
    page_->setPixmap(QPixmap::fromImage(PainterBackend::pageImage(record, document_->PreviewPage(), dotsPerInch)));
}

}  // namespace platform
