// km7-man: writes the man pages of km7, km7-sim and km7-image into a folder, at build time,
// from the very texts each tool prints for --help. `km7-man --texts NAME` prints the texts that
// page NAME is made from, as the tool prints them, one after the other.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/man/man_page.hpp"
#include "tools/man/tool_pages.hpp"

namespace {

constexpr int kStatusFailed = 1;
constexpr int kStatusUsage = 2;

int PrintTexts(const std::string& name) {
    for (const km7::mantool::PageSource& page : km7::mantool::ToolPages()) {
        if (page.name == name) {
            for (const km7::mantool::HelpSource& source : page.texts) {
                std::fputs(source.text.c_str(), stdout);
            }
            return 0;
        }
    }
    std::fprintf(stderr, "km7-man: no page \"%s\"\n", name.c_str());
    return kStatusUsage;
}

int WritePages(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (const km7::mantool::PageSource& page : km7::mantool::ToolPages()) {
        const std::filesystem::path path = folder / km7::mantool::ManFileName(page);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << km7::mantool::RenderManPage(page);
        out.close();
        if (!out) {
            std::fprintf(stderr, "km7-man: cannot write %s\n", path.c_str());
            return kStatusFailed;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--texts") {
        return PrintTexts(argv[2]);
    }
    if (argc != 2) {
        std::fputs("usage: km7-man FOLDER | km7-man --texts NAME\n", stderr);
        return kStatusUsage;
    }
    return WritePages(argv[1]);
}
