// Named requests: posting, enabling and disabling, processing at run depth 1 only, handlers
// that process, post or unregister while they run, and the interpreter's request words.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "run_fixture.h"

using namespace kest_scenario_test;

namespace {

// Handlers bound to one member function; each call is logged as "name(parameter)" and then
// runs the action registered for the name, whose answer is the handler's (CONTINUE without).
class Handlers {
public:
    // The call is logged before its action runs, so notes written inside the action follow it. The
    // parameter must not be null: a request posted with a null parameter arrives here as an empty
    // string and is logged as "save()".
    KEST_SC_SEQ_RESULT Handle(const char* name, const char* parameter, IKScPlayer* player) {
        log.push_back(std::string(name) + "(" + parameter + ")");
        auto found = actions.find(name);
        return found != actions.end() ? found->second(player) : KEST_SC_SEQ_CONTINUE;
    }
    // The callback is bound to this object by pointer, so a Handlers object has to stay alive for
    // as long as its callbacks are registered with a player.
    ref_ptr<KestScRequestHandler> Make() { return KestCreateCallback_mr3<Handlers>(this, &Handlers::Handle); }

    std::vector<std::string> log;
    std::map<std::string, std::function<KEST_SC_SEQ_RESULT(IKScPlayer*)>> actions;
};

// The run from "start" ends before the "mac" part: "$inner" shows up only in the case that calls
// "mac" itself.
const char* const kScript =
    "%line%,%seq%,%name%,%text%\n"
    "1,@start,,\n"
    "2,$probe,,\n"
    "3,&mac,,\n"
    "4,$inner,,\n";

using Requests = RunTest;

// Each case's body runs inside the "$probe" command, because requests are processed only while a
// script runs at depth 1. The numbers in the expected notes are results as text: 1 is CONTINUE, 2
// is END, and 0 is FAILED from ProcessRequest but S_OK from the calls that return an HRESULT.
TEST_F(Requests, PostingAndProcessing) {
    ASSERT_EQ(Append(kScript, "main"), S_OK);
    struct Case {
        const char* what;
        std::function<void(IKScPlayer*, Handlers&, std::vector<std::string>&)> body;
        std::vector<std::string> expected;  // the handlers' calls and the body's notes, in order
    } cases[] = {
        {"a later post replaces an earlier one",
         [](IKScPlayer* p, Handlers&, std::vector<std::string>& notes) {
             p->PostRequest("save", "1");
             // There is a single pending slot, so "save" is lost without its handler being called,
             // and one ProcessRequest runs "load" alone.
             p->PostRequest("load", "2");
             notes.push_back(std::to_string(p->ProcessRequest()));
         },
         {"load(2)", "1"}},
        {"a post while requests are disabled is dropped",
         [](IKScPlayer* p, Handlers&, std::vector<std::string>& notes) {
             p->EnableRequests(false);
             p->PostRequest("save", nullptr);
             notes.push_back(p->AreRequestsEnabled() ? "enabled" : "disabled");
             // Enabling again does not bring the dropped post back, so the ProcessRequest below
             // finds nothing and logs no call.
             p->EnableRequests(true);
             notes.push_back(p->GetPendingRequest() == nullptr ? "none" : "pending");
             p->ProcessRequest();
         },
         {"disabled", "none"}},
        {"registering again enables the name again",
         [](IKScPlayer* p, Handlers& h, std::vector<std::string>& notes) {
             notes.push_back(std::to_string(p->SetRequestDisabled("save", true)));
             p->PostRequest("save", nullptr);
             notes.push_back(p->GetPendingRequest() == nullptr ? "none" : "pending");
             // Registering replaces the handler and also clears the disabled mark, so the next
             // post is accepted without a call to SetRequestDisabled.
             p->RegisterRequest("save", h.Make().get());
             notes.push_back(p->IsRequestDisabled("save") ? "disabled" : "enabled");
             p->PostRequest("save", nullptr);
             p->ProcessRequest();
         },
         {"0", "none", "enabled", "save()"}},
        {"a handler's own ProcessRequest continues; its post runs afterwards",
         [](IKScPlayer* p, Handlers& h, std::vector<std::string>& notes) {
             h.actions["save"] = [&notes](IKScPlayer* q) {
                 q->PostRequest("load", "x");
                 // The nested call answers 1 without running "load", so handlers do not nest.
                 notes.push_back("inner " + std::to_string(q->ProcessRequest()));
                 notes.push_back(q->IsProcessingRequest() ? "processing" : "idle");
                 // While a handler runs, GetPendingRequest answers null even though "load" has
                 // just been posted. The name becomes visible once the handler has returned.
                 notes.push_back(q->GetPendingRequest() == nullptr ? "hidden" : "visible");
                 return KEST_SC_SEQ_CONTINUE;
             };
             p->PostRequest("save", nullptr);
             p->ProcessRequest();
             notes.push_back(p->GetPendingRequest() != nullptr ? p->GetPendingRequest() : "none");
             p->ProcessRequest();
         },
         {"save()", "inner 1", "processing", "hidden", "load", "load(x)"}},
        {"at run depth 2 the request stays pending",
         [](IKScPlayer* p, Handlers&, std::vector<std::string>& notes) {
             p->PostRequest("save", nullptr);
             // CallLabel runs "mac" to its end before it returns. The "$inner" command there calls
             // ProcessRequest at depth 2, gets 1 and still sees "save" pending. Back at depth 1
             // the same request is then processed.
             p->CallLabel(nullptr, "mac", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr);
             notes.push_back(p->GetPendingRequest() != nullptr ? p->GetPendingRequest() : "none");
             p->ProcessRequest();
         },
         {"inner 1 save", "save", "save()"}},
        {"an unknown name answers FAILED and is forgotten",
         [](IKScPlayer* p, Handlers&, std::vector<std::string>& notes) {
             p->PostRequest("nobody", nullptr);
             // The slot is emptied even though no handler was found, so a wrong name fails once
             // and does not block later requests.
             notes.push_back(std::to_string(p->ProcessRequest()));
             notes.push_back(p->GetPendingRequest() == nullptr ? "none" : "pending");
         },
         {"0", "none"}},
        {"a handler's answer 2 passes through",
         [](IKScPlayer* p, Handlers& h, std::vector<std::string>& notes) {
             h.actions["save"] = [](IKScPlayer*) { return KEST_SC_SEQ_END; };
             p->PostRequest("save", "");
             notes.push_back(std::to_string(p->ProcessRequest()));
         },
         {"save()", "2"}},
        {"unknown names cannot be disabled; unregistering them is harmless",
         [](IKScPlayer* p, Handlers&, std::vector<std::string>& notes) {
             notes.push_back(p->SetRequestDisabled("nobody", true) == E_FAIL ? "E_FAIL" : "?");
             notes.push_back(p->IsRequestDisabled("nobody") ? "disabled" : "enabled");
             // Passing a null handler unregisters the name, and doing so for a name that was never
             // registered still answers S_OK.
             notes.push_back(std::to_string(p->RegisterRequest("never", nullptr)));
         },
         {"E_FAIL", "enabled", "0"}},
        {"a handler that unregisters and replaces its own entry",
         [](IKScPlayer* p, Handlers& h, std::vector<std::string>& notes) {
             // The entry is removed, replaced and removed again while its own handler is running.
             // The handler's answer 2 must still come through, so the player cannot depend on the
             // table entry during the call. The second post finds no handler and answers 0.
             h.actions["save"] = [&h](IKScPlayer* q) {
                 q->RegisterRequest("save", nullptr);
                 q->RegisterRequest("save", h.Make().get());
                 q->RegisterRequest("save", nullptr);
                 return KEST_SC_SEQ_END;
             };
             p->PostRequest("save", nullptr);
             notes.push_back(std::to_string(p->ProcessRequest()));
             p->PostRequest("save", nullptr);
             notes.push_back(std::to_string(p->ProcessRequest()));
         },
         {"save()", "2", "0"}},
    };
    for (const Case& c : cases) {
        // A fresh object for each case, so that neither log entries nor actions carry over from
        // the case before.
        Handlers handlers;
        std::vector<std::string>& notes = handlers.log;  // notes and handler calls in one order
        for (const char* name : {"save", "load"}) player->RegisterRequest(name, handlers.Make().get());
        // The director calls this for each command word of the script, which is how a case gets to
        // run at depth 1 and, through "$inner", at depth 2.
        director->onCommand = [&](const std::string& word) {
            if (word == "$probe") c.body(player.get(), handlers, notes);
            if (word == "$inner") {
                notes.push_back("inner " + std::to_string(player->ProcessRequest()) + " " +
                                (player->GetPendingRequest() != nullptr ? player->GetPendingRequest() : "none"));
            }
            return 0;
        };
        RunFrom("start");
        EXPECT_EQ(handlers.log, c.expected) << c.what;
        // The callbacks point into this round's Handlers object, so they have to be unregistered
        // before it goes out of scope. Clearing the pending request keeps a leftover post from
        // reaching the next case.
        for (const char* name : {"save", "load"}) player->RegisterRequest(name, nullptr);
        player->ClearPendingRequest();
    }
}

TEST_F(Requests, OutsideARunTheyStayPending) {
    Handlers handlers;
    player->RegisterRequest("save", handlers.Make().get());
    player->PostRequest("save", "p");
    // Without a run the depth is not 1, so the call answers CONTINUE, leaves the request in place
    // and does not call the handler.
    EXPECT_EQ(player->ProcessRequest(), KEST_SC_SEQ_CONTINUE);
    EXPECT_STREQ(player->GetPendingRequest(), "save");
    EXPECT_TRUE(handlers.log.empty());
    EXPECT_EQ(player->ClearPendingRequest(), S_OK);
    EXPECT_EQ(player->GetPendingRequest(), nullptr);
}

}  // namespace

