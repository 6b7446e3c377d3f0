/*
 * Builds the whole keyboard in its constructor: the inherited key layout first, then one extra "+"
 * key.
 */
#include "frmANumKey.h"

frmANumKey::frmANumKey() : TouchKeyboard(QStringLiteral("frmANumKey"))
{
    placeKeys(Layout{10530, 4440, 240, 60, 1080, 5775, {120, 1050, 1995, 2925, 3870, 4800}, 885, 735, 5970, 1080,
                     9450, 2970, 7365});
    addAlphaKey(this, 31, QStringLiteral("+"), 90, 300, 885, 720, 21.75);
}
