// The %effect% cell's reading losses (see sc_effect_cell_loss.h).
#include "scenario/sc_effect_cell_loss.h"

#include <algorithm>
#include <map>

#include "core/report.h"
#include "core/tag.h"
#include "platform/text.h"
#include "scenario/sc_cell_loss.h"

namespace {

// What the cell lacks where its reader stopped, in words.
std::string FaultWhat(const std::string& cell, const KestTagFault& fault) {
    const std::string tag = "<" + fault.word + ">";
    const std::string value = "the value of " + fault.key + " in " + tag;
    switch (fault.number) {
    case 0: {
        // The stray text up to the next tag, as written.
        const std::string rest = cell.substr(std::min(fault.at, cell.size()));
        return "the text " + KestScQuoted(KestTrim(rest.substr(0, rest.find('<')))) +
               " is no tag (an effect line begins with <)";
    }
    case 1:
        return "a tag holds no word (<>)";
    case 6:
        return value + " has no closing double quote";
    case 7:
        return value + " ends in a backslash, which takes the closing double quote as a character";
    case 8:
        return value + " has no closing '";
    case 9:
        return value + " ends in a backslash, which takes the closing ' as a character";
    case 11:
        return "the tag " + tag + " ends in a backslash and has no closing >";
    default:  // the text ends in the word, a key or an unquoted value
        return "the tag " + tag + " has no closing >";
    }
}

// Where a line starts inside a value: a '<' followed by a word (a define mark "<!" is text the
// run expands, no line).
size_t LineStart(const std::string& value, size_t from) {
    for (size_t at = value.find('<', from); at != std::string::npos; at = value.find('<', at + 1)) {
        const char next = at + 1 < value.size() ? value[at + 1] : '\0';
        if (next != '!' && next != '>' && next != '\0' && next != ' ' && next != '\t') return at;
    }
    return std::string::npos;
}

// The open quote of `key`'s value in `tag`: which quote opened it (as written in the cell), what
// the writer meant (the value up to the tag's end, less the parameters written after it) and the
// lines the value swallowed.
std::string SwallowedLineLoss(const std::string& cell, const KestTag& tag, const std::string& key,
                              const std::string& value) {
    char quote = '\'';
    for (const char q : {'\'', '"'}) {
        if (cell.find(key + "=" + q + value) != std::string::npos) quote = q;
    }
    std::string meant = value.substr(0, value.find('>'));
    // "-200,0|-150,0 time=600": the parameters after the value are the tag's own.
    for (size_t blank = meant.find_first_of(" \t"); blank != std::string::npos;
         blank = meant.find_first_of(" \t", blank + 1)) {
        const std::string rest = KestTrim(meant.substr(blank));
        const size_t equals = rest.find('=');
        if (equals != std::string::npos && rest.find_first_of(" \t") > equals) {
            meant = meant.substr(0, blank);
            break;
        }
    }
    meant = KestTrim(meant);
    std::string lines;
    for (size_t at = LineStart(value, value.find('>')); at != std::string::npos; at = LineStart(value, at + 1)) {
        const size_t end = value.find('>', at);
        const std::string line = value.substr(at, end == std::string::npos ? std::string::npos : end - at);
        lines += (lines.empty() ? "" : ", ") + KestTrim(line) + (end == std::string::npos ? std::string("...>") : ">");
    }
    const std::string q(1, quote);
    return "the %effect% cell's <" + tag.word + ">: the " + q + " that opens the value of " + key +
           " is not closed before the tag ends, so the value runs on to the next " + q + " and swallows " +
           (lines.empty() ? std::string("the tag's end") : "the line " + lines) +
           ", which does not run, and what follows is read as this line's parameters; close the quote: " + key + "=" + q +
           meant + q;
}

// The starts of the lines a tag that runs on took in, in the cell: each '<' followed by a word
// past the tag's own '<', outside the quotes of its values (a quoted value may hold a '<').
std::vector<size_t> RunOnStarts(const std::string& cell, const KestTag& tag) {
    std::vector<size_t> starts;
    const size_t end = std::min(tag.end, cell.size());
    char quote = '\0';
    for (size_t at = tag.begin + 1; at < end; at += kp::SjisCharLen(cell, at)) {
        const char c = cell[at];
        if (quote != '\0') {
            if (c == '\\') at += kp::SjisCharLen(cell, at);
            else if (c == quote) quote = '\0';
            continue;
        }
        if (c == '"' || c == '\'') {
            // Only a value opens a quote: right after "key=" (blanks between allowed).
            size_t before = at;
            while (before > tag.begin && (cell[before - 1] == ' ' || cell[before - 1] == '\t')) --before;
            if (before > tag.begin && cell[before - 1] == '=') quote = c;
            continue;
        }
        if (c == '<' && LineStart(cell.substr(at, 2), 0) == 0) starts.push_back(at);
    }
    return starts;
}

// A tag whose '>' is missing, named by that cause with the lines it swallowed and the tag as
// meant, closed where the next line begins.
std::string RunOnLoss(const std::string& cell, const KestTag& tag) {
    const std::vector<size_t> starts = RunOnStarts(cell, tag);
    if (starts.empty()) return std::string();
    const size_t end = std::min(tag.end, cell.size());
    std::string lines;
    for (size_t k = 0; k < starts.size(); ++k) {
        const size_t to = k + 1 < starts.size() ? starts[k + 1] : end;
        lines += (lines.empty() ? "" : ", ") + KestTrim(cell.substr(starts[k], to - starts[k]));
    }
    const std::string word = tag.word.substr(0, LineStart(tag.word, 0));
    return "the %effect% cell's <" + word + ">: the tag has no closing > before the next line begins, so it swallows " +
           (starts.size() == 1 ? "the line " : "the lines ") + lines +
           ", which does not run, and that line's word and parameters are read as this line's parameters; close the "
           "tag: " + KestTrim(cell.substr(tag.begin, starts.front() - tag.begin)) + ">";
}

std::vector<std::string> SwallowedLines(const std::string& cell, const std::vector<KestTag>& tags) {
    std::vector<std::string> out;
    for (const KestTag& tag : tags) {
        const std::string runOn = RunOnLoss(cell, tag);
        if (!runOn.empty()) out.push_back(runOn);
        for (const auto& [key, value] : tag.params) {
            if (KestScValueSwallowsLine(value)) out.push_back(SwallowedLineLoss(cell, tag, key, value));
        }
    }
    return out;
}

}  // namespace

