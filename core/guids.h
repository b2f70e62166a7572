// Every class and instance identifier of the system.
//
//   CLSID_<Class>          a class, created through the interface manager's CreateInstance
//   IID_<Service>Instance  an instance identifier under which an object is published
//   FONTSET_<Use>          a font set registered with the font maker
//
// One identifier may name both a class and an instance (the instance manager, the leak tracker,
// the stream manager); the manager keeps classes and instances in separate maps.
#pragma once
#include "core/object.h"

// --- Classes of the engine registry (KestRegisterEngineClasses, in registration order) ---
inline constexpr GUID CLSID_KestBuffer = KestMakeGUID("{27DEA9DA-50D9-40E4-AE7C-212DD5A4CBD8}");
inline constexpr GUID CLSID_KestWindow = KestMakeGUID("{16678C6F-6371-411C-90DB-2C1E8E68DDA2}");
inline constexpr GUID CLSID_KestBgMng = KestMakeGUID("{32011AE3-E50D-4617-A762-88D67FFD39C4}");
inline constexpr GUID CLSID_KestIfCash = KestMakeGUID("{C4DC0E44-FD25-42C3-BD6C-ACC5311F02F5}");
inline constexpr GUID CLSID_KestIfCash2 = KestMakeGUID("{A43E20F6-ACB4-4541-81A8-73C505A164A0}");
inline constexpr GUID CLSID_KestIfCash3 = KestMakeGUID("{0D6BE235-65D8-4506-A1EB-21F83FD27FCF}");
inline constexpr GUID CLSID_KestCounter = KestMakeGUID("{C11E5FEE-FF3B-4F17-AD66-CC3D2B45AB5A}");
inline constexpr GUID CLSID_KestRootJob = KestMakeGUID("{6D0C70E4-81EE-44A4-9BE0-E7FB5EBD5EBB}");
inline constexpr GUID CLSID_KestMouse = KestMakeGUID("{76325993-C73A-4076-947D-749677A573A9}");
inline constexpr GUID CLSID_KestInput = KestMakeGUID("{4A9DE709-7E6C-40C8-92AA-F0871A0BA6C7}");
inline constexpr GUID CLSID_KestFont = KestMakeGUID("{07543150-28E5-42B1-AD29-6E73E43449C5}");
inline constexpr GUID CLSID_KestFontMaker = KestMakeGUID("{AC731F82-E109-4020-8ABF-F843600011BF}");
inline constexpr GUID CLSID_KestImageEffector = KestMakeGUID("{AB2AF5E2-0979-40AC-B9D3-FAAE37C2AA7F}");
inline constexpr GUID CLSID_KestCDBNode = KestMakeGUID("{8CE43E8D-0EB8-4AEB-8F04-F0654A681543}");
inline constexpr GUID CLSID_KestArchive2 = KestMakeGUID("{9125B0FF-5004-40DE-8449-D3E52E0C6F95}");
inline constexpr GUID CLSID_KestStreamMng = KestMakeGUID("{5125D981-20C2-4829-BD37-A2CAAD185A35}");
inline constexpr GUID CLSID_KestAlphaMap = KestMakeGUID("{5026B60E-1FDD-4B70-8AD7-68D99820DBCD}");
inline constexpr GUID CLSID_KestDisplayDx9 = KestMakeGUID("{AAA10809-83AD-441A-8FF1-768D13CF1892}");
inline constexpr GUID CLSID_KestDrawTarget2D = KestMakeGUID("{752A5A53-14DC-485E-8329-A54DA2996B38}");
inline constexpr GUID CLSID_KestSpriteBg = KestMakeGUID("{9C5D811E-9F7C-409D-9ED8-A71D0DE83490}");
inline constexpr GUID CLSID_KestSpriteBox = KestMakeGUID("{5BFEBB9A-BB39-4E28-8C10-664025DBD011}");
inline constexpr GUID CLSID_KestSpriteEffector = KestMakeGUID("{22E6AACA-B550-4176-ACD1-83E96D948E4F}");
inline constexpr GUID CLSID_KestPcmDecorder = KestMakeGUID("{8962BA1F-A7DF-42C0-84AC-88A60A449EC9}");
inline constexpr GUID CLSID_KestPcmDevice = KestMakeGUID("{0DE4B913-D369-4DA6-B07C-69B41739E3DB}");
inline constexpr GUID CLSID_KestMusicMng = KestMakeGUID("{713A7C21-FE77-43BF-931F-8514DE9D8C54}");
inline constexpr GUID CLSID_KestSeMng = KestMakeGUID("{193FF264-D198-4E2E-93D1-6B350536E2F9}");
inline constexpr GUID CLSID_KestBg = KestMakeGUID("{DC8228A3-C240-4778-849F-A60ABF55ED48}");

