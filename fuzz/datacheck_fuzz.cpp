// The data check over a product directory whose files are arbitrary bytes: the input holds
// main.def, TransReadback.sig and generic.init, separated by lines "--". Every problem must
// name a file of the directory.
#include "check/datacheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// An application directory with the product directory PID4/5, made once per process.
const std::string& appDir() {
    static const std::string dir = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "torquill-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        std::filesystem::create_directories(pattern + "/PID4/5");
        std::ofstream(pattern + "/Help.rtf") << "{\\rtf1 }";
        std::ofstream(pattern + "/OldTypetoDef.map") << "Main=main.def\n";
        return pattern;
    }();
    static const bool removedAtExit = std::atexit([] {
                                          std::error_code ec;
                                          std::filesystem::remove_all(appDir(), ec);
                                      }) == 0;
    (void)removedAtExit;
    return dir;
}

void write(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const char* const names[] = {"main.def", "TransReadback.sig", "generic.init"};
    const std::string product = appDir() + "/PID4/5/";
    for (const char* name : names) {
        const std::size_t cut = rest.find("\n--\n");
        write(product + name, rest.substr(0, cut));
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
