// The bounds of the script cells that become pictures. A page of a script is read from outside
// data; a cell of hundreds of thousands of characters would make the text window and the
// script check build a glyph (a character record and its sprites, some 5 KB) for each of them.
// Far above what a window can show, the text is cut, at a whole character, and the cut is
// reported once by the one who cuts (with the script position).
//
// The page text keeps KEST_PAGE_TEXT_LIMIT bytes. The one-line labels (the speaker's name, the
// chapter title, a music title) keep KEST_LABEL_TEXT_LIMIT: the frame is 800 pixels wide, so
// one line of the smallest font holds about a hundred characters; 256 bytes hold that with its
// ruby and colour marks. A choice or jump table entry is bounded by what it shows
// (scenario/sc_word_list.h).
//
//   std::string text = ...;
//   if (KestCutPageText(text)) player->Log(KestPageTextCutMessage().c_str());
//   if (KestCutText(name, KEST_LABEL_TEXT_LIMIT)) player->ReportCut(KestLabelCutMessage("名前"));
#pragma once
#include <cstddef>
#include <string>

// Bytes of code page 932 text a page keeps.
inline constexpr size_t KEST_PAGE_TEXT_LIMIT = 65536;
// Bytes of code page 932 text a one-line label keeps.
inline constexpr size_t KEST_LABEL_TEXT_LIMIT = 256;

// Cuts text to at most `limit` bytes, never between a lead byte and its trail byte; true when
// something was cut.
bool KestCutText(std::string& text, size_t limit);
// KestCutText(text, KEST_PAGE_TEXT_LIMIT).
bool KestCutPageText(std::string& text);

// The report of a cut page text (code page 932): "テキストが長すぎるため65536バイトで切りました".
std::string KestPageTextCutMessage();
// The report of a cut label (code page 932): "<what>が長すぎるため256バイトで切りました", where
// `what` (UTF-8) names the cell: "名前", "選択肢", "章タイトル", "曲名".
std::string KestLabelCutMessage(const char* what);
