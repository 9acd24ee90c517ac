// A tool's man page, written from the texts its --help prints and from nothing else about its
// options, so that the page and the help say the same.
#pragma once

#include <string>
#include <vector>

namespace km7::mantool {

struct HelpSource {
    std::string heading;  // of the text's own subsection; empty for the tool's --help
    std::string text;
};

struct PageSource {
    std::string name;
    int section = 1;
    std::string summary;               // the NAME line after the name
    std::string version;               // the footer
    std::vector<HelpSource> texts;     // the first is the tool's --help, then its commands' helps
    std::string furtherHeading;        // the section that holds the further texts
    std::string statusNote;            // closes EXIT STATUS; may be empty
    std::vector<std::string> seeAlso;  // other pages, "km7(8)"
    std::string guideNote;             // where the guides are, at the end of SEE ALSO
};

// roff for the man(7) macros: NAME; SYNOPSIS from the usage lines of every text; DESCRIPTION
// from the first text's prose up to its first list, OPTIONS from the rest of it, or the whole
// first text as DESCRIPTION when it begins with a list; the further texts in sections of their
// own; EXIT STATUS from the paragraphs that begin with "Exit status" or, in a text without one,
// its sentences that give a status; SEE ALSO.
std::string RenderManPage(const PageSource& page);

// The page's file name: name.section.
std::string ManFileName(const PageSource& page);

}  // namespace km7::mantool
