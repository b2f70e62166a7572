// The lookup tables built by the kernel set-up.
#include <gtest/gtest.h>

#include <cmath>

#include "pixel/composite_tables.h"
#include "pixel/kernel_table.h"
#include "pixel/layer_tables.h"

namespace {

// Checks the lookup tables entry by entry, through hand-computed values, a formula rebuilt in the
// test and edge rows that have to hold a constant or the identity. The suite set-up fills the
// tables once, before the first test runs, and the tests only read them, so their order does not
// matter. A new test must use this fixture, or it may run before the install.
class Tables : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KestInstallPixelKernels(0); }
};

// Rows are 256 bytes apart in the 65-row tables too, where row runs from 0 to 64.
uint8_t At(const uint8_t* table, int row, int column) { return table[row * 256 + column]; }

// Test-side generator of the weight table, written from the formula with float steps.
int ExpectedWeight(float f, int d)
{
    // With nothing underneath, the source takes the full weight; this also keeps q from being a
    // zero divisor below.
    if (d == 0) return 255;
    float q = float(d) / 255.0f;
    // The weight f / (f + q(1 - f)), with top and bottom divided by q, becomes g / (g + 1 - f).
    float g = f / q;
    double sum = double(g) + (1.0 - double(f));
    // Narrowing to float before scaling decides which side of a whole number the truncation sees,
    // so the mix of float and double has to stay as it is.
    float w = float(double(g) / sum);
    int v = int(double(w) * 255.0);
    return v >= 256 ? 255 : v;
}

TEST_F(Tables, AlphaOverWeight)
{
    // The exact weight is 2/3, or 170, but the float steps land just below it and truncate to 169.
    // The next entry likewise gives 74 for an exact 75.
    EXPECT_EQ(At(KestAlphaOverWeightTable, 30, 17), 169);
    EXPECT_EQ(At(KestAlphaOverWeightTable, 51, 153), 74);
    EXPECT_EQ(At(KestAlphaOverWeightTable, 0, 0), 255);
    for (int s = 0; s < 256; ++s)
        for (int d = 0; d < 256; ++d) {
            const int value = At(KestAlphaOverWeightTable, s, d);
            ASSERT_EQ(value, ExpectedWeight(float(s) / 255.0f, d)) << s << "," << d;
            if (s == 0 && d > 0) {
                ASSERT_EQ(value, 0);
            }
            if (d > 0) {
                // Close to the exact weight 255 s' / (s' + d'(1 - s')).
                const double sp = s / 255.0, dp = d / 255.0;
                const double exact = 255.0 * sp / (sp + dp * (1 - sp));
                // Truncation alone can cost a whole unit, as in 169 for 170; the small extra
                // absorbs rounding in the double arithmetic.
                ASSERT_LE(std::fabs(value - exact), 1.0 + 1e-6) << s << "," << d;
            }
        }
    for (int j = 0; j <= 64; ++j)
        for (int d = 0; d < 256; ++d)
            ASSERT_EQ(At(KestAlphaOverWeightTable65, j, d), ExpectedWeight(float(j) / 64.0f, d)) << j << "," << d;
}

TEST_F(Tables, AlphaUnion)
{
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(At(KestAlphaUnionTable, i, 255), 255);
        EXPECT_EQ(At(KestAlphaUnionTable, 255, i), 255);
        EXPECT_EQ(At(KestAlphaUnionTable, 0, i), i);
        // Row 63 is already full, so it does not follow the four-per-row scale that makes row 10
        // an alpha of 40.
        EXPECT_EQ(At(KestAlphaUnionTable65, 63, i), 255);
        EXPECT_EQ(At(KestAlphaUnionTable65, 64, i), 255);
    }
    // The division truncates before the subtraction: 16129 / 255 gives 63, so the union is 192.
    EXPECT_EQ(At(KestAlphaUnionTable, 128, 128), 255 - 127 * 127 / 255);
    EXPECT_EQ(At(KestAlphaUnionTable65, 10, 100), 255 - 155 * 215 / 255);  // a = 40
}

