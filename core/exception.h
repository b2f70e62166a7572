// The base of the engine's exceptions. Only the quit exceptions are ever thrown (the
// application's, which unwinds every modal loop up to Run, and a micro-thread's, which unwinds
// its body); errors are reported, never thrown.
#pragma once
#include <cstdint>
#include <string>

class KestException {
public:
    explicit KestException(int32_t code) : code(code) {}
    virtual ~KestException() = default;
    // Empty for every exception of the engine.
    virtual std::string Describe() const { return std::string(); }

    int32_t code;
};
