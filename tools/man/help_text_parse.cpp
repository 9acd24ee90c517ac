#include "tools/man/help_text_parse.hpp"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace km7::mantool {
namespace {

constexpr char kUsagePrefix[] = "usage:";
constexpr char kExitStatusPrefix[] = "Exit status";
constexpr std::size_t kNone = std::string::npos;

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    return lines;
}

// Of a line that is not empty.
std::size_t Indent(const std::string& line) { return line.find_first_not_of(' '); }

std::string Trimmed(const std::string& line) { return line.substr(Indent(line)); }

bool IsUsage(const std::string& line) {
    return strncasecmp(line.c_str(), kUsagePrefix, std::strlen(kUsagePrefix)) == 0;
}

bool IsExitStatus(const std::string& line) { return line.rfind(kExitStatusPrefix, 0) == 0; }

bool IsIndented(const std::vector<std::string>& lines, std::size_t i) {
    return i < lines.size() && !lines[i].empty() && Indent(lines[i]) > 0;
}

// The first command form, then each indented line: a further form when it begins with the
// tool's name, else the rest of the form above it.
std::size_t ReadUsage(const std::vector<std::string>& lines, std::size_t i,
                      std::vector<std::string>& synopsis) {
    std::string first = lines[i].substr(std::strlen(kUsagePrefix));
    first = Trimmed(first);
    const std::string tool = first.substr(0, first.find(' '));
    synopsis.push_back(first);
    for (++i; IsIndented(lines, i); ++i) {
        std::string form = Trimmed(lines[i]);
        if (form == tool || form.rfind(tool + " ", 0) == 0) {
            synopsis.push_back(form);
        } else {
            synopsis.back() += " " + form;
        }
    }
    return i;
}

// A paragraph ends at a blank or indented line; a new one begins with "Exit status", or with a
// line that introduces a list ("...:" before indented lines) after a finished sentence.
bool BeginsParagraph(const std::vector<std::string>& lines, std::size_t i) {
    const std::string& line = lines[i];
    if (IsExitStatus(line)) {
        return true;
    }
    return lines[i - 1].back() == '.' && line.back() == ':' && IsIndented(lines, i + 1);
}

std::size_t ReadProse(const std::vector<std::string>& lines, std::size_t i, HelpBlock& block) {
    block.kind = HelpBlock::Kind::kProse;
    block.lines.push_back(lines[i]);
    for (++i; i < lines.size() && !lines[i].empty() && Indent(lines[i]) == 0 &&
              !IsUsage(lines[i]) && !BeginsParagraph(lines, i);
         ++i) {
        block.lines.push_back(lines[i]);
    }
    return i;
}

// Where the description starts on a term's line: at the list's description column when the
// term ends just before it, else after the first gap of two blanks; kNone for a term alone.
std::size_t DescriptionStart(const std::string& line, std::size_t termIndent, std::size_t column) {
    if (column > termIndent && line.size() > column && line[column - 1] == ' ' &&
        line[column] != ' ') {
        return column;
    }
    std::size_t gap = line.find("  ", termIndent);
    return gap == kNone ? kNone : line.find_first_not_of(' ', gap);
}

// The column of the descriptions: where the lines that carry one on begin, or, in a list of
// one-line entries, where the nearest description begins.
std::size_t DescriptionColumn(const std::vector<std::string>& run, std::size_t termIndent) {
    std::size_t column = kNone;
    for (const std::string& line : run) {
        if (Indent(line) > termIndent) {
            column = std::min(column, Indent(line));
        }
    }
    if (column != kNone) {
        return column;
    }
    for (const std::string& line : run) {
        column = std::min(column, DescriptionStart(line, termIndent, 0));
    }
    return column == kNone ? 0 : column;
}

std::size_t ReadList(const std::vector<std::string>& lines, std::size_t i, HelpBlock& block) {
    std::vector<std::string> run;
    for (; IsIndented(lines, i); ++i) {
        run.push_back(lines[i]);
    }
    std::size_t termIndent = kNone;
    for (const std::string& line : run) {
        termIndent = std::min(termIndent, Indent(line));
    }
    const std::size_t column = DescriptionColumn(run, termIndent);
    block.kind = HelpBlock::Kind::kList;
    block.descriptionIndent = column > termIndent ? static_cast<int>(column - termIndent) : 0;
    bool laidOut = Indent(run.front()) != termIndent;  // a description before any term
    for (const std::string& line : run) {
        if (Indent(line) > termIndent) {
            if (!block.items.empty()) {
                block.items.back().description.push_back(Trimmed(line));
            }
            continue;
        }
        HelpItem item;
        std::size_t start = DescriptionStart(line, termIndent, column);
        item.term = line.substr(termIndent, start == kNone ? kNone : start - termIndent);
        item.term.erase(item.term.find_last_not_of(' ') + 1);
        if (start != kNone) {
            item.description.push_back(line.substr(start));
            // Further columns on the line: a table, which only its own layout can show.
            laidOut = laidOut || item.description.back().find("  ") != kNone;
        }
        block.items.push_back(item);
    }
    if (laidOut) {
        block.kind = HelpBlock::Kind::kPreformatted;
        block.lines = run;
        block.items.clear();
    }
    return i;
}

}  // namespace

ParsedHelp ParseHelp(const std::string& text) {
    ParsedHelp parsed;
    const std::vector<std::string> lines = SplitLines(text);
    std::size_t i = 0;
    while (i < lines.size()) {
        if (lines[i].empty()) {
            ++i;
        } else if (IsUsage(lines[i])) {
            i = ReadUsage(lines, i, parsed.synopsis);
        } else if (Indent(lines[i]) > 0) {
            HelpBlock block;
            i = ReadList(lines, i, block);
            parsed.body.push_back(block);
        } else {
            HelpBlock block;
            i = ReadProse(lines, i, block);
            (IsExitStatus(block.lines.front()) ? parsed.exitStatus : parsed.body).push_back(block);
        }
    }
    return parsed;
}

std::vector<std::string> Sentences(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) {
        joined += (joined.empty() ? "" : " ") + line;
    }
    std::vector<std::string> sentences;
    std::size_t begin = 0;
    while (begin < joined.size()) {
        std::size_t end = joined.find(". ", begin);
        end = end == kNone ? joined.size() : end + 1;
        sentences.push_back(joined.substr(begin, end - begin));
        begin = end + 1;
    }
    return sentences;
}

}  // namespace km7::mantool
