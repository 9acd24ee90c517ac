/*
 * Turns one journal event into a line of text and back again. FormatJournalLine puts a value in
 * quotes when written bare it could be misread, and ParseJournalLine takes the quotes and
 * backslashes off again, so both must keep to the same quoting rules. Field then looks a value up
 * by its key.
 */
#include "commands/journal_line.hpp"

namespace km7 {
namespace {

// An empty value is quoted too, so it shows in the line as KEY="".
bool NeedsQuotes(const std::string& value) {
    return value.empty() || value.find_first_of(" \"\\\t") != std::string::npos;
}

std::string Quoted(const std::string& value) {
    std::string out = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        // A line end inside a name would split the event.
        out += c == '\n' || c == '\r' ? '?' : c;
    }
    return out + "\"";
}

}  // namespace

// The first field of that name wins when a key stands twice. A missing key and an empty value give
// the same result.
std::string JournalLine::Field(const std::string& key) const {
    for (const auto& [name, value] : fields) {
        if (name == key) {
            return value;
        }
    }
    return {};
}

std::string FormatJournalLine(const JournalLine& line) {
    std::string text = line.event;
    for (const auto& [key, value] : line.fields) {
        text += " " + key + "=" + (NeedsQuotes(value) ? Quoted(value) : value);
    }
    return text;
}

JournalLine ParseJournalLine(const std::string& text) {
    JournalLine line;
    // Without a blank, find gives npos: substr then takes the whole text as the event and the loop
    // is not entered.
    std::size_t at = text.find(' ');
    line.event = text.substr(0, at);
    while (at != std::string::npos && at < text.size()) {
        at = text.find_first_not_of(' ', at);
        if (at == std::string::npos) {
            break;
        }
        const std::size_t equals = text.find('=', at);
        if (equals == std::string::npos) {
            break;
        }
        const std::string key = text.substr(at, equals - at);
        std::string value;
        at = equals + 1;
        if (at < text.size() && text[at] == '"') {
            for (++at; at < text.size() && text[at] != '"'; ++at) {
                // A backslash makes the next character plain text, so "a\"b" gives a"b and the
                // inner quote does not end the value.
                if (text[at] == '\\' && at + 1 < text.size()) {
                    ++at;
                }
                value += text[at];
            }
            if (at >= text.size()) {
                break;  // cut inside the quotes: the value is not whole
            }
            ++at;
        } else {
            // A bare value runs to the next blank or the end of the text, so N=12 cut after the 1
            // reads as N=1.
            const std::size_t end = text.find(' ', at);
            value = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end;
        }
        line.fields.emplace_back(key, value);
    }
    return line;
}

}  // namespace km7
