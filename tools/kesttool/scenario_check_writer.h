// kesttool scenario check: the findings the tool adds after the report's closing count line,
// for what the player's checker passes over but a run trips on (see scenario_check.cpp).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

class KestScenario;

namespace kesttool {

// The findings about the scripts and the tables, one line each (UTF-8), "<place> <cause>":
//   - a header cell meant as a column name that names none, a header without %text% over page
//     rows, a label row with page cells, a write or a read of a variable the tables do not
//     declare, an empty %line% row that ends a label the rows above run on in, a define mark
//     the _define table lacks (scenario/sc_lint.h), with the row's place;
//   - a row that gives one of the game's own words more parameters than it reads
//     (AvgDirector::ExtraParamsLoss); what a play drops without a word there (a
//     mark left open, a gallery scene whose label is gone), and a choice or jump table entry
//     wider than the menu (scenario_check_entries.h); an "$exit" code that is one of the codes
//     the game tells apart written with other capitals or one slip ("TRUE", "ture"), which the
//     game takes for another ending, with the codes it tells apart;
//   - what the game's own code needs (AvgDirector::ScriptNeeds) and the project lacks: a
//     variable, the label a new game starts at or a word goes to, a background, a text the
//     game cuts at its bound (the chapter title); "[game] every new game ..." for what the
//     game's start needs, else the place of the word's first row (of each row for a label or a
//     text its parameter gives) and the word;
//   - every error box ("エラー") shown since `boxesBefore` (an index into the headless
//     platform's boxes), as "[error box] <text>".
// `warnings`, when given, gets the lines of what is no finding but may not be meant so (a header
// cell between '%' signs near no column name), in the same form.
std::vector<std::string> WriterFindings(KestScenario& player, size_t boxesBefore,
                                        std::vector<std::string>* warnings = nullptr);

// The project tables the game found in neither form, one line each (UTF-8): the game goes on
// without them and says nothing, so a table left out by mistake would pass unseen.
std::vector<std::string> MissingTableWarnings(const KestScenario& player);

// The lines of the existence section of a "debug.txt" text (CP932, "\r\n"): each file a table
// names that does not open.
std::vector<std::string> MissingFileLines(const std::string& report);

}  // namespace kesttool
