// KestPCount: a scope timer. It reads the performance counter when made and, when it goes
// (or at Print), sends "<label> <microseconds>" as one line to the debugger output, once.
//
//   { KestPCount timer(kp::Lit("バッファ作成")); BuildLevels(); }
#pragma once
#include <cstdint>
#include <string>

class KestPCount {
public:
    // The label is CP932 text, copied.
    explicit KestPCount(const char* label);
    virtual ~KestPCount();
    KestPCount(const KestPCount&) = delete;
    KestPCount& operator=(const KestPCount&) = delete;

    // Prints now unless it printed already.
    void Print();
    // Microseconds since construction.
    int64_t ElapsedMicroseconds() const;

private:
    std::string label_;
    int64_t frequency_ = 1;
    int64_t start_ = 0;
    bool printed_ = false;
};
