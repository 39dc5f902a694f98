/*
 * Writes each fuzz input to a file for readers that take paths: a function-local static makes the
 * folder on the first call under TMPDIR or /tmp, silences the notifier, and removes the folder at
 * exit; a repeated name overwrites its file.
 */
#include "FuzzInput.h"

#include "platform/Notifier.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

struct TFuzzFolder {
    std::string path;

    TFuzzFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tolvane-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        path = pattern;
        TNotifier::Set([](TNoticeKind, const std::string&) {});
    }
    ~TFuzzFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

} // namespace

std::string FuzzInputFile(const std::string& sName, const uint8_t* data, size_t size) {
    static TFuzzFolder folder;
    const std::string file = folder.path + "/" + sName;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return file;
}
