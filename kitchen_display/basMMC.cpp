// Playing wave files without waiting (see basMMC.h).
#include "basMMC.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

namespace basMMC {
namespace {

QString gPlayer = QStringLiteral("aplay");
bool gRequireDevice = true;
QPointer<QProcess> gPlaying;

// ALSA lists a playback device as /dev/snd/pcmC<card>D<device>p.
bool hasSoundDevice()
{
    return !QDir(QStringLiteral("/dev/snd")).entryList({QStringLiteral("pcmC*p")}, QDir::System).isEmpty();
}

}  // namespace

void setPlayer(const QString& program, bool requireSoundDevice)
{
    gPlayer = program;
    gRequireDevice = requireSoundDevice;
}

void PlaySound(const QString& waveFile)
{
    if (!QFileInfo::exists(waveFile) || (gRequireDevice && !hasSoundDevice()))
        return;
    QString player = QStandardPaths::findExecutable(gPlayer);
    if (player.isEmpty())
        return;
    if (gPlaying)
        gPlaying->kill();  // the new sound replaces the one still playing
    auto* process = new QProcess;
    // A sound device that is busy or gone makes the player complain on
    // every order: the kitchen hears nothing either way, so its words go.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    process->start(player, {QStringLiteral("-q"), waveFile});
    gPlaying = process;
}

}  // namespace basMMC
