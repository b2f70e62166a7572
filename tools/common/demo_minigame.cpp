// The minigame's demo pictures (see demo_minigame.h).
#include "tools/common/demo_minigame.h"

#include <cstdint>
#include <initializer_list>
#include <optional>

#include "core/interface_mng.h"
#include "tools/common/demo_picture.h"

namespace {

using Layer = KestDemoLayer;
using Picture = KestDemoPicture;

constexpr uint32_t kLaneColours[7] = {0xFFE04040, 0xFFE0A040, 0xFFE0E040, 0xFF40C040, 0xFF4080E0, 0xFFA040E0,
                                      0xFFFFFFFF};

}  // namespace

bool KestDemoMakeMinigamePictures(std::vector<KestDemoFile>& out, std::string& error) {
    // The descriptions are configuration-database nodes, made through the interface manager:
    // a caller without one (a test writing a game folder) gets one for the duration.
    std::optional<KestInterfaceMng> local;
    if (KestGetInterfaceMng() == nullptr) local.emplace();
    std::vector<std::pair<std::string, Picture>> pictures;

    Picture game(1600, 600, 0xFF102030);  // two cells: the play field and its darker twin
    game.Cells(2, {0xFF183048, 0xFF0C1824});
    game.Add({"%dravin", 0, 300, 0, 500, 60});
    game.Add({"%score", 0, 760, 100, 790, 500});
    game.Add({"%num", 0, 20, 20, 210, 44});
    game.Add({"%sp", 0, kDemoStartX, kDemoStartY, kDemoStartX + 48, kDemoStartY + 48});
    for (int i = 0; i < 6; ++i) game.Add({"%ep", i, kDemoGateX[i], kDemoGateY, kDemoGateX[i] + 48, kDemoGateY + 48});
    for (int i = 0; i < 4; ++i) game.Add({"%combo", i, 20 + 40 * i, 540, 52 + 40 * i, 572});
    game.Add({"%combo_spot", 0, 16, 536, 180, 576});
    pictures.emplace_back("parts/game/game.pgx", game);

    Picture gate(800, 600, 0x00000000);
    for (int i = 0; i < 6; ++i) {
        gate.Fill(kDemoGateX[i] - 6, kDemoGateY - 6, kDemoGateX[i] + 54, kDemoGateY + 54, kLaneColours[i]);
        gate.Add({"%gate", i, kDemoGateX[i] - 8, kDemoGateY - 8, kDemoGateX[i] + 56, kDemoGateY + 56});
    }
    pictures.emplace_back("parts/game/gate.pgx", gate);

    Picture ball(7 * 48, 48, 0x00000000);
    ball.Cells(7, {kLaneColours[0], kLaneColours[1], kLaneColours[2], kLaneColours[3], kLaneColours[4], kLaneColours[5],
                   kLaneColours[6]});
    pictures.emplace_back("parts/game/ball.pgx", ball);

    Picture result(3 * 96, 32, 0x00000000);
    result.Cells(3, {0xFF808080, 0xFF40A0E0, 0xFFF0C020});  // poor or miss, better, best
    pictures.emplace_back("parts/game/result.pgx", result);

    Picture bar(30, 400, 0xFF20C060);
    pictures.emplace_back("parts/game/score.pgx", bar);
    Picture back(30, 400, 0xFF203020);
    pictures.emplace_back("parts/game/d_score.pgx", back);
    Picture line(44, 12, 0xFFF0F0F0);
    pictures.emplace_back("parts/game/clearline.pgx", line);

    Picture num(10 * 19, 24, 0x00000000);
    for (int d = 0; d < 10; ++d) {
        num.Fill(19 * d + 2, 2, 19 * d + 17, 22, 0xFFFFFFFF);
        num.Fill(19 * d, 0, 19 * d + 1, 1, 0xFF000000 | static_cast<uint32_t>(d * 25) << 16 | 0x0080);  // the probe
    }
    num.Cells(10, {});
    pictures.emplace_back("parts/game/num.pgx", num);

    Picture combo(4 * 32, 32, 0x00000000);
    combo.Cells(4, {0xFF80E0FF, 0xFF80FFC0, 0xFFFFE080, 0xFFFF80C0});
    pictures.emplace_back("parts/game/combo.pgx", combo);
    Picture spot(164, 40, 0x80FFFFFF);
    pictures.emplace_back("parts/game/conbo_spot.pgx", spot);
    Picture character(800, 600, 0x00000000);
    character.Fill(250, 100, 550, 500, 0xFFF0A0C0);
    pictures.emplace_back("parts/game/cutin_char.pgx", character);
    Picture cutinBack(800, 600, 0xC0203060);
    pictures.emplace_back("parts/game/cutin_bg.pgx", cutinBack);

    Picture fpResult(1600, 600, 0xFF101828);
    fpResult.Cells(2, {0xFF182838, 0xFF101820});
    fpResult.Add({"%best", 0, 500, 200, 557, 224});
    fpResult.Add({"%better", 0, 500, 240, 557, 264});
    fpResult.Add({"%poor", 0, 500, 280, 557, 304});
    fpResult.Add({"%combo", 0, 500, 320, 557, 344});
    fpResult.Add({"%score", 0, 400, 400, 590, 424});
    pictures.emplace_back("parts/freeplay/fp_result.pgx", fpResult);

    Picture rank(800, 40, 0x40000000);
    rank.Add({"%rank", 0, 20, 8, 58, 32});
    rank.Add({"%Num", 0, 300, 8, 490, 32});
    pictures.emplace_back("parts/freeplay/fp_ranknum.pgx", rank);

    return KestDemoEncodePictures(pictures, out, error);
}
