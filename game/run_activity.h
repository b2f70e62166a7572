// What happens in a run without input, for the idle end of a run driven by an input script
// (kp::ScriptIdleRule, platform/script_idle.h): a page turned, a song in its first play-through,
// a screen opened or closed. The headless game and kesttool's previews watch the same things,
// so that the rule ends them alike.
//
//   AvgRunActivity activity;
//   each frame: if (const char* what = activity.Sample()) idle.Activity(now, what);
#pragma once
#include <string>

class AvgRunActivity {
public:
    // What happened since the last call, named for the rule's end message ("the last page
    // turned", "the last song's first play-through", "the last screen opened or closed"), else null. The first
    // call only takes the state in.
    const char* Sample();

private:
    bool started_ = false;
    std::string page_;    // the player's page position
    std::string screen_;  // AvgTopScreen's
};

// The game's modal screen on top ("name dialog", "name query", "yes/no question", "message",
// "popup menu", "history"), or null when none is open.
const char* AvgTopScreen();
