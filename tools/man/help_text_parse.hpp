// Reads a tool's --help text as the parts a man page is made of: the usage lines, paragraphs of
// prose, lists of terms with their descriptions, and the paragraphs that give the exit status.
// The help is laid out for an 80-column terminal, and its layout is all there is to go by:
// usage lines begin with "usage:", a list is a run of indented lines whose least indented
// lines name the terms, and deeper lines carry on a description.
#pragma once

#include <string>
#include <vector>

namespace km7::mantool {

struct HelpItem {
    std::string term;
    std::vector<std::string> description;  // the lines as the help breaks them, trimmed
};

struct HelpBlock {
    enum class Kind {
        kProse,         // lines: one paragraph
        kList,          // items, and the column where the help starts the descriptions
        kPreformatted,  // lines kept as the help lays them out (a table of several columns)
    };
    Kind kind = Kind::kProse;
    std::vector<std::string> lines;
    std::vector<HelpItem> items;
    int descriptionIndent = 0;  // of a list: the descriptions' column less the terms' one
};

struct ParsedHelp {
    std::vector<std::string> synopsis;  // one command form a line, "usage:" left out
    std::vector<HelpBlock> body;        // in the help's order
    std::vector<HelpBlock> exitStatus;  // the prose paragraphs that begin with "Exit status"
};

ParsedHelp ParseHelp(const std::string& text);

// The sentences of a paragraph's lines, joined with single blanks.
std::vector<std::string> Sentences(const std::vector<std::string>& lines);

}  // namespace km7::mantool
