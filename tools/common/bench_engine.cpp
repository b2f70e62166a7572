#include "tools/common/bench_engine.h"

#include "core/class_registry.h"

KestInterfaceMng& KestBenchEngine() {
    static KestInterfaceMng mng;
    KestRegisterEngineClasses();
    return mng;
}
