#include "gui/HandlerGuard.h"

#include "db/AppDB.h"
#include "gui/MessageDialogs.h"
#include "gui/ProgramEnd.h"
#include "log/LogWriter.h"

#include <exception>
#include <string>

namespace {

void Report(const std::string& sHandler, const std::string& sMessage) {
    WriteTextLogLine("Error in " + sHandler + ": " + sMessage);
    TMessageDialogs::Information(sMessage);
}

} // namespace

void Guarded(const std::string& sHandler, const std::function<void()>& body) {
    try {
        body();
    } catch (const TProgramEndRequest&) {
        // The hook has closed the database and ended the event loops; nothing more to do here.
    } catch (const std::exception& e) {
        Report(sHandler, e.what());
    } catch (...) {
        Report(sHandler, "An unknown error occurred.");
    }
}