// --- Classes registered elsewhere ---
// By the interface manager itself (class and instance identifier are the same).
inline constexpr GUID CLSID_KestIfDebug = KestMakeGUID("{0E40FCAF-C5E0-491E-ADA3-8169C3E0C735}");
inline constexpr GUID CLSID_KestInstanceMng = KestMakeGUID("{466C2E43-D97D-47C5-8071-125E458654EF}");
// The scenario player, registered by the game's start-up.
inline constexpr GUID CLSID_KestScenario = KestMakeGUID("{BB825D36-6D6A-4215-8F91-79C10906A4BB}");
// The cipher manager, registered by the cipher module ("secure.dll").
inline constexpr GUID CLSID_KestSecureMng = KestMakeGUID("{4C564EFB-DE86-4847-9FEE-B9756ABE0D1E}");
// Picture loaders, registered by the loader module ("loader.dll"), in the order stream loads try them.
inline constexpr GUID CLSID_KestLoaderPgx = KestMakeGUID("{40E6C2C3-8D92-4F89-A7E0-50C8BD2878D5}");
inline constexpr GUID CLSID_KestLoaderBmp = KestMakeGUID("{74B886BF-3E71-40FC-B3D5-4EE90B7AA019}");
inline constexpr GUID CLSID_KestLoaderJpg = KestMakeGUID("{CD5FE492-F2AB-44CD-A07C-6BE10171BDB0}");
inline constexpr GUID CLSID_KestLoaderPng = KestMakeGUID("{4018AD2A-55E8-4264-A67E-1DC29BE65D9E}");

// --- Instance identifiers ---
inline constexpr GUID IID_KestInstanceMngInstance = CLSID_KestInstanceMng;
inline constexpr GUID IID_KestIfDebugInstance = CLSID_KestIfDebug;
inline constexpr GUID IID_KestStreamMngInstance = CLSID_KestStreamMng;
inline constexpr GUID IID_KestDisplayInstance = KestMakeGUID("{A5FB230E-D82E-4269-B2B7-790E8934B9B5}");
inline constexpr GUID IID_KestRootJobInstance = KestMakeGUID("{312BFAEB-A0C9-4EFB-A898-CD0993E56A3D}");
inline constexpr GUID IID_KestWindowInstance = KestMakeGUID("{D1712FFB-899A-4F81-B79D-257A38683011}");
inline constexpr GUID IID_KestBgMngInstance = KestMakeGUID("{8FE71A95-25C2-4810-A986-3E00912EB867}");
inline constexpr GUID IID_KestInputInstance = KestMakeGUID("{6F821835-6A1B-4256-9CAA-422DAB6C12E5}");
inline constexpr GUID IID_KestMouseInstance = KestMakeGUID("{DEE4E51C-DB54-4636-8C8E-34990A473373}");
inline constexpr GUID IID_KestPcmDeviceInstance = KestMakeGUID("{6206EF30-C6BC-49D2-BFE8-AB1FE37E202D}");
inline constexpr GUID IID_KestMusicMngInstance = KestMakeGUID("{EDD4E1D5-35A5-44C1-A26D-129525B3340D}");
inline constexpr GUID IID_KestSeMngInstance = KestMakeGUID("{1D455386-2F56-4E0F-B880-EC1B9E943DB1}");
// The font maker is published twice: under the singleton's identifier and under the one the
// text sprite's constructor looks up.
inline constexpr GUID IID_KestFontMakerInstance = KestMakeGUID("{69367612-58C6-4AB5-995C-E982939723BF}");
inline constexpr GUID IID_KestFontMakerTextInstance = KestMakeGUID("{87CE150D-FBE8-49F6-B8FF-631B2A815D28}");
// The counter: published by start-up under the first (KestIfSingleton<IKCounter>::Set); the
// input asks with the second through the same singleton, which nothing publishes.
inline constexpr GUID IID_KestCounterInstance = KestMakeGUID("{379E9049-F8A7-44D8-A265-4D3ED0CE4A09}");
inline constexpr GUID IID_KestCounterSingleton = KestMakeGUID("{E0B35BE0-8B7A-454A-96F1-47126EE7FCB4}");
// Unpublished at shutdown, never published in this system.
inline constexpr GUID IID_KestUnusedInstance = KestMakeGUID("{F44C6C35-8D9E-4701-B66A-5C21C9428EAA}");
// The application manager.
inline constexpr GUID IID_KestAppManagerInstance = KestMakeGUID("{6AB09AE0-DE07-4B5D-B257-575987E7CFE3}");
// The string-keyed interface cache shared by every picture manager.
inline constexpr GUID IID_KestBgCashInstance = KestMakeGUID("{CBF77AC3-BF0C-44CA-9F93-5812BA3C7552}");

