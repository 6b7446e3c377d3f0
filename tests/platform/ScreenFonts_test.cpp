// The designed faces on the installed ones: where a face with the same
// metrics is installed, the design's texts fit their controls as designed.
#include <ScreenFonts.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

TEST(ScreenFontsTest, DesignedFacesMapToInstalledFacesOfTheSameMetrics)
{
    struct Case {
        const char16_t* designed;
        const char16_t* installed;
    } const cases[] = {
        {u"Times New Roman", u"Liberation Serif"}, {u"Arial", u"Liberation Sans"},
        {u"細明體", u"AR PL UMing TW"},            {u"新細明體", u"AR PL UMing TW"},
        {u"標楷體", u"AR PL UKai TW"},
    };
    for (const Case& c : cases) {
        const QString designed = QString::fromUtf16(c.designed);
        SCOPED_TRACE(designed.toStdString());
        EXPECT_EQ(QFontInfo(platform::ScreenFonts::font(designed, 12)).family(), QString::fromUtf16(c.installed))
            << "scripts/install-deps.sh installs it";
    }
    // The Ming faces' digits are half as wide as their characters, as the
    // designed columns of times expect.
    const QFontMetrics ming(platform::ScreenFonts::font(QStringLiteral("新細明體"), 12));
    EXPECT_EQ(ming.horizontalAdvance(QStringLiteral("13:45")) * 2, ming.horizontalAdvance(QStringLiteral("點菜時間點")));
}

}  // namespace
