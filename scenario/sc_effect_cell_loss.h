// What the reading of a page's %effect% cell drops before any of its lines runs: a format
// fault drops the whole cell, the complete tags before the fault with it (named with the tag at
// fault and what it lacks, a '>' or a closing quote; the reader's own message stays
// "コマンド書式エラー(n)"), and a key given twice in one tag keeps only its last value. The page player logs each cause with its row and `kesttool scenario
// check` names the same causes, from this one function.
#pragma once
#include <string>
#include <vector>

std::vector<std::string> KestScEffectCellLosses(const std::string& cell);
