// The interpreter's flow words ($go, $gosub, $return, $event_return, $exit, $macro), the
// comparisons that set the comparison flag, and the words that act on it: the conditional
// rows ($true, $false) skip the rest of their script line up to the opposite word, the
// conditional blocks ($true_begin ... $true_end, $false_begin ... $false_end) run or skip the
// rows between begin and end, keeping the flag of each open block on the scope stack.
//
// Every skip stays on the rows of one script line ("↓" rows). A skip that runs off the last
// row of the last frame stops there: the call stack is empty and the run ends.
#include <string>

#include "platform/text.h"
#include "scenario/sc_words.h"

namespace {

// The words report their own failures and the run goes on, except after a gosub that found the
// call stack full: that ends the sequence, as a command the director refuses does.
int32_t Answer(HRESULT result) { return result == E_OUTOFMEMORY ? KEST_SC_SEQ_END : KEST_SC_SEQ_CONTINUE; }

}  // namespace

int32_t KestScWords::Go(KestScCall& call) { return Answer(call.player.GoTo(call.Param(0), call.checkOnly)); }

int32_t KestScWords::Gosub(KestScCall& call) {
    return Answer(call.player.GosubTo(call.Param(0), call.Param(1), call.checkOnly));
}

int32_t KestScWords::Return(KestScCall& call) { return Answer(call.player.ReturnFrame(call.checkOnly)); }

int32_t KestScWords::EventReturn(KestScCall& call) {
    // Only a scene replayed from the gallery returns here; in a play the row is passed over.
    if (!call.checkOnly && call.player.GetVariable("%memory%") != 0) call.player.ReturnFrame(false);
    return KEST_SC_SEQ_CONTINUE;
}

int32_t KestScWords::Exit(KestScCall& call) {
    if (!call.checkOnly) call.player.ExitRun(call.params[0].empty() ? nullptr : call.Param(0), false);
    return KEST_SC_SEQ_CONTINUE;
}

int32_t KestScWords::Macro(KestScCall& call) {
    if (!call.checkOnly) {
        if (IKCDBNode* local = call.player.GetLocalNode()) {
            for (int32_t i = 1; i <= 9; ++i) {
                const std::string path = "define/arg" + std::to_string(i);
                local->GetString(path.c_str())->Set(call.Param(static_cast<size_t>(i) + 1));
            }
        }
    }
    return Answer(call.player.GosubTo(call.Param(0), call.Param(1), call.checkOnly));
}

int32_t KestScWords::Cmp(KestScCall& call) {
    KestScenario& player = call.player;
    if (call.given != 3) {
        player.LogError("%s", kp::Lit("$cmp:パラメータが異常です"));
        return KEST_SC_SEQ_FAILED;
    }
    const int32_t a = player.EvaluateNumberOrVariable(call.Param(0));
    const int32_t b = player.EvaluateNumberOrVariable(call.Param(2));
    const std::string& op = call.params[1];
    bool holds = false;
    if (op == "==") {
        holds = a == b;
    } else if (op == "!=") {
        holds = a != b;
    } else if (op == "<") {
        holds = a < b;
    } else if (op == "<=") {
        holds = a <= b;
    } else if (op == ">") {
        holds = a > b;
    } else if (op == ">=") {
        holds = a >= b;
    } else if (op == "||") {
        holds = a != 0 || b != 0;
    } else if (op == "&&") {
        holds = a != 0 && b != 0;
    } else {
        player.LogError("%s", kp::Lit("$cmp:演算子が異常です"));
        return KEST_SC_SEQ_FAILED;
    }
    if (call.checkOnly) return KEST_SC_SEQ_CONTINUE;
    IKCDBDataLong* flag = CmpFlag(player);
    if (flag == nullptr) return KEST_SC_SEQ_CONTINUE;
    if (call.lowered == "$and_cmp") {
        holds = flag->Get() != 0 && holds;
    } else if (call.lowered == "$or_cmp") {
        holds = flag->Get() != 0 || holds;
    }
    flag->Set(holds ? 1 : 0);
    return KEST_SC_SEQ_CONTINUE;
}

