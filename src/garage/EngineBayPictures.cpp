/*
 * Turns an engine type or a manifold kind into a picture number with the bay layout's own
 * classification; a kind outside 0-8 gets 331.
 */
#include "garage/EngineBayPictures.h"

#include "garage/BayLayout.h"

int EnginePictureId(int engineType) {
    return 289 + EngineClassOfType(engineType);
}

int ManifoldPictureId(int manifoldKind, int engineType) {
    switch (manifoldKind) {
    case 0:
        return IsNarrowManifoldLayout(manifoldKind, engineType) ? 332 : 331;
    case 1:
        return 330;
    case 2:
        return 329;
    case 3:
        return 333;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
        return 328;
    default:
        return 331;
    }
}
