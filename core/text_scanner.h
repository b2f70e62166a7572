// KestTextScanner: the engine's cursor over a zero-terminated CP932 text. Every small language
// of the program (effect lines, text markup and style tags, sprite part states, the director's
// page lines) is read with it. A character is one byte, or a lead byte and its trail byte; the
// two always move together, so a trail byte 0x5C or 0x3E is never taken for "\" or ">".
//
//   KestTextScanner s(text, false);   // borrows text, which must outlive the scanner
//   s.SkipBlanks();
//   if (s.Match("<", true)) { std::string word = s.ReadUntilString(">", true); ... }
#pragma once
#include <cstdint>
#include <string>

#include "core/object.h"
#include "platform/types.h"

// Moves *cursor over spaces, tabs, line feeds and carriage returns. 0 when a character other
// than the terminating zero follows, E_FAIL at the end of the text.
HRESULT KestSkipBlanks(const char** cursor);

class KestTextScanner {
public:
    explicit KestTextScanner(const char* text = "", bool copy = false);
    // A copy reads the same text at the same place and never owns it.
    KestTextScanner(const KestTextScanner& other);
    KestTextScanner& operator=(const KestTextScanner& other);
    virtual ~KestTextScanner();

    // Drops a private copy it owns; then borrows `text`, or with `copy` takes a private copy of
    // it. The cursor goes to the start. A null text counts as the empty text. Returns 0.
    HRESULT SetText(const char* text, bool copy);

    bool IsEnd() const { return cursor_ >= end_; }
    // One character forward, never past the end.
    void Advance();
    // `out` receives a copy of the scanner at the current place, then this one advances.
    void CopyAndAdvance(KestTextScanner* out);
    // The code of the character at the cursor (lead byte * 256 + trail byte), 0 at the end.
    uint16_t PeekChar() const;
    // The character at the cursor as a one- or two-byte text; empty at the end.
    std::string GetChar() const;
    // When the text at the cursor begins with `literal`, moves past it and answers true.
    // Without `exact`, single-byte ASCII letters compare without regard to case; double-byte
    // characters must be equal.
    bool Match(const char* literal, bool exact);
    // KestSkipBlanks on the cursor.
    HRESULT SkipBlanks();
    // Skips carriage returns and line feeds; true when at least one was skipped.
    bool SkipLineEnds();
    // Blanks, an optional sign, then decimal digits. The value saturates at the 32-bit limits
    // (-2147483648 and 2147483647) while the digits are still consumed. E_FAIL at the end of
    // the text (value untouched) or when no digit follows (value 0, cursor after the sign).
    HRESULT ReadInt(int32_t* value);
    // The text from the cursor up to the first place where `delimiter` matches; the cursor
    // stops on the delimiter. When it does not occur: `out` empty, cursor unchanged, E_FAIL.
    HRESULT ReadUntil(const char* delimiter, std::string* out, bool exact);
    std::string ReadUntilString(const char* delimiter, bool exact);

    // The position of the cursor and the end of the text (for callers that slice the text).
    const char* GetCursor() const { return cursor_; }
    const char* GetBegin() const { return begin_; }
    const char* GetEnd() const { return end_; }
    bool OwnsText() const { return owns_; }

private:
    // Length of the character at p: 2 after a lead byte that has a byte after it, else 1.
    size_t CharLen(const char* p) const;
    void Release();

    const char* cursor_ = nullptr;
    const char* begin_ = nullptr;
    const char* end_ = nullptr;
    char* copy_ = nullptr;  // the private copy, when owned
    bool owns_ = false;
};
