// The interpreter's words that change values: integer arithmetic on script variables, the
// random word, longs copied between variables and the local, global and table nodes, the
// named requests, and the costumes of standing pictures for the pages that follow.
//
// Arithmetic is signed 32-bit and wraps in two's complement; it is computed on unsigned
// values so that no overflow is undefined. A division by zero leaves the variable as it was
// and is reported; -2147483648 / -1 gives -2147483648 (the wrap) and its remainder 0.
#include <cstdint>
#include <string>

#include "data/csv_read.h"
#include "platform/random.h"
#include "platform/text.h"
#include "scenario/sc_cdb_find.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_word_param_loss.h"
#include "scenario/sc_words.h"

int32_t KestScWords::Fset(KestScCall& call) {
    if (call.checkOnly) return KEST_SC_SEQ_CONTINUE;
    KestScenario& player = call.player;
    player.SetVariable(call.Param(0), player.EvaluateNumberOrVariable(call.Param(1)));
    return KEST_SC_SEQ_CONTINUE;
}

int32_t KestScWords::Frand(KestScCall& call) {
    if (call.checkOnly) return KEST_SC_SEQ_CONTINUE;
    // The limit is a number only, never a variable's name; 0 draws nothing.
    const int32_t limit = KestCsvParseInt(call.Param(1));
    int32_t value = 0;
    if (limit != 0) {
        // The draw is 0..32767, so the remainder lies in 0..|limit|-1 also for a negative limit
        // (and -2147483648 leaves the draw as it is).
        value = kp::ScriptRandom() % limit;
    }
    call.player.SetVariable(call.Param(0), value);
    return KEST_SC_SEQ_CONTINUE;
}

int32_t KestScWords::Arithmetic(KestScCall& call) {
    if (call.checkOnly) return KEST_SC_SEQ_CONTINUE;
    KestScenario& player = call.player;
    const int32_t a = player.GetVariable(call.Param(0));
    const int32_t b = player.EvaluateOperand(call.Param(1));
    const uint32_t ua = static_cast<uint32_t>(a);
    const uint32_t ub = static_cast<uint32_t>(b);
    const std::string& word = call.lowered;
    int32_t result = 0;
    if (word == "$fadd") {
        result = static_cast<int32_t>(ua + ub);
    } else if (word == "$fsub") {
        result = static_cast<int32_t>(ua - ub);
    } else if (word == "$fmul") {
        result = static_cast<int32_t>(ua * ub);
    } else {
        // $fdiv divides the variable by the operand, $fmod the operand by the variable.
        const bool mod = word == "$fmod";
        const int32_t dividend = mod ? b : a;
        const int32_t divisor = mod ? a : b;
        if (divisor == 0) {
            player.LogError(kp::Lit("%s:0で割ることはできません"), word.c_str());
            return KEST_SC_SEQ_FAILED;
        }
        if (divisor == -1) {
            // No 32-bit quotient for -2147483648 / -1: the negation wraps; every remainder is 0.
            result = mod ? 0 : static_cast<int32_t>(0u - static_cast<uint32_t>(dividend));
        } else {
            result = mod ? dividend % divisor : dividend / divisor;
        }
    }
    player.SetVariable(call.Param(0), result);
    return KEST_SC_SEQ_CONTINUE;
}

namespace {

// The node a database word addresses, by the end of its word ("_local", "_global", "_table").
IKCDBNode* DatabaseNode(KestScenario& player, const std::string& word) {
    if (word.ends_with("_local")) return player.GetLocalNode();
    if (word.ends_with("_global")) return player.GetGlobalNode();
    return player.GetTableNode();
}

}  // namespace

int32_t KestScWords::CdbGet(KestScCall& call) {
    if (call.checkOnly) return KEST_SC_SEQ_CONTINUE;
    KestScenario& player = call.player;
    IKCDBNode* node = DatabaseNode(player, call.lowered);
    if (IKCDBDataLong* value = KestScFindLong(node, call.Param(1))) {
        player.SetVariable(call.Param(0), value->Get());
    } else {
        player.LogRowLoss(KestScCdbPathLoss(call.lowered, call.Param(1), node));
    }
    return KEST_SC_SEQ_CONTINUE;
}

int32_t KestScWords::CdbSet(KestScCall& call) {
    if (call.checkOnly) return KEST_SC_SEQ_CONTINUE;
    KestScenario& player = call.player;
    IKCDBNode* node = DatabaseNode(player, call.lowered);
    if (IKCDBDataLong* value = KestScFindLong(node, call.Param(0))) {
        value->Set(player.EvaluateNumberOrVariable(call.Param(1)));
    } else {
        player.LogRowLoss(KestScCdbPathLoss(call.lowered, call.Param(0), node));
    }
    return KEST_SC_SEQ_CONTINUE;
}

int32_t KestScWords::RequestSwitch(KestScCall& call) {
    if (!call.checkOnly) call.player.EnableRequests(call.lowered == "$request_enable");
    return KEST_SC_SEQ_CONTINUE;
}

int32_t KestScWords::Request(KestScCall& call) {
    if (call.checkOnly) return KEST_SC_SEQ_CONTINUE;
    KestScenario& player = call.player;
    // A request nobody handles, or one posted while requests are off, is dropped: named with
    // the row (the handlers are the game's, registered at its start, so only the run knows).
    const std::string name = call.Param(0);
    const auto found = player.requests_.find(name);
    if (found == player.requests_.end() || found->second.callback.get() == nullptr) {
        player.LogRowLoss("$request: no handler takes the request " + KestScQuoted(name) + ": nothing happens");
    } else if (!player.requestsEnabled_ || found->second.disabled != 0) {
        player.LogRowLoss("$request: the request " + KestScQuoted(name) +
                          " is off ($request_disable or the game's own): it is dropped");
    }
    player.PostRequest(call.Param(0), call.Param(1));
    return KEST_SC_SEQ_CONTINUE;
}

int32_t KestScWords::RequestProc(KestScCall& call) {
    if (call.checkOnly) return KEST_SC_SEQ_CONTINUE;
    // A save made by the handler stands at this row's line.
    call.player.UpdateSavePoint();
    return call.player.ProcessRequest();
}

int32_t KestScWords::Stand(KestScCall& call) {
    if (call.checkOnly) return KEST_SC_SEQ_CONTINUE;
    if (IKCDBNode* page = call.player.GetPageNode()) {
        const std::string path = std::string("cloth_info/") + call.Param(0);
        page->GetString(path.c_str())->Set(call.Param(1));
    }
    return KEST_SC_SEQ_CONTINUE;
}

int32_t KestScWords::StandReset(KestScCall& call) {
    if (call.checkOnly) return KEST_SC_SEQ_CONTINUE;
    if (IKCDBNode* page = call.player.GetPageNode()) page->DeleteNode("cloth_info");
    return KEST_SC_SEQ_CONTINUE;
}
