// libFuzzer target: the CP932 text scanner's walks and the parts sprite's state splitter on
// arbitrary text (the bytes up to the first zero).
//
// Checked: a walk by characters gives the text back piece by piece and never passes its end;
// a lead byte always takes its trail byte, except a lead byte just before the end; ReadUntil
// hands out exactly the text between the cursor and the delimiter; ReadInt stays inside the
// text; the state names joined by "|" split into the same names again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/text_scanner.h"
#include "platform/text.h"
#include "sprite/sprite_parts.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void FuzzWalk(const std::string& text, bool copy) {
    KestTextScanner s(text.c_str(), copy);
    std::string again;
    while (!s.IsEnd()) {
        const std::string ch = s.GetChar();
        const char* at = s.GetCursor();
        Check(!ch.empty() && ch.size() <= 2);
        const auto lead = static_cast<unsigned char>(ch[0]);
        Check(ch.size() == 2 ? kp::IsSjisLead(lead) : (!kp::IsSjisLead(lead) || at + 1 == s.GetEnd()));
        Check(s.PeekChar() == (ch.size() == 2 ? lead * 256 + static_cast<unsigned char>(ch[1]) : lead));
        KestTextScanner copyAt;
        s.CopyAndAdvance(&copyAt);
        Check(!copyAt.OwnsText() && copyAt.GetCursor() == at);
        Check(s.GetCursor() == at + ch.size() && s.GetCursor() <= s.GetEnd());
        again += ch;
    }
    Check(again == text);
    s.Advance();
    Check(s.GetCursor() == s.GetEnd() && s.PeekChar() == 0 && s.GetChar().empty());
}

void FuzzReads(const std::string& text) {
    for (const char* delimiter : {">", "\\", "|", "font", "\x83\x5C"}) {
        for (bool exact : {false, true}) {
            KestTextScanner s(text.c_str(), false);
            while (!s.IsEnd()) {
                const char* from = s.GetCursor();
                std::string out;
                if (FAILED(s.ReadUntil(delimiter, &out, exact))) {
                    Check(out.empty() && s.GetCursor() == from);
                    break;
                }
                Check(out == std::string(from, s.GetCursor()));
                Check(s.Match(delimiter, exact));
            }
        }
    }
    KestTextScanner s(text.c_str(), false);
    for (int i = 0; i < 64 && !s.IsEnd(); ++i) {
        int32_t v = 0;
        const char* from = s.GetCursor();
        if (FAILED(s.ReadInt(&v))) s.Advance();
        Check(s.GetCursor() > from || s.IsEnd());
        Check(s.GetCursor() <= s.GetEnd());
        s.SkipLineEnds();
    }
}

void FuzzStates(const std::string& text) {
    const std::vector<std::string> names = KestSpriteParts::SplitStates(text.c_str());
    std::string joined;
    for (const std::string& n : names) {
        Check(!n.empty());
        joined += (joined.empty() ? "" : "|") + n;
    }
    // A name that ends in a lone lead byte would take the "|" after it as its trail byte.
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        KestTextScanner s(names[i].c_str(), false);
        while (!s.IsEnd()) {
            if (s.GetChar().size() == 1 && kp::IsSjisLead(static_cast<unsigned char>(s.GetChar()[0]))) return;
            s.Advance();
        }
    }
    Check(KestSpriteParts::SplitStates(joined.c_str()) == names);
    ref_ptr<KestSpriteParts> parts(new KestSpriteParts());
    parts->SetState(text.c_str());
    for (int32_t i = 0; parts->GetStateAt(i) != nullptr; ++i) Check(parts->HasState(parts->GetStateAt(i)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = bytes.substr(0, bytes.find('\0'));
    FuzzWalk(text, false);
    FuzzWalk(text, true);
    FuzzReads(text);
    FuzzStates(text);
    return 0;
}
