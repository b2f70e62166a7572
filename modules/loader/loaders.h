// The four picture formats of the module, each under the class identifier it is made by.
#pragma once
#include "modules/loader/loader_base.h"
#include "platform/types.h"

struct KestLoaderClass {
    const GUID* cls;
    KestPictureFormat format;
};

// ".pgx", ".bmp", ".jpg", ".png".
extern const KestLoaderClass kKestLoaderClasses[4];