TEST_F(Tables, Unpremultiply)
{
    for (int v = 0; v < 256; ++v) EXPECT_EQ(At(KestUnpremultiplyTable, 0, v), 0);
    // A colour above its alpha has no valid quotient and saturates.
    for (int a = 1; a < 256; ++a)
        for (int v = a + 1; v < 256; ++v) ASSERT_EQ(At(KestUnpremultiplyTable, a, v), 255);
    // 127 * 255 / 128 is 253.008 and 64 * 255 / 128 is 127.5; both are cut down, not rounded.
    EXPECT_EQ(At(KestUnpremultiplyTable, 128, 127), 253);
    EXPECT_EQ(At(KestUnpremultiplyTable, 128, 64), 127);
    EXPECT_EQ(At(KestUnpremultiplyTable, 255, 77), 77);
}

TEST_F(Tables, Dither)
{
    for (int cell = 0; cell < 32; ++cell) {
        // A cell is 256 entries of 5-bit levels followed by 256 of 6-bit levels; cells 16 to 31
        // repeat the first 16.
        const uint8_t* c = KestDither565Table + cell * 512;
        EXPECT_EQ(c[255], 31);
        EXPECT_EQ(c[511], 63);
        EXPECT_EQ(c[0], 0);
        EXPECT_EQ(c[256], 0);
        for (int v = 0; v < 512; ++v) ASSERT_EQ(c[v], KestDither565Table[(cell % 16) * 512 + v]);
    }
    // Cell (0, 0) has threshold 0: any fraction rounds up. v = 1: 31/255 -> level 1.
    EXPECT_EQ(KestDither565Table[1], 1);
    // Cell (0, 1) has threshold 12/16: 31 * 100/255 = 12.157 -> 12.
    EXPECT_EQ(KestDither565Table[512 + 100], 12);
    // Palette tables at x = 0, y = 0 (thresholds t2 = M[1][1] = 4/16, t3 = M[0][1] = 12/16, t1 = 0).
    EXPECT_EQ(KestDitherPaletteTables[255], 5);
    // Levels are stored already multiplied, by 1, 6 and 42 in the three tables, so each triple of
    // levels has its own sum, at most 5 + 36 + 210 = 251.
    EXPECT_EQ(KestDitherPaletteTables[4096 + 255], 36);
    EXPECT_EQ(KestDitherPaletteTables[8192 + 255], 210);
    EXPECT_EQ(KestDitherPaletteTables[100], 2);           // 5 * 100/255 = 1.96: frac .96 > .25
    EXPECT_EQ(KestDitherPaletteTables[4096 + 100], 12);   // 6 * 100/255 = 2.35: frac .35 < .75 -> 2
    EXPECT_EQ(KestDitherPaletteTables[8192 + 100], 84);   // 1.96 -> 2, times 42
}

TEST_F(Tables, ReciprocalLowBitDistribution)
{
    EXPECT_EQ(KestReciprocalTable[0], 65536u);
    EXPECT_EQ(KestReciprocalTable[3], 65536u / 3);
    // 65536 / 2 is 32768, one more than a signed 16-bit value holds, so entries 1 and 2 are
    // capped; 3 is the first true quotient, 21845.
    EXPECT_EQ(KestReciprocalTable16[0], 32767);
    EXPECT_EQ(KestReciprocalTable16[1], 32767);
    EXPECT_EQ(KestReciprocalTable16[2], 32767);
    EXPECT_EQ(KestReciprocalTable16[3], 65536 / 3);
    EXPECT_EQ(KestLowBitTable[0], 0);
    EXPECT_EQ(KestLowBitTable[1], 1);
    // Positions count from one, leaving 0 for no bit set: 12 is binary 1100, whose lowest set bit
    // is the third.
    EXPECT_EQ(KestLowBitTable[12], 3);
    EXPECT_EQ(KestLowBitTable[2048], 12);
    // Column 0: 3 of class 0, 7 of class 1, ... the last 130 of class 8.
    EXPECT_EQ(KestDistributionTable[4 * 0 + 0], 0);
    EXPECT_EQ(KestDistributionTable[4 * 2 + 0], 0);
    EXPECT_EQ(KestDistributionTable[4 * 3 + 0], 1);
    EXPECT_EQ(KestDistributionTable[4 * 1023 + 0], 8);
    // Row 894 is the first of the last 130, so this pair pins the step from class 7 to 8.
    EXPECT_EQ(KestDistributionTable[4 * (1024 - 130) + 0], 8);
    EXPECT_EQ(KestDistributionTable[4 * (1024 - 131) + 0], 7);
    EXPECT_EQ(KestDistributionTable[4 * 1 + 3], 0);
    EXPECT_EQ(KestDistributionTable[4 * 2 + 3], 1);
    EXPECT_EQ(KestDistributionTable[4 * 1023 + 3], 8);
}

