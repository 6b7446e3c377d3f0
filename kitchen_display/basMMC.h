// basMMC: sounds of the kitchen display. A wave file plays through the ALSA
// player (aplay) as a child process, so the caller never waits for it; a
// sound started while another plays replaces it. Where the machine has no
// sound device or no player, or the file is missing, nothing is heard and
// the program goes on.
#pragma once

#include <QString>

namespace basMMC {

// The file name is looked for in the current folder when it has no folder.
void PlaySound(const QString& waveFile);

// Tests: the player program (default "aplay"), and whether a sound device
// is required before playing (default true).
void setPlayer(const QString& program, bool requireSoundDevice);

}  // namespace basMMC
