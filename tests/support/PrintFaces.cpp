/*
 * Turns each designed face into the families it prints in, finds the package of each family by the
 * start of its name, and reports every missing one in a single failure. Families that no listed
 * package provides are passed over.
 */
#include "PrintFaces.h"

#include <PrintFonts.h>

#include <QFontDatabase>

namespace testsupport {
namespace {

// The package of scripts/install-deps.sh that installs a family; empty for
// a family the script does not install.
QString packageOf(const QString& family)
{
    // The space ending each prefix keeps it to whole words: "Liberation Sans" gives
    // fonts-liberation2, while a name such as "Notorious" matches nothing.
    static const struct {
        const char16_t* prefix;
        const char16_t* package;
    } packages[] = {
        {u"Liberation ", u"fonts-liberation2"},
        {u"AR PL UMing ", u"fonts-arphic-uming"},
        {u"AR PL UKai ", u"fonts-arphic-ukai"},
        {u"Noto ", u"fonts-noto-cjk"},
    };
    for (const auto& p : packages)
        if (family.startsWith(QString::fromUtf16(p.prefix)))
            return QString::fromUtf16(p.package);
    return {};
}

}  // namespace

::testing::AssertionResult printFacesInstalled(const QStringList& designedFaces)
{
    QStringList missing;
    for (const QString& face : designedFaces)
        for (const QString& family : platform::PrintFonts::familiesFor(face)) {
            const QString package = packageOf(family);
            // An empty package means the install script does not promise the family, so its
            // absence is no failure.
            if (!package.isEmpty() && !QFontDatabase::hasFamily(family))
                missing.append(QStringLiteral("%1 prints in %2, which is not installed (package %3)")
                                   .arg(face, family, package));
        }
    if (missing.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << missing.join(QStringLiteral("; ")).toStdString()
           << ". The expected print records are measured in the faces scripts/install-deps.sh installs.";
}

}  // namespace testsupport
