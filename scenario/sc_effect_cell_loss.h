// What the reading of a page's %effect% cell drops before any of its lines runs: a format
// fault drops the whole cell, the complete tags before the fault with it (named with the tag at
// fault and what it lacks, a '>' or a closing quote; the reader's own message stays
// "コマンド書式エラー(n)"), a quote left open takes the lines after it into its value up to the
// next quote (named with the lines it swallowed), and a key given twice in one tag keeps only its
// last value. The page player logs each cause with its row and `kesttool scenario check` names
// the same causes, from this one function.
#pragma once
#include <string>
#include <vector>

std::vector<std::string> KestScEffectCellLosses(const std::string& cell);

// True when a tag's value holds the end of its tag and the start of another line ("> <st_move"):
// its opening quote was left open and the value ran on to the next quote. What the line then
// reads of its values and of the swallowed text is that cause's, which KestScEffectCellLosses
// names; the effect lines' own checks leave such a line to it.
bool KestScValueSwallowsLine(const std::string& value);
// The open quotes of a cell the tag reader takes whole, in KestScEffectCellLosses' words (the
// part of them `kesttool scenario effect` names besides its lines).
std::vector<std::string> KestScSwallowedLineLosses(const std::string& cell);
