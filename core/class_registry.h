// The engine's class registry.
#pragma once
#include "platform/types.h"

// Registers one KestFactory<T> per engine class with the global interface manager, in the
// fixed order of class_registry.cpp (a class registered already keeps its first factory),
// then builds the pixel blend tables. Returns 0. Called by the manager's Initialize and by
// KestInterfaceInitProc; a second call registers nothing new.
HRESULT KestRegisterEngineClasses();
