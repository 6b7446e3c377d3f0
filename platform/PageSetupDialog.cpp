// The page set-up dialog of the print document.
#include "PageSetupDialog.h"
#include "Twips.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPageSize>
#include <QVBoxLayout>
#include <cmath>

namespace platform {
namespace {

// The papers the list names; any other size is "自訂".
const QPageSize::PageSizeId kNamedPapers[] = {QPageSize::A3,     QPageSize::A4,     QPageSize::A5,
                                              QPageSize::JisB4,  QPageSize::JisB5,  QPageSize::Letter,
                                              QPageSize::Legal};
// Its entry carries no size, so the code below tells it from a named paper by the invalid QSizeF
// its item data gives.
const QString kCustomPaper = QStringLiteral("自訂");

// The range also clamps what the program sets, not just what is typed: a margin of -5 mm given to
// setPage reads back as 0.
QDoubleSpinBox* millimetreBox(QWidget* parent, const char* name, double minimum, double maximum)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setDecimals(2);
    box->setRange(minimum, maximum);
    box->setSuffix(QStringLiteral(" mm"));
    return box;
}

double millimetres(double twips)
{
    return twips / Twips::kPerMillimetre;
}

// Whole twips survive the trip through a box of two decimals: 567 twips show as 10.00 mm, and 10
// mm are 566.93 twips, rounded back to 567. Without the rounding, a page merely opened and
// accepted would come back with changed margins.
double twips(const QDoubleSpinBox* box)
{
    return std::round(box->value() * Twips::kPerMillimetre);
}

}  // namespace

PageSetupDialog::PageSetupDialog(QWidget* parent)
    : PrintControlDialog(QStringLiteral("dlgPageSetup"), QStringLiteral("版面設定"), parent)
{
    auto* form = new QFormLayout;
    fields()->addLayout(form);

    cboPaper = new QComboBox(this);
    cboPaper->setObjectName(QStringLiteral("cboPaper"));
    // Each entry carries its size in millimetres as item data, the unit of the two size boxes, so
    // choosing and naming a paper need no second table.
    for (QPageSize::PageSizeId id : kNamedPapers)
        cboPaper->addItem(QPageSize::name(id), QVariant::fromValue(QPageSize::size(id, QPageSize::Millimeter)));
    cboPaper->addItem(kCustomPaper);
    txtPaperWidth = millimetreBox(this, "txtPaperWidth", 10, 2000);
    txtPaperHeight = millimetreBox(this, "txtPaperHeight", 10, 5000);
    cboOrientation = new QComboBox(this);
    cboOrientation->setObjectName(QStringLiteral("cboOrientation"));
    cboOrientation->addItems({QStringLiteral("直印"), QStringLiteral("橫印")});
    form->addRow(QStringLiteral("紙張:"), cboPaper);
    form->addRow(QStringLiteral("寬:"), txtPaperWidth);
    form->addRow(QStringLiteral("高:"), txtPaperHeight);
    form->addRow(QStringLiteral("方向:"), cboOrientation);
    txtMarginLeft = millimetreBox(this, "txtMarginLeft", 0, 500);
    txtMarginTop = millimetreBox(this, "txtMarginTop", 0, 500);
    txtMarginRight = millimetreBox(this, "txtMarginRight", 0, 500);
    txtMarginBottom = millimetreBox(this, "txtMarginBottom", 0, 500);
    form->addRow(QStringLiteral("左邊界:"), txtMarginLeft);
    form->addRow(QStringLiteral("上邊界:"), txtMarginTop);
    form->addRow(QStringLiteral("右邊界:"), txtMarginRight);
    form->addRow(QStringLiteral("下邊界:"), txtMarginBottom);

    // A named paper fills in its size; a size typed in names its paper.
    connect(cboPaper, &QComboBox::activated, this, [this](int index) {
        const QSizeF size = cboPaper->itemData(index).toSizeF();
        // The entry for other sizes leaves the boxes as they are, for the user to type in.
        if (size.isValid()) {
            // Each setValue runs showPaperName. Going from A4 to A5 the boxes hold 148 x 297 for a
            // moment, which has no name, and the height then makes it A5. There is no loop:
            // activated comes from the user's choice, not from setCurrentIndex.
            txtPaperWidth->setValue(size.width());
            txtPaperHeight->setValue(size.height());
        }
    });
    connect(txtPaperWidth, &QDoubleSpinBox::valueChanged, this, &PageSetupDialog::showPaperName);
    connect(txtPaperHeight, &QDoubleSpinBox::valueChanged, this, &PageSetupDialog::showPaperName);
}

void PageSetupDialog::showPaperName()
{
    const QSizeF size(txtPaperWidth->value(), txtPaperHeight->value());
    // The unnamed entry is the answer unless a named paper below matches.
    int index = cboPaper->findText(kCustomPaper);
    for (int i = 0; i < cboPaper->count(); ++i) {
        const QSizeF named = cboPaper->itemData(i).toSizeF();
        // Both sides must be within half a millimetre: 210.3 x 296.8 still reads as A4, 211 x 297
        // does not.
        if (named.isValid() && std::abs(named.width() - size.width()) < 0.5 &&
            std::abs(named.height() - size.height()) < 0.5)
            index = i;
    }
    cboPaper->setCurrentIndex(index);
}

void PageSetupDialog::setPage(const Page& page)
{
    txtPaperWidth->setValue(page.paperMm.width());
    txtPaperHeight->setValue(page.paperMm.height());
    // Needed although the boxes call it too: a box set to the value it already has emits nothing.
    // A 10 x 10 mm page in a new dialog, whose boxes start at 10, would otherwise stay named A3,
    // the first entry.
    showPaperName();
    // The index follows the order in which the constructor added the two entries; page() reads it
    // back the same way.
    cboOrientation->setCurrentIndex(page.landscape ? 1 : 0);
    txtMarginLeft->setValue(millimetres(page.marginsTwips.left()));
    txtMarginTop->setValue(millimetres(page.marginsTwips.top()));
    txtMarginRight->setValue(millimetres(page.marginsTwips.right()));
    txtMarginBottom->setValue(millimetres(page.marginsTwips.bottom()));
}

PageSetupDialog::Page PageSetupDialog::page() const
{
    Page page;
    page.paperMm = QSizeF(txtPaperWidth->value(), txtPaperHeight->value());
    page.landscape = cboOrientation->currentIndex() == 1;
    page.marginsTwips = QMarginsF(twips(txtMarginLeft), twips(txtMarginTop), twips(txtMarginRight), twips(txtMarginBottom));
    return page;
}

}  // namespace platform
