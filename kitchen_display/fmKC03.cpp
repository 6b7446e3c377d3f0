#include "fmKC03.h"

#include <Twips.h>

fmKC03::fmKC03()
{
    Form_Load();
}

void fmKC03::Form_Load() {}

void fmKC03::setLeftTwips(double twips)
{
    move(platform::Twips::toPixels(twips), y());
}