std::vector<std::string> KestScSwallowedLineLosses(const std::string& cell) {
    std::vector<KestTag> tags;
    if (FAILED(KestScScanEffectTags(nullptr, cell.c_str(), tags))) return {};
    return SwallowedLines(cell, tags);
}

bool KestScValueSwallowsLine(const std::string& value) {
    const size_t end = value.find('>');
    return end != std::string::npos && LineStart(value, end) != std::string::npos;
}

bool KestScLineSwallowsLine(const std::string& word, const std::map<std::string, std::string>& params) {
    // "time=600 <st_move" (a key), "time=600<st_move" (an unquoted value), "<wait_st_move<se"
    // (the word): the '>' is missing; a value that holds "> <st_move": a quote left open.
    if (LineStart(word, 0) != std::string::npos) return true;
    for (const auto& [key, value] : params) {
        if (LineStart(key, 0) != std::string::npos || LineStart(value, 0) != std::string::npos) return true;
    }
    return false;
}

std::vector<std::string> KestScEffectCellLosses(const std::string& cell) {
    std::vector<std::string> out;
    std::vector<KestTag> tags;
    KestTagFault fault;
    if (FAILED(KestScScanEffectTags(nullptr, cell.c_str(), tags, &fault))) {
        std::string lines;
        for (const KestTag& tag : tags) lines += (lines.empty() ? "<" : ", <") + tag.word + ">";
        out.push_back("the %effect% cell has a format fault" + (lines.empty() ? std::string() : " after " + lines) +
                      ": " + FaultWhat(cell, fault) + ": the whole cell is dropped" +
                      (lines.empty() ? std::string() : ", the complete lines before the fault too"));
        return out;
    }
    out = SwallowedLines(cell, tags);
    for (const KestTag& tag : tags) {
        // A tag that runs on into the next line gives that line's keys again: its own loss.
        if (!RunOnStarts(cell, tag).empty()) continue;
        for (size_t k = 0; k < tag.repeated.size(); ++k) {
            const std::string& key = tag.repeated[k];
            if (std::find(tag.repeated.begin(), tag.repeated.begin() + k, key) != tag.repeated.begin() + k) continue;
            out.push_back("the %effect% cell's <" + tag.word + "> gives " + key +
                          " more than once: the game reads the last, " + KestScQuoted(tag.params.at(key)));
        }
    }
    return out;
}

std::string KestScAbsentCharacterLoss(const std::string& word, const std::string& character) {
    return "effect line " + word + ": the character " + KestScQuoted(character) +
           " does not stand on the stage when the line runs, nor comes on with its page: the line moves nobody";
}

std::string KestScLeftOutHoldLoss(const std::string& character) {
    return "effect line st_move: the hold of " + KestScQuoted(character) +
           " does nothing: the page does not name the character, and after its lines the page lays out only the "
           "characters it names (one it leaves out leaves the stage, a hold of hers with her); to keep the character "
           "in place, name it on this page";
}

std::string KestScEnteringWaitLoss(const std::string& character, const std::string& pos, int64_t ms) {
    return "<wait_st_move> does not wait for " + KestScQuoted(character) + "'s walk (pos=" + KestScQuoted(pos) + ", " +
           std::to_string(ms) + " ms): the page brings the character on, and a page's lines run before the page puts "
           "its characters on the stage, so the walk starts after the wait has passed; to wait for it, give the walk "
           "on the next page, or name the character on the page before so that it stands when the lines run";
}
