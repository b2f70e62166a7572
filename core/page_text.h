// The bound of one page's text. A page of a script is read from outside data; a cell of
// hundreds of thousands of characters would make the text window and the script check build a
// glyph for each of them. Far above any page a window can show, the text is cut, at a whole
// character, and the cut is reported once by the one who cuts (with the script position).
// The director cuts the page it plays or checks; the script check uses the same bound.
//
//   std::string text = ...;
//   if (KestCutPageText(text)) player->Log(KestPageTextCutMessage().c_str());
#pragma once
#include <cstddef>
#include <string>

// Bytes of code page 932 text a page keeps.
inline constexpr size_t KEST_PAGE_TEXT_LIMIT = 65536;

// Cuts text to at most KEST_PAGE_TEXT_LIMIT bytes, never between a lead byte and its trail
// byte; true when something was cut.
bool KestCutPageText(std::string& text);

// The report of a cut page text (code page 932): "テキストが長すぎるため65536バイトで切りました".
std::string KestPageTextCutMessage();
