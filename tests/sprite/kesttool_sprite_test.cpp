// kesttool sprite matrix: the matrix and the projected corners of a sprite, and its refusals.
#include <gtest/gtest.h>

#include <string>

#include "support/support.h"

namespace {

using kest_test::Kesttool;

TEST(KesttoolSprite, PrintsMatrixAndCorners) {
    struct Case {
        const char* args;
        const char* out;
    };
    // The printed matrix leaves the position out; the corners add it afterwards. In the first
    // case, scaling by 2 about the centre (50,25) gives the offset 50 - 50 * 2 = -50, so the right
    // edge lands at 100 * 2 - 50 + 10 = 160.
    const Case cases[] = {
        {"--size 100x50 --pos 10,20,0 --scale 2,2",
         "matrix 2 0 0 0 | 0 2 0 0 | 0 0 1 0 | -50 -25 0 1\n"
         "corners (-40,-5,0) (160,-5,0) (-40,95,0) (160,95,0)\n"},
        {"--size 10x10", "matrix 1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 0 0 0 1\ncorners (0,0,0) (10,0,0) (0,10,0) (10,10,0)\n"},
        {"--size 100x50 --origin 0,0,0 --scale2 0.5,3 --pos 1,2,3",
         "matrix 0.5 0 0 0 | 0 3 0 0 | 0 0 1 0 | 0 0 0 1\ncorners (1,2,3) (51,2,3) (1,152,3) (51,152,3)\n"},
        {"--size 4x4 --origin-flags 11 --depth 1",
         "matrix 1 0 0 0 | 0 1 0 0 | 0 0 1 0.001 | 0 0 0 1\ncorners (0,0,0) (4,0,0) (0,4,0) (4,4,0)\n"},
    };
    kest_test::TempDir dir;
    for (const Case& c : cases) {
        const auto run = Kesttool(dir, std::string("sprite matrix ") + c.args);
        EXPECT_EQ(run.status, 0) << c.args << "\n" << run.err;
        // Compares the whole output, so a change in number format, spacing or the final newline
        // fails too.
        EXPECT_EQ(run.out, c.out) << c.args;
    }
}

TEST(KesttoolSprite, RefusesBadValues) {
    kest_test::TempDir dir;
    // The last entry leaves out "matrix", so it tests the subcommand name and not an option.
    for (const char* args : {"matrix --size 10", "matrix --pos 1,2", "matrix --depth 3", "matrix --rotate a,b,c",
                             "matrix --origin-flags zz", "matrix --scale", "matrix --bogus 1", "nothing"}) {
        const auto run = Kesttool(dir, std::string("sprite ") + args);
        EXPECT_EQ(run.status, 2) << args;  // usage mistakes
        // rfind from position 0 can match only at the start, making this a prefix check.
        EXPECT_EQ(run.err.rfind("kesttool: ", 0), 0u) << args << ": " << run.err;
        EXPECT_TRUE(run.out.empty()) << args;
    }
}

}  // namespace