namespace {

// Skips the rest of the script line up to the stopper row, which becomes the current row
// (else the first row of the next line). 1.
int32_t SkipTo(KestScenario& player, const char* stopper) {
    const std::string down = kp::Lit("↓");
    while (KestScWords::Cell(player, KEST_SC_COL_LINE, 1) == down &&
           KestScWords::Cell(player, KEST_SC_COL_SEQ, 1) != stopper) {
        if (player.AdvanceRow() == 2) return KEST_SC_SEQ_CONTINUE;
    }
    player.AdvanceRow();
    return KEST_SC_SEQ_CONTINUE;
}

// Skips a block up to its own end word `end`, counting the blocks nested in it; the row after
// the end row becomes the current row. 0 with the report `fault` when the skip meets a row of
// another line or more end words than begin words (the run goes on at that row).
int32_t SkipBlock(KestScenario& player, const char* end, const char* fault) {
    const std::string down = kp::Lit("↓");
    int32_t depth = 1;
    for (;;) {
        if (player.AdvanceRow() == 2) return KEST_SC_SEQ_CONTINUE;
        if (KestScWords::Cell(player, KEST_SC_COL_LINE, 0) != down) {
            player.LogError("%s", fault);
            return KEST_SC_SEQ_FAILED;
        }
        const std::string seq = KestScWords::Cell(player, KEST_SC_COL_SEQ, 0);
        if (seq == "$true_begin" || seq == "$false_begin") {
            ++depth;
        } else if (seq == "$true_end" || seq == "$false_end") {
            --depth;
            if (depth == 0 && seq == end) {
                player.AdvanceRow();
                return KEST_SC_SEQ_CONTINUE;
            }
            if (depth < 0) {
                player.LogError("%s", fault);
                return KEST_SC_SEQ_FAILED;
            }
        }
    }
}

}  // namespace

int32_t KestScWords::True(KestScCall& call) {
    if (call.checkOnly) return KEST_SC_SEQ_CONTINUE;
    IKCDBDataLong* flag = CmpFlag(call.player);
    if (flag != nullptr && flag->Get() == 0) return SkipTo(call.player, "$false");
    return KEST_SC_SEQ_CONTINUE;
}

int32_t KestScWords::False(KestScCall& call) {
    if (call.checkOnly) return KEST_SC_SEQ_CONTINUE;
    IKCDBDataLong* flag = CmpFlag(call.player);
    if (flag != nullptr && flag->Get() != 0) return SkipTo(call.player, "$true");
    return KEST_SC_SEQ_CONTINUE;
}

int32_t KestScWords::TrueBegin(KestScCall& call) {
    if (call.checkOnly) return KEST_SC_SEQ_CONTINUE;
    IKCDBDataLong* flag = CmpFlag(call.player);
    if (flag != nullptr && flag->Get() != 0) {
        call.player.scopeStack_.push_front(1);
        return KEST_SC_SEQ_CONTINUE;
    }
    return SkipBlock(call.player, "$true_end", kp::Lit("$true_begin:スコープ対応が異常です"));
}

int32_t KestScWords::FalseBegin(KestScCall& call) {
    if (call.checkOnly) return KEST_SC_SEQ_CONTINUE;
    IKCDBDataLong* flag = CmpFlag(call.player);
    if (flag != nullptr && flag->Get() == 0) {
        call.player.scopeStack_.push_front(0);
        return KEST_SC_SEQ_CONTINUE;
    }
    return SkipBlock(call.player, "$false_end", kp::Lit("$false_begin:スコープ対応が異常です"));
}

int32_t KestScWords::BlockEnd(KestScCall& call) {
    if (call.checkOnly) return KEST_SC_SEQ_CONTINUE;
    std::list<int32_t>& scopes = call.player.scopeStack_;
    if (scopes.empty()) {
        const char* fault = call.lowered == "$true_end" ? kp::Lit("$true_end:スコープ対応が異常です")
                                                        : kp::Lit("$false_end:スコープ対応が異常です");
        call.player.LogError("%s", fault);
        return KEST_SC_SEQ_FAILED;
    }
    if (IKCDBDataLong* flag = CmpFlag(call.player)) flag->Set(scopes.front());
    scopes.pop_front();
    return KEST_SC_SEQ_CONTINUE;
}
