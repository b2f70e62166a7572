// The command words of KestScenario's interpreter. ExecSequenceCommand (sc_interpreter.cpp)
// lowers the word, finds it in the table of words, applies the parameter rule and calls one of
// these with the call's working values; sc_words_flow.cpp has the flow, comparison and
// condition words, sc_words_values.cpp the variable, database, request and standing-picture
// words, sc_words_menu.cpp the choice and jump menus. Each answers like the interpreter: 0
// failed (reported), 1 continue, 2 end of the sequence, other values passed through.
//
// With checkOnly a word changes no play state: nothing is stored, no frame moves, no director
// operation runs, no application frame is stepped.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "scenario/sc_scenario.h"

// One command row being run.
struct KestScCall {
    explicit KestScCall(KestScenario& owner) : player(owner) {}

    KestScenario& player;
    std::string lowered;              // the word with 'A'..'Z' lowered byte by byte
    std::string written;              // the word as the page node holds it
    std::vector<std::string> params;  // as given, then the word's default up to its maximum
    size_t given = 0;                 // how many parameters the row gave
    bool lineTop = true;              // the row's %line% cell is not "↓"
    bool checkOnly = false;

    const char* Param(size_t i) const { return i < params.size() ? params[i].c_str() : ""; }
};

struct KestScWords {
    using Word = int32_t (*)(KestScCall& call);

    // Flow (sc_words_flow.cpp).
    static int32_t Go(KestScCall& call);
    static int32_t Gosub(KestScCall& call);
    static int32_t Return(KestScCall& call);
    static int32_t EventReturn(KestScCall& call);
    static int32_t Exit(KestScCall& call);
    static int32_t Macro(KestScCall& call);
    // $cmp, $and_cmp, $or_cmp: their own parameter rule (exactly three).
    static int32_t Cmp(KestScCall& call);
    static int32_t True(KestScCall& call);
    static int32_t False(KestScCall& call);
    static int32_t TrueBegin(KestScCall& call);
    static int32_t FalseBegin(KestScCall& call);
    static int32_t BlockEnd(KestScCall& call);  // $true_end and $false_end

    // Values (sc_words_values.cpp).
    static int32_t Fset(KestScCall& call);
    static int32_t Frand(KestScCall& call);
    static int32_t Arithmetic(KestScCall& call);  // $fadd, $fsub, $fmul, $fdiv, $fmod
    static int32_t CdbGet(KestScCall& call);      // $fcdb_get_local, _global, _table
    static int32_t CdbSet(KestScCall& call);      // $fcdb_set_local, _global, _table
    static int32_t RequestSwitch(KestScCall& call);  // $request_enable, $request_disable
    static int32_t Request(KestScCall& call);
    static int32_t RequestProc(KestScCall& call);
    static int32_t Stand(KestScCall& call);
    static int32_t StandReset(KestScCall& call);

    // Menus (sc_words_menu.cpp).
    static int32_t MenuBegin(KestScCall& call);
    static int32_t JumpBegin(KestScCall& call);
    static int32_t MenuItem(KestScCall& call);  // $menu_item and $jump_item: a label check only
    static int32_t Nothing(KestScCall& call);   // $menu_end, $jump_end

    // Shared by the words.
    // The comparison flag "flags/%cmp_flag%" of the local node (created as 0 when missing).
    static IKCDBDataLong* CmpFlag(KestScenario& player);
    // A cell of the current frame's row `offset` rows after the current one; empty without a
    // frame or file and past the last row.
    static std::string Cell(KestScenario& player, int32_t column, int32_t offset);
    // One frame of the current application.
    static void Step() { KestScenario::StepApp(); }
};
