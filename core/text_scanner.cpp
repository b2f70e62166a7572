// KestTextScanner and KestSkipBlanks: the CP932 text cursor (see text_scanner.h).
#include "core/text_scanner.h"

#include <cstring>
#include <limits>

#include "platform/text.h"

namespace {

// The terminating zero is not a blank, so loops that skip blanks stop at the end of the text
// without a separate length check.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Length of the CP932 character at p in a zero-terminated text: a lead byte followed by the
// terminating zero stands alone.
size_t CharLenAt(const char* p) {
    return (kp::IsSjisLead(static_cast<unsigned char>(p[0])) && p[1] != '\0') ? 2 : 1;
}

// Packs a character into one number: the bytes 0x82 0xA0 with len 2 give 130 * 256 + 160 = 0x82A0,
// while a single byte is its own code. The unsigned casts keep bytes from 0x80 up from turning
// negative.
uint16_t CodeAt(const char* p, size_t len) {
    const auto lead = static_cast<unsigned char>(p[0]);
    return len == 2 ? static_cast<uint16_t>(lead * 256 + static_cast<unsigned char>(p[1])) : lead;
}

uint16_t UpperAscii(uint16_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint16_t>(c - 32) : c; }

}  // namespace

// The cursor is written back on failure too, so after E_FAIL it stands on the terminating zero and
// not where it began.
HRESULT KestSkipBlanks(const char** cursor) {
    const char* p = *cursor;
    while (IsBlank(*p)) ++p;
    *cursor = p;
    return *p != '\0' ? S_OK : E_FAIL;
}

KestTextScanner::KestTextScanner(const char* text, bool copy) { SetText(text, copy); }

KestTextScanner::KestTextScanner(const KestTextScanner& other)
    : cursor_(other.cursor_), begin_(other.begin_), end_(other.end_) {}

// Drops any private copy first, then borrows the other's text without taking ownership. The
// source's text must therefore outlive this scanner, even when the source owns it.
KestTextScanner& KestTextScanner::operator=(const KestTextScanner& other) {
    if (this != &other) {
        Release();
        cursor_ = other.cursor_;
        begin_ = other.begin_;
        end_ = other.end_;
    }
    return *this;
}

KestTextScanner::~KestTextScanner() { Release(); }

void KestTextScanner::Release() {
    if (owns_) delete[] copy_;
    copy_ = nullptr;
    owns_ = false;
}

HRESULT KestTextScanner::SetText(const char* text, bool copy) {
    Release();
    if (text == nullptr) text = "";
    const size_t n = std::strlen(text);
    if (copy) {
        copy_ = new char[n + 1];
        std::memcpy(copy_, text, n + 1);
        owns_ = true;
        text = copy_;
    }
    // end_ is the address of the terminating zero, so loops that test for zero and loops that test
    // IsEnd stop at the same place.
    begin_ = cursor_ = text;
    end_ = text + n;
    return S_OK;
}

size_t KestTextScanner::CharLen(const char* p) const { return CharLenAt(p); }

void KestTextScanner::Advance() {
    if (!IsEnd()) cursor_ += CharLen(cursor_);
}

// The state is copied before the move, so `out` stays on the character this scanner steps over. A
// null `out` only advances.
void KestTextScanner::CopyAndAdvance(KestTextScanner* out) {
    if (out != nullptr) *out = *this;
    Advance();
}

uint16_t KestTextScanner::PeekChar() const { return IsEnd() ? 0 : CodeAt(cursor_, CharLen(cursor_)); }

std::string KestTextScanner::GetChar() const {
    if (IsEnd()) return std::string();
    return std::string(cursor_, CharLen(cursor_));
}

// Works on local pointers and moves cursor_ only after the whole literal has matched, so a failed
// match leaves the scanner in place for the next alternative. An empty literal matches anywhere,
// even at the end; a null one never does.
bool KestTextScanner::Match(const char* literal, bool exact) {
    if (literal == nullptr) return false;
    const char* p = cursor_;
    const char* l = literal;
    while (*l != '\0') {
        if (p >= end_) return false;
        const size_t ll = CharLenAt(l);
        const size_t pl = CharLen(p);
        uint16_t lc = CodeAt(l, ll);
        uint16_t pc = CodeAt(p, pl);
        // Folding is limited to single bytes, so a trail byte in the letter range is not altered.
        if (!exact && ll == 1) {
            lc = UpperAscii(lc);
            if (pl == 1) pc = UpperAscii(pc);
        }
        if (lc != pc || ll != pl) return false;
        l += ll;
        p += pl;
    }
    cursor_ = p;
    return true;
}

HRESULT KestTextScanner::SkipBlanks() { return KestSkipBlanks(&cursor_); }

bool KestTextScanner::SkipLineEnds() {
    const char* start = cursor_;
    while (*cursor_ == '\r' || *cursor_ == '\n') ++cursor_;
    return cursor_ != start;
}

HRESULT KestTextScanner::ReadInt(int32_t* value) {
    if (FAILED(SkipBlanks())) return E_FAIL;
    *value = 0;
    bool negative = false;
    if (*cursor_ == '+' || *cursor_ == '-') {
        negative = *cursor_ == '-';
        ++cursor_;
    }
    if (*cursor_ < '0' || *cursor_ > '9') return E_FAIL;
    // Numbers come from scripts: past the 32-bit range they stop at the limit rather than wrap.
    const int64_t limit = negative ? int64_t{1} << 31 : std::numeric_limits<int32_t>::max();
    int64_t magnitude = 0;
    while (*cursor_ >= '0' && *cursor_ <= '9') {
        magnitude = magnitude * 10 + (*cursor_ - '0');
        // Clamping after each digit keeps the 64-bit value from overflowing however long the
        // number is. For "2147483650" the last step gives 2147483650, which is cut to 2147483647;
        // with a minus sign the limit is 2147483648, which negates to the lowest int32_t.
        if (magnitude > limit) magnitude = limit;
        ++cursor_;
    }
    *value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return S_OK;
}

// A borrowing probe walks ahead one whole character at a time, so a delimiter is not found inside
// a double-byte character, and this cursor needs no restoring when the search fails.
HRESULT KestTextScanner::ReadUntil(const char* delimiter, std::string* out, bool exact) {
    KestTextScanner probe(*this);
    for (;;) {
        // Remembered before Match, because a successful Match moves the probe past the delimiter.
        const char* at = probe.cursor_;
        if (probe.Match(delimiter, exact)) {
            if (out != nullptr) out->assign(cursor_, at);
            cursor_ = at;
            return S_OK;
        }
        if (probe.IsEnd()) break;
        probe.Advance();
    }
    if (out != nullptr) out->clear();
    return E_FAIL;
}

std::string KestTextScanner::ReadUntilString(const char* delimiter, bool exact) {
    std::string out;
    ReadUntil(delimiter, &out, exact);
    return out;
}
