// The minigame's lines in the real program's debug trace (KEST_DEBUG=1): "minigame: <ms>
// <event line>" and the judgements "minigame: judge lane <l> time <t> <kind> d <d>", for the
// end-to-end runs.
//
//   const minigame_trace::Trace t = minigame_trace::ReadTrace(run.err);
//   t.Event("zb_result");   // the first event line with that start
//   t.MusicZero();          // the ms at which the music's position was 0
#pragma once
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace minigame_trace {

struct Judge {
    size_t after;  // the number of event lines before it
    int lane;
    int64_t time;
    std::string what;
    int64_t d;
};

struct Trace {
    std::vector<std::pair<int64_t, std::string>> events;  // (ms, line)
    std::vector<Judge> judges;
    // The first event line that starts with the prefix ("" when none), and its time (-1).
    std::string Event(const std::string& prefix) const { return TimedEvent(prefix).second; }
    std::pair<int64_t, std::string> TimedEvent(const std::string& prefix) const {
        for (const auto& e : events) {
            if (e.second.rfind(prefix, 0) == 0) return e;
        }
        return {-1, ""};
    }
    // From the "music ... position <p>" line: its ms minus p; -1 without one.
    int64_t MusicZero() const {
        for (const auto& [ms, line] : events) {
            const size_t at = line.find(" position ");
            if (line.rfind("music ", 0) == 0 && at != std::string::npos) return ms - std::stoll(line.substr(at + 10));
        }
        return -1;
    }
};

inline Trace ReadTrace(const std::string& err) {
    Trace t;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("minigame: ", 0) != 0) continue;
        std::istringstream w(line.substr(10));
        std::string first;
        w >> first;
        if (first == "judge") {
            Judge j;
            j.after = t.events.size();
            std::string lane, time, d;
            w >> lane >> j.lane >> time >> j.time >> j.what >> d >> j.d;
            t.judges.push_back(j);
        } else {
            std::string rest;
            std::getline(w, rest);
            t.events.emplace_back(std::stoll(first), rest.empty() ? rest : rest.substr(1));
        }
    }
    return t;
}

}  // namespace minigame_trace
