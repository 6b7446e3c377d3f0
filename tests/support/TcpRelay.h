// A TCP relay on 127.0.0.1 in front of a server, for tests of what a program
// does when the network between it and its store misbehaves. The relay
// listens on a port of its own and, by its mode:
//   Forward  passes every byte on, both ways;
//   Silent   keeps every connection open but passes nothing on and answers
//            nothing: a host that dropped off the network without closing a
//            connection (the program's kernel still gets its segments
//            acknowledged, so only a deadline of the program's own ends its
//            wait);
//   Closed   nothing listens on the port (a connect is refused): a server
//            that has not started yet. Open connections are ended;
//   LoseCommitAnswer  as Forward until the program sends a COMMIT on a
//            connection: the server's answer to it is swallowed and the
//            connection ended once the server has answered (the commit was
//            made), so the program loses its connection during COMMIT;
//   LateJobAnswers  as Forward, but the answer to a request that carries a
//            document to a print scheduler (IPP Print-Job, Send-Document)
//            reaches the program kLateAnswerMs after the server gave it (an
//            interim "100 Continue" passes at once): a scheduler that takes
//            each job whole and answers late;
//   LostJobDocuments  as Forward, but a request that carries a document
//            never reaches the server, and nothing answers it: a scheduler
//            that made the job and never got its document;
//   LoseRenameAnswer  as Forward until the program sends an FTP RNTO on a
//            connection: the server's answer to it is swallowed once the
//            server has answered (the file was renamed), every connection
//            is ended, and the link refuses connections for the time
//            setDownAfterLoss() gave; then it forwards again, RNTO too: a
//            link that drops just as the server renames a file, and stays
//            down a while.
// It runs on a thread of its own, so a test (or a run of the real programs)
// may block while the relay keeps going. Plain POSIX and Qt Core: the
// fault-injection runs compile it too.
#pragma once

#include <QString>

#include <atomic>
#include <memory>
#include <thread>

namespace testsupport {

class TcpRelay {
public:
    enum class Mode { Forward, Silent, Closed, LoseCommitAnswer, LateJobAnswers, LostJobDocuments, LoseRenameAnswer };
    static constexpr int kLateAnswerMs = 12000;

    TcpRelay(const QString& targetHost, quint16 targetPort);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    // Takes a free port on 127.0.0.1 and starts in the given mode (a connect
    // finds it listening once this returns); false with the reason when no
    // port can be had.
    bool start(Mode mode = Mode::Forward, QString* error = nullptr);
    quint16 port() const { return port_; }
    Mode mode() const { return mode_.load(); }
    // In effect when this returns: bytes sent afterwards are handled in the
    // new mode, and after Closed a connect is refused.
    void setMode(Mode mode);
    // Connections accepted since the start.
    int accepted() const { return accepted_.load(); }
    // LoseRenameAnswer: how long the link refuses connections after the
    // answer it swallowed (set before the mode); and whether it swallowed it.
    void setDownAfterLoss(int milliseconds) { downAfterLossMs_ = milliseconds; }
    bool answerLost() const { return answerLost_.load(); }

private:
    void run(int listener);
    // Waits until the relay's thread works in the mode last set.
    void awaitMode();

    QString targetHost_;
    quint16 targetPort_;
    quint16 port_ = 0;
    std::atomic<Mode> mode_{Mode::Forward};
    std::atomic<int> accepted_{0};
    std::atomic<int> downAfterLossMs_{0};
    std::atomic<bool> answerLost_{false};
    // Mode changes asked for, and those the thread has taken up.
    std::atomic<unsigned> modeRequests_{0};
    std::atomic<unsigned> modeTaken_{0};
    std::atomic<bool> stopping_{false};
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::thread thread_;
};

}  // namespace testsupport
