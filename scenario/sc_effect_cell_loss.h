// What the reading of a page's %effect% cell drops before any of its lines runs: a format
// fault drops the whole cell, the complete tags before the fault with it (named with the tag at
// fault and what it lacks, a '>' or a closing quote; the reader's own message stays
// "コマンド書式エラー(n)"), a quote left open takes the lines after it into its value up to the
// next quote, a tag whose '>' is missing takes the next line's word and parameters as its own
// parameters (each named with the lines it swallowed; the keys the swallowed line gives again
// are that cause's, not named twice), and a key given twice in one tag keeps only its last
// value. The page player logs each cause with its row and `kesttool scenario check` names
// the same causes, from this one function.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

std::vector<std::string> KestScEffectCellLosses(const std::string& cell);

// True when a tag's value holds the end of its tag and the start of another line ("> <st_move"):
// its opening quote was left open and the value ran on to the next quote. What the line then
// reads of its values and of the swallowed text is that cause's, which KestScEffectCellLosses
// names; the effect lines' own checks leave such a line to it.
bool KestScValueSwallowsLine(const std::string& value);
// True when one line took in the next: a value swallowed it (KestScValueSwallowsLine), or the
// line's '>' is missing, so that its word or a key holds the next line's start ("<st_move").
bool KestScLineSwallowsLine(const std::string& word, const std::map<std::string, std::string>& params);
// The lines a cell's tags swallowed (a quote left open, a '>' missing) when the tag reader takes
// the cell whole, in KestScEffectCellLosses' words (the part of them `kesttool scenario effect`
// names besides its lines).
std::vector<std::string> KestScSwallowedLineLosses(const std::string& cell);

// The staging lines that do nothing, as the check names them where they are written and the
// play's log names them with the page's row (a page's lines run before the page lays out its
// characters): a line of `word` that names a character who does not stand when it runs and
// whom the page does not bring on; a hold of a character the page does not name (she leaves
// with the page's layout, or is not there); and a `wait_st_move` after the walk of a character
// the page brings on (she is put on the stage after the wait, so nothing of her walk is waited
// for), with her walk's path and whole time.
std::string KestScAbsentCharacterLoss(const std::string& word, const std::string& character);
std::string KestScLeftOutHoldLoss(const std::string& character);
std::string KestScEnteringWaitLoss(const std::string& character, const std::string& pos, int64_t ms);
