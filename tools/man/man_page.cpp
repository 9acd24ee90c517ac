/*
 * Renders a man page as one roff string: each help text is parsed once, then section builders
 * append their parts in a fixed order. Builders end their output with a newline, since a roff
 * request is recognised only at the start of a line. Help text passes through RoffText or
 * RoffQuoted on its way in, while requests and font changes are written literally. Parsed texts
 * keep the order of page.texts, so one index finds both a text and its heading.
 */
#include "tools/man/man_page.hpp"

#include <algorithm>
#include <cctype>

#include "tools/man/help_text_parse.hpp"
#include "tools/man/roff_text.hpp"

namespace km7::mantool {
namespace {

using Kind = HelpBlock::Kind;

// The indent of a list whose help gives no description column.
constexpr int kDefaultTermIndent = 4;
// Used twice with opposite signs in Synopsis: the whole section moves right by this much and each
// form's first line moves back.
constexpr int kSynopsisHang = 4;
constexpr int kTableIndent = 2;

std::string Upper(std::string text) {
    // The parameter is unsigned char because toupper is undefined for negative values other than
    // EOF, which a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string roff;
    for (const std::string& line : lines) {
        // Escaping goes line by line because RoffText guards a leading "." or "'" only at the
        // start of the string it is given.
        roff += RoffText(line) + "\n";
    }
    return roff;
}

std::vector<std::string> Unindented(const std::vector<std::string>& lines) {
    std::size_t common = std::string::npos;
    for (const std::string& line : lines) {
        // Indents of 2, 6 and 4 give a common 2 and leave 0, 4 and 2, so the columns keep their
        // relative places. Lines must not be empty: substr would throw for one shorter than the
        // common indent.
        common = std::min(common, line.find_first_not_of(' '));
    }
    std::vector<std::string> unindented;
    for (const std::string& line : lines) {
        unindented.push_back(line.substr(common));
    }
    return unindented;
}

// A bracketed part of a command form stays on one line.
std::string UnbrokenGroups(const std::string& roff) {
    std::string kept;
    int depth = 0;
    for (char c : roff) {
        depth += c == '[' ? 1 : c == ']' ? -1 : 0;
        kept += c == ' ' && depth > 0 ? std::string("\\ ") : std::string(1, c);
    }
    return kept;
}

std::string Block(const HelpBlock& block) {
    switch (block.kind) {
        case Kind::kProse:
            return ".PP\n" + Lines(block.lines);
        case Kind::kPreformatted:
            // At the column the help sets it, as wide as the help has it.
            return ".PP\n.nf\n.in " + std::to_string(kTableIndent) + "n\n" +
                   Lines(Unindented(block.lines)) + ".fi\n.in\n";
        case Kind::kList:
            break;
    }
    // Terms at column 2 with descriptions at column 25 give 23, hence ".TP 23n"; 0 means that no
    // column was found.
    const int indent = block.descriptionIndent > 0 ? block.descriptionIndent : kDefaultTermIndent;
    std::string roff;
    for (const HelpItem& item : block.items) {
        // .TP takes the next input line as the tag, so the term must stay on a line of its own.
        roff += ".TP " + std::to_string(indent) + "n\n\\fB" + RoffText(item.term) + "\\fR\n" +
                Lines(item.description);
    }
    return roff;
}

std::string Blocks(std::vector<HelpBlock>::const_iterator begin,
                   std::vector<HelpBlock>::const_iterator end) {
    std::string roff;
    for (auto block = begin; block != end; ++block) {
        roff += Block(*block);
    }
    return roff;
}

std::string Synopsis(const std::vector<ParsedHelp>& texts) {
    // After the shift right, .ti pulls back just the first output line of each form, so wrapped
    // lines hang under it. The closing .in without an argument restores the earlier indent.
    std::string roff = ".SH SYNOPSIS\n.in +" + std::to_string(kSynopsisHang) + "n\n";
    for (const ParsedHelp& text : texts) {
        for (const std::string& form : text.synopsis) {
            // A form without arguments has no blank; the size then stands in for npos, and the
            // second substr yields an empty string instead of throwing.
            const std::size_t nameEnd = std::min(form.find(' '), form.size());
            roff += ".ti -" + std::to_string(kSynopsisHang) + "n\n\\fB" +
                    RoffText(form.substr(0, nameEnd)) + "\\fR" +
                    UnbrokenGroups(RoffText(form.substr(nameEnd))) + "\n";
        }
    }
    return roff + ".in\n";
}

// The first text's leading prose describes the tool; its lists and what follows them are its
// options. A text that begins with its list is description throughout.
std::string DescriptionAndOptions(const ParsedHelp& first) {
    const auto& body = first.body;
    auto firstList = std::find_if(body.begin(), body.end(), [](const HelpBlock& block) {
        return block.kind != Kind::kProse;
    });
    // The second test covers a text without any list, which would otherwise get an empty OPTIONS
    // section.
    if (firstList == body.begin() || firstList == body.end()) {
        return ".SH DESCRIPTION\n" + Blocks(body.begin(), body.end());
    }
    return ".SH DESCRIPTION\n" + Blocks(body.begin(), firstList) + ".SH OPTIONS\n" +
           Blocks(firstList, body.end());
}

bool GivesStatus(const std::string& sentence) {
    return Upper(sentence).find("STATUS") != std::string::npos;
}

// A text's "Exit status" paragraphs, or else the sentences of its prose that give a status.
std::string ExitStatusOf(const ParsedHelp& text) {
    if (!text.exitStatus.empty()) {
        return Blocks(text.exitStatus.begin(), text.exitStatus.end());
    }
    std::string roff;
    for (const HelpBlock& block : text.body) {
        if (block.kind != Kind::kProse) {
            continue;
        }
        for (const std::string& sentence : Sentences(block.lines)) {
            if (GivesStatus(sentence)) {
                // The sentence also stays in the description, as the body is not changed.
                roff += ".PP\n" + RoffText(sentence) + "\n";
            }
        }
    }
    return roff;
}

std::string ExitStatus(const PageSource& page, const std::vector<ParsedHelp>& texts) {
    std::string roff = ".SH EXIT STATUS\n" + ExitStatusOf(texts.front());
    for (std::size_t i = 1; i < texts.size(); ++i) {
        std::string status = ExitStatusOf(texts[i]);
        // A further text that gives no status gets no subsection, so no heading stands empty.
        if (!status.empty()) {
            roff += ".SS " + RoffQuoted(page.texts[i].heading) + "\n" + status;
        }
    }
    if (!page.statusNote.empty()) {
        roff += ".PP\n" + RoffText(page.statusNote) + "\n";
    }
    return roff;
}

std::string SeeAlso(const PageSource& page) {
    std::string roff = ".SH SEE ALSO\n";
    for (std::size_t i = 0; i < page.seeAlso.size(); ++i) {
        const std::string& other = page.seeAlso[i];
        const std::size_t open = other.find('(');
        // "km7(8)" becomes ".BR km7 (8),", which sets the name bold and joins the section to it in
        // roman. An entry without "(" would make substr throw.
        roff += ".BR " + RoffText(other.substr(0, open)) + " " + other.substr(open) +
                (i + 1 < page.seeAlso.size() ? "," : "") + "\n";
    }
    if (!page.guideNote.empty()) {
        roff += ".PP\n" + RoffText(page.guideNote) + "\n";
    }
    return roff;
}

const char* ManualName(int section) {
    return section == 8 ? "System Manager's Manual" : "User Commands";
}

}  // namespace

std::string ManFileName(const PageSource& page) {
    return page.name + "." + std::to_string(page.section);
}

std::string RenderManPage(const PageSource& page) {
    std::vector<ParsedHelp> texts;
    for (const HelpSource& source : page.texts) {
        texts.push_back(ParseHelp(source.text));
    }
    std::string roff = ".\\\" Written by the build from the texts that " + page.name +
                       " --help prints; change those, not this page.\n";
    // The third argument, the date, is empty, so the page depends on its inputs alone.
    roff += ".TH " + RoffQuoted(Upper(page.name)) + " " + std::to_string(page.section) + " \"\" " +
            RoffQuoted(page.version) + " " + RoffQuoted(ManualName(page.section)) + "\n";
    // Options must break only at blanks: no hyphenation, no stretched lines.
    roff += ".nh\n.ad l\n";
    roff += ".SH NAME\n" + RoffText(page.name) + " \\- " + RoffText(page.summary) + "\n";
    roff += Synopsis(texts);
    // Needs at least one text, as front() of an empty vector is undefined.
    roff += DescriptionAndOptions(texts.front());
    if (texts.size() > 1) {
        roff += ".SH " + RoffQuoted(page.furtherHeading) + "\n";
        for (std::size_t i = 1; i < texts.size(); ++i) {
            roff += ".SS " + RoffQuoted(page.texts[i].heading) + "\n" +
                    Blocks(texts[i].body.begin(), texts[i].body.end());
        }
    }
    roff += ExitStatus(page, texts);
    roff += SeeAlso(page);
    return roff;
}

}  // namespace km7::mantool