// --- Font sets ---
// The engine's defaults, registered at start-up.
inline constexpr GUID FONTSET_DefaultText = KestMakeGUID("{583F21A5-7F69-4ECB-A57D-B6EB6EC4EC6C}");
inline constexpr GUID FONTSET_DefaultRuby = KestMakeGUID("{9DC84D2E-3D74-4B61-ACA5-3227AF9A97E1}");
// The game's single font sets.
inline constexpr GUID FONTSET_TextGlow = KestMakeGUID("{C345F0E2-C3C6-4E9D-BC08-3C8FA9D07210}");
inline constexpr GUID FONTSET_TextGlowRuby = KestMakeGUID("{41E7CEDD-55C1-4701-ADCB-0BCD91F3A720}");
inline constexpr GUID FONTSET_ChoiceItem = KestMakeGUID("{4944C45F-BB44-4C1C-A7DD-6FD70690F295}");
inline constexpr GUID FONTSET_SaveSmall = KestMakeGUID("{0F13DAE2-1493-46AA-B4D7-F914AA398073}");
inline constexpr GUID FONTSET_SaveMedium = KestMakeGUID("{0B5884BF-B128-4B04-8AB8-91617CD89765}");
inline constexpr GUID FONTSET_SaveLarge = KestMakeGUID("{173F26B6-2BF6-4195-9D5E-D89C117980FD}");
inline constexpr GUID FONTSET_SaveInfo = KestMakeGUID("{275272D3-4F5E-48F9-B6B5-E7C6E1114A60}");
inline constexpr GUID FONTSET_Unused = KestMakeGUID("{142A1190-3550-4905-946E-095C3BCFD4B4}");
inline constexpr GUID FONTSET_MenuLabel = KestMakeGUID("{48CB402C-9444-42C6-8F14-3F800A785FB3}");

// The text window's ten styles: text, name and ruby font set of each.
struct KestTextWindowFontSets {
    GUID text;
    GUID name;
    GUID ruby;
};
inline constexpr KestTextWindowFontSets FONTSET_TextWindowStyles[10] = {
    {KestMakeGUID("{6430FB1E-2EF6-4D47-B8B3-BB558A19598C}"), KestMakeGUID("{6648CAA1-6067-4FE3-9B52-A03142700C9A}"),
     KestMakeGUID("{D2A2290C-D849-4349-BC26-887E356D3C45}")},
    {KestMakeGUID("{5FD45514-03FA-4752-9B77-024CE2B2F26C}"), KestMakeGUID("{AEB559CD-4E3B-4DE6-84F1-B59D3A63B84A}"),
     KestMakeGUID("{D18C47F9-FD68-47C0-92EF-3F412C31ED47}")},
    {KestMakeGUID("{60C39562-B7E0-48B5-8CB1-74B051C0CC53}"), KestMakeGUID("{3BE5BB48-47AC-4ED8-B1FF-05450967ED3D}"),
     KestMakeGUID("{608424A5-C5C9-48B7-9924-FA177995C1DA}")},
    {KestMakeGUID("{1726A35E-98D5-4C0D-8C98-61128D74E0E0}"), KestMakeGUID("{D9431BD1-4E37-4978-87BD-91413F9F2909}"),
     KestMakeGUID("{CD48DACF-9490-42F7-A24F-B9511B117256}")},
    {KestMakeGUID("{0FE7A864-7BB9-4DF7-B066-0FF9B9B3E12C}"), KestMakeGUID("{BFD50D1C-9AED-471F-8A03-2B15DEC791BD}"),
     KestMakeGUID("{EF7317A0-2949-41BF-B0C3-D587E948D165}")},
    {KestMakeGUID("{59D92930-65CB-4479-B0C0-49A4DC60E11C}"), KestMakeGUID("{0411158B-ED90-413F-9568-FC561EB4C5DA}"),
     KestMakeGUID("{0F8B14E7-2DA3-40B5-8FA0-2F27A376F924}")},
    {KestMakeGUID("{DF9473E3-6BF6-4C6D-B808-154B097CAB02}"), KestMakeGUID("{EF6E8FA1-6655-4730-BD25-9CEAFDB1BFFD}"),
     KestMakeGUID("{54346AB5-D3DD-4BA4-8ADD-DE83ADA4709E}")},
    {KestMakeGUID("{6A9342A2-6EC8-4E13-B131-E6F4DF086FB0}"), KestMakeGUID("{4492A542-8356-4982-A718-AFECA4FA1C1B}"),
     KestMakeGUID("{4E094132-5EB3-4B24-A5B0-B373129E592E}")},
    {KestMakeGUID("{DBB53011-1E57-4302-AD8A-28695F484B94}"), KestMakeGUID("{139FB6A0-2B26-4E5E-A6EF-5FDD63472F21}"),
     KestMakeGUID("{43001429-79CA-4CDC-8CB5-D272BDE9F88F}")},
    {KestMakeGUID("{C44033FF-5FE5-4963-AFFF-7EA6B54EC699}"), KestMakeGUID("{565F29F5-6F4D-4C86-B1E7-DDAE868169A5}"),
     KestMakeGUID("{F3A9808E-98E9-4204-A0A4-B303387F0D57}")},
};
