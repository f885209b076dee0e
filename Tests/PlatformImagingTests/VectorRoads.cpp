#include "VectorRoads.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Platform/Imaging/VectorTargets.h"

namespace ImagingTest {

void onEveryVectorRoad(const std::function<void()>& check) {
    std::set<std::string> taken;
    for (const char* road : {"avx3_dl", "avx3", "avx2", "sse4"}) {
        if (!Platform::Imaging::limitVectorTargets(road)) {
            ADD_FAILURE() << "no vector road named " << road;
            continue;
        }
        // A processor without the road's set takes the next narrower one, already run.
        const std::string widest = Platform::Imaging::widestVectorTarget();
        if (!taken.insert(widest).second) continue;
        SCOPED_TRACE("vector road " + widest);
        check();
    }
    Platform::Imaging::liftVectorTargetLimit();
}

}  // namespace ImagingTest
