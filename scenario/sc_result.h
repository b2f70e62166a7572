// The answer of a named request handler, of an interpreter command and of the director's page
// and command operations.
#pragma once
#include <cstdint>

enum KEST_SC_SEQ_RESULT : int32_t {
    KEST_SC_SEQ_FAILED = 0,    // not handled: no handler is registered under the name
    KEST_SC_SEQ_CONTINUE = 1,  // handled (or nothing to do); the caller goes on
    KEST_SC_SEQ_END = 2,       // leave what the caller is doing (a quit, a load, an exit)
};