namespace {

// The request words of the interpreter: each script runs from its label with a "quit" handler
// that answers 2 and a "save" handler that continues; the page "after" shows whether the run
// went on past the words.
TEST_F(Requests, ScriptWords) {
    // Rows with empty cells part the four scripts, and a run stops there: "dropped" expects no
    // call although "param" right below it would log one. In the last script the cell is quoted
    // because its comma, which separates the request name from the parameter, would otherwise
    // start a new column.
    ASSERT_EQ(Append("%line%,%seq%,%name%,%text%\n"
                     "1,@idle,,\n2,$request_proc,,\n3,,,after\n,,,\n"
                     "4,@quit,,\n5,$request quit,,\n6,$request_proc,,\n7,,,after\n,,,\n"
                     "8,@dropped,,\n9,$request_disable,,\n10,$request save,,\n11,$request_enable,,\n"
                     "12,$request_proc,,\n13,,,after\n,,,\n"
                     "14,@param,,\n15,\"$request save,p\",,\n16,$request_proc,,\n17,,,after\n",
                     "main"),
              S_OK);
    // In "quit" the handler's answer 2 makes "$request_proc" end the run, so the page is not
    // reached. In "dropped" the post comes while requests are disabled, so there is nothing to
    // process later and the page is shown.
    struct Case {
        const char* label;
        std::vector<std::string> calls;
        bool after;
    } cases[] = {
        {"idle", {}, true},
        {"quit", {"quit()"}, false},
        {"dropped", {}, true},
        {"param", {"save(p)"}, true},
    };
    for (const Case& c : cases) {
        Handlers handlers;
        handlers.actions["quit"] = [](IKScPlayer*) { return KEST_SC_SEQ_END; };
        for (const char* name : {"save", "quit"}) player->RegisterRequest(name, handlers.Make().get());
        const std::vector<std::string> lines = RunFrom(c.label);
        EXPECT_EQ(handlers.log, c.calls) << c.label;
        // The recorded page line has the text in brackets, so a match on "[after]" means that the
        // run got past the request words and played the page.
        const bool after = std::any_of(lines.begin(), lines.end(),
                                       [](const std::string& l) { return l.find("[after]") != std::string::npos; });
        EXPECT_EQ(after, c.after) << c.label << ": " << ::testing::PrintToString(lines);
        EXPECT_EQ(player->GetPendingRequest(), nullptr) << c.label;
        // Holds for "dropped" as well, whose script has to switch requests on again itself.
        EXPECT_TRUE(player->AreRequestsEnabled());
        EXPECT_TRUE(TakeLog().empty()) << c.label;
        for (const char* name : {"save", "quit"}) player->RegisterRequest(name, nullptr);
    }
}

}  // namespace
