// The interface manager of a benchmark program: one for the whole process, made at the first
// call, with the engine's classes registered.
#pragma once
#include "core/interface_mng.h"

KestInterfaceMng& KestBenchEngine();
