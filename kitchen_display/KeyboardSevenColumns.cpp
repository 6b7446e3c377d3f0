/*
 * Lays out the kitchen display's touch keyboard and then adds two further letter-panel keys.
 */
#include "kitchen_display/KeyboardSevenColumns.h"

#include <ElasticPanel.h>

namespace ZAN {

frmANumKey::frmANumKey() : TouchKeyboard(QStringLiteral("frmANumKey"))
{
    placeKeys(Layout{11790, 5670, 270, 60, 1110, 7065, {135, 1110, 2100, 3090, 4080, 5085}, 930, 735, 7200, 1110,
                     10680, 195, 11385});
    // 6060 lies 975 past the last column position, 5085.
    addAlphaKey(vsElastic1, 31, QStringLiteral("\\"), 6060, kLetterTops[0], 930, 735, 24);
    addAlphaKey(vsElastic1, 32, QStringLiteral(","), 6060, kLetterTops[1], 930, 735, 24);
}

}  // namespace ZAN