TEST_F(Tables, LayerWorkedValues)
{
    struct Entry {
        const uint8_t* table;
        int row, column, value;
    };
    // The column picks the overlay half: (200, 64) is 2 * 200 * 64 / 255 = 100, while (64, 200) is
    // 255 - 2 * 191 * 55 / 255 = 173. Dodge is column * 255 / (255 - row), so (100, 100) gives
    // 164; burn is 255 - (255 - column) * 255 / row, so (100, 200) gives 115.
    const Entry entries[] = {
        {KestOverlayTable, 0, 127, 0},      {KestOverlayTable, 0, 128, 1},     {KestOverlayTable, 128, 127, 127},
        {KestOverlayTable, 128, 128, 129},  {KestOverlayTable, 255, 127, 254}, {KestOverlayTable, 255, 128, 255},
        {KestOverlayTable, 64, 200, 173},   {KestOverlayTable, 200, 64, 100},
        {KestPowerLightTable, 0, 16, 1},    {KestPowerLightTable, 0, 64, 16},  {KestPowerLightTable, 0, 128, 64},
        {KestPowerLightTable, 64, 16, 4},   {KestPowerLightTable, 64, 64, 32}, {KestPowerLightTable, 64, 128, 90},
        {KestPowerLightTable, 64, 192, 166}, {KestPowerLightTable, 127, 64, 63}, {KestPowerLightTable, 127, 128, 127},
        {KestPowerLightTable, 192, 1, 6},   {KestPowerLightTable, 192, 16, 40}, {KestPowerLightTable, 192, 64, 101},
        {KestPowerLightTable, 192, 128, 161}, {KestPowerLightTable, 255, 1, 15}, {KestPowerLightTable, 255, 16, 63},
        {KestPowerLightTable, 255, 64, 127}, {KestPowerLightTable, 255, 128, 180},
        {KestColorDodgeTable, 0, 100, 100}, {KestColorDodgeTable, 100, 100, 164}, {KestColorDodgeTable, 128, 64, 128},
        {KestColorDodgeTable, 200, 10, 46}, {KestColorDodgeTable, 254, 0, 0},  {KestColorDodgeTable, 254, 1, 255},
        {KestColorDodgeTable, 255, 0, 255},
        {KestColorBurnTable, 100, 200, 115}, {KestColorBurnTable, 128, 192, 130}, {KestColorBurnTable, 200, 100, 58},
        {KestColorBurnTable, 1, 254, 0},    {KestColorBurnTable, 1, 255, 255}, {KestColorBurnTable, 0, 255, 0},
        {KestColorBurnTable, 255, 255, 255},
    };
    for (const Entry& e : entries) EXPECT_EQ(At(e.table, e.row, e.column), e.value) << e.row << "," << e.column;
}

TEST_F(Tables, LayerEdges)
{
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(At(KestPowerLightTable, i, 0), 0);
        EXPECT_EQ(At(KestPowerLightTable, i, 255), 255);
        EXPECT_EQ(At(KestPowerLightTable, 128, i), i);
        // Row 255 would divide by zero in the dodge, so it is full even at column 0.
        EXPECT_EQ(At(KestColorDodgeTable, i, 0), i == 255 ? 255 : 0);
        EXPECT_EQ(At(KestColorDodgeTable, 255, i), 255);
        EXPECT_EQ(At(KestColorBurnTable, 0, i), 0);
        // Row 0 of the burn stays 0 even at column 255, as checked just above.
        if (i > 0) {
            EXPECT_EQ(At(KestColorBurnTable, i, 255), 255);
        }
        for (int k = 0; k < 256; ++k)
            if ((i < 128) == (k < 128)) {
                // Swapping row and column is only harmless when both lie in the same half, since
                // the column alone chooses the formula.
                ASSERT_EQ(At(KestOverlayTable, i, k), At(KestOverlayTable, k, i));
            }
    }
}

}  // namespace
