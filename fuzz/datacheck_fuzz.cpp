// The data check over a product directory whose files are arbitrary bytes: the input holds
// main.def, TransReadback.sig and generic.init, separated by lines "--". Every problem must
// name a file of the directory.
#include "check/datacheck.h"
#include "fuzzsupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

// An application directory with the product directory PID4/5, made once per process in the
// scratch directory (on tmpfs when there is one).
const std::string& appDir() {
    static const std::string dir = [] {
        const std::string app = fuzz::scratchDirectory() + "/app";
        std::filesystem::create_directories(app + "/PID4/5");
        fuzz::writeFile(app + "/Help.rtf", "{\\rtf1 }");
        fuzz::writeFile(app + "/OldTypetoDef.map", "Main=main.def\n");
        return app;
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const char* const names[] = {"main.def", "TransReadback.sig", "generic.init"};
    const std::string product = appDir() + "/PID4/5/";
    for (const char* name : names) {
        const std::size_t cut = rest.find("\n--\n");
        fuzz::writeFile(product + name, rest.substr(0, cut));
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 4);
    }
    std::vector<CheckProblem> problems;
    std::string error;
    if (!CheckDataDirectory(appDir(), problems, error))
        std::abort();
    for (const CheckProblem& p : problems)
        if (!p.file.starts_with(appDir() + "/") || p.message.empty())
            std::abort();
    return 0;
}
