// The least an idle Qt program with a window does on the import service's
// half-second tick: a shown label and a 500 ms timer whose slot stats each
// path it was given (drop_to_screen_bench gives it four empty folders and a
// store's file and log, what ZAN_PF's idle tick stats). Measured beside the
// idle ZAN_PF, it tells what of the service's idle share is the event
// loop's wake-up, which a C loop's floor does not pay.
//
//   idle_window_floor <path>...
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTimer>

#include <sys/stat.h>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QList<QByteArray> paths;
    for (int i = 1; i < argc; ++i)
        paths.append(QByteArray(argv[i]));
    QLabel window(QStringLiteral("idle"));
    window.show();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&paths] {
        struct stat info {};
        for (const QByteArray& path : std::as_const(paths))
            ::stat(path.constData(), &info);
    });
    tick.start(500);
    return application.exec();
}
