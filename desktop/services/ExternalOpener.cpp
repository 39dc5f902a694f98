#include "desktop/services/ExternalOpener.h"

#include "gui/HandlerGuard.h"
#include "gui/MessageDialogs.h"
#include "shell/Opener.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <utility>

namespace {

TOpenHandler& Handler() {
    static TOpenHandler handler;
    return handler;
}

void ShowFailure(const std::string& sFailure) {
    Guarded("OpenExternal", [&] { TMessageDialogs::Information(sFailure); });
}

// Follows a started opener until it ends and shows why it failed, when it did. An opener that still runs
// after half a minute stays with the browser it started; it is left to be reaped when it ends.
class TOpenerWatch : public QObject {
public:
    TOpenerWatch(pid_t pid, std::string sOpener, std::string sTarget)
        : QObject(QCoreApplication::instance()), m_pid(pid), m_sOpener(std::move(sOpener)),
          m_sTarget(std::move(sTarget)) {
        setObjectName(QStringLiteral("OpenerWatch"));
        m_timer.setInterval(cPollMs);
        connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }

private:
    static constexpr int cPollMs = 100;
    static constexpr int cPolls = 300;

    void Poll() {
        const std::optional<std::string> outcome = OpenerOutcome(m_pid, m_sOpener, m_sTarget);
        if (!outcome && ++m_polls < cPolls)
            return;
        m_timer.stop();
        deleteLater();
        if (!outcome)
            ForgetOpener(m_pid);
        else if (!outcome->empty())
            ShowFailure(*outcome);
    }

    pid_t m_pid;
    std::string m_sOpener;
    std::string m_sTarget;
    QTimer m_timer;
    int m_polls = 0;
};

} // namespace

TOpenHandler OpenerProgramHandler(const std::string& sOpener) {
    return [sOpener](const std::string& sTarget) {
        const TOpenerStart start = LaunchOpener(sOpener, sTarget);
        if (start.pid > 0)
            new TOpenerWatch(start.pid, sOpener, sTarget);
        else
            ShowFailure(start.sFailure);
    };
}

void SetExternalOpener(TOpenHandler handler) {
    Handler() = std::move(handler);
}

void OpenExternal(const std::string& sTarget) {
    if (Handler())
        Handler()(sTarget);
    else
        OpenerProgramHandler(SystemOpenerPath())(sTarget);
}
