#include "gui/HandlerGuard.h"

#include "gui/MessageDialogs.h"
#include "gui/ProgramEnd.h"
#include "log/LogWriter.h"

#include <exception>
#include <string>

namespace {

void Report(const std::string& sHandler, const std::string& sMessage) {
    // The error may be the log itself; the dialog must come all the same.
    try {
        WriteTextLogLine("Error in " + sHandler + ": " + sMessage);
    } catch (const std::exception&) {
    }
    TMessageDialogs::Information(sMessage);
}

} // namespace

void Guarded(const std::string& sHandler, const std::function<void()>& body) {
    try {
        body();
    } catch (const TProgramEndRequest&) {
        // The close steps have run and the event loops are told to end; nothing more to do here.
    } catch (const std::exception& e) {
        Report(sHandler, e.what());
    } catch (...) {
        Report(sHandler, "An unknown error occurred.");
    }
}
