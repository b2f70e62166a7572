// The engine's class registry: one factory per engine class, in this order. A class whose
// subsystem is not built yet is listed as a comment at its place; the change that builds the
// class turns its line into a registration.
#include "core/class_registry.h"

#include "audio/music_mng_impl.h"
#include "audio/pcm_decorder.h"
#include "audio/pcm_device_impl.h"
#include "audio/se_mng_impl.h"
#include "core/counter.h"
#include "core/factory.h"
#include "core/guids.h"
#include "core/ifcash_impl.h"
#include "core/input.h"
#include "core/mouse.h"
#include "core/root_job.h"
#include "core/window.h"
#include "data/archive.h"
#include "data/buffer.h"
#include "data/cdb_node.h"
#include "data/stream_mng.h"
#include "render/alpha_map.h"
#include "render/bg.h"
#include "render/bg_mng.h"
#include "render/blend_tables.h"
#include "render/display_dx9.h"
#include "render/draw_target.h"
#include "render/image_effector.h"
#include "render/sprite_effector.h"
#include "sprite/font_maker.h"
#include "sprite/kest_font.h"
#include "sprite/sprite_bg.h"
#include "sprite/sprite_box.h"

// Makes no engine object itself. For each line KestRegisterFactory builds one KestFactory of the
// named class and hands it to the global interface manager under the class identifier. The manager
// therefore has to exist first: without one each call gives E_FAIL before a factory is made, and
// since the results are not looked at, the function still goes on to the tables and returns S_OK.
HRESULT KestRegisterEngineClasses() {
    // The factory runs new T() on request, so a listed class needs its full header above, a
    // default constructor and IUnknown as a base.
    KestRegisterFactory<KestBuffer>(CLSID_KestBuffer);                  //  1 data/buffer.h
    KestRegisterFactory<KestWindow>(CLSID_KestWindow);                  //  2 core/window.h
    KestRegisterFactory<KestBgMng>(CLSID_KestBgMng);                    //  3 render/bg_mng.h
    // This class and the next two share one header but need an identifier each. A second
    // registration under the same identifier would leave the first factory in place, and the later
    // class could not be created through it.
    KestRegisterFactory<KestIfCash>(CLSID_KestIfCash);                  //  4 core/ifcash_impl.h
    KestRegisterFactory<KestIfCash2>(CLSID_KestIfCash2);                //  5
    KestRegisterFactory<KestIfCash3>(CLSID_KestIfCash3);                //  6
    KestRegisterFactory<KestCounter>(CLSID_KestCounter);                //  7 core/counter.h
    KestRegisterFactory<KestRootJob>(CLSID_KestRootJob);                //  8 core/root_job.h
    KestRegisterFactory<KestMouse>(CLSID_KestMouse);                    //  9 core/mouse.h
    KestRegisterFactory<KestInput>(CLSID_KestInput);                    // 10 core/input.h
    KestRegisterFactory<KestFont>(CLSID_KestFont);                      // 11 sprite/kest_font.h
    KestRegisterFactory<KestFontMaker>(CLSID_KestFontMaker);            // 12 sprite/font_maker.h
    KestRegisterFactory<KestImageEffector>(CLSID_KestImageEffector);    // 13 render/image_effector.h
    KestRegisterFactory<KestCDBNode>(CLSID_KestCDBNode);                // 14 data/cdb_node.h
    KestRegisterFactory<KestArchive2>(CLSID_KestArchive2);              // 15 data/archive.h
    KestRegisterFactory<KestStreamMng>(CLSID_KestStreamMng);            // 16 data/stream_mng.h
    KestRegisterFactory<KestAlphaMap>(CLSID_KestAlphaMap);              // 17 render/alpha_map.h
    // Only the factory comes into being here; the display's constructor does not run until
    // CreateObject is called.
    KestRegisterFactory<KestDisplayDx9>(CLSID_KestDisplayDx9);          // 18 render/display_dx9.h
    KestRegisterFactory<KestDrawTarget2D>(CLSID_KestDrawTarget2D);      // 19 render/draw_target.h
    KestRegisterFactory<KestSpriteBg>(CLSID_KestSpriteBg);              // 20 sprite/sprite_bg.h
    KestRegisterFactory<KestSpriteBox>(CLSID_KestSpriteBox);            // 21 sprite/sprite_box.h
    KestRegisterFactory<KestSpriteEffector>(CLSID_KestSpriteEffector);  // 22 render/sprite_effector.h
    KestRegisterFactory<KestPcmDecorder>(CLSID_KestPcmDecorder);        // 23 audio/pcm_decorder.h
    KestRegisterFactory<KestPcmDevice>(CLSID_KestPcmDevice);            // 24 audio/pcm_device_impl.h
    KestRegisterFactory<KestMusicMng>(CLSID_KestMusicMng);              // 25 audio/music_mng_impl.h
    KestRegisterFactory<KestSeMng>(CLSID_KestSeMng);                    // 26 audio/se_mng_impl.h
    // The numbers follow the registration order, which guids.h repeats for its identifiers, and
    // not the folders: KestBgMng from the same folder stands third.
    KestRegisterFactory<KestBg>(CLSID_KestBg);                          // 27 render/bg.h

    // Has no guard here, so a repeated call of this function runs it again although the
    // registrations then change nothing.
    KestBuildBlendTables();
    return S_OK;
}
